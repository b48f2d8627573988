// OptionalOutputsTest.cpp - the blocks an import hands the host through the parameter
// block as the option bits ask, and the protection flags.
#include "import/core/OptionalOutputs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "import/core/CWpxImporter.h"
#include "import/core/HostParameters.h"
#include "platform/GlobalMemory.h"
#include "protection/ProtectionTables.h"

namespace ql {
namespace {

// Runs WriteOptionalOutputs against a parameter block and decodes what it stored there. SetUp
// fills the block with a marker byte and points the importer at it. A test then sets option bits
// and importer state, makes the call, and reads the slots through Handle, Units and U32. The
// global memory handed back belongs to the caller, so TearDown frees the slots whose option bit is
// set. A test that sets an option must therefore also make the call, or TearDown would take 0xEE
// bytes for a handle.
class OptionalOutputsTest : public ::testing::Test {
protected:
  void SetUp() override {
    block.fill(0xEE);  // every asked-for slot must be written
    importer.m_params = block.data();
  }
  void TearDown() override {
    for (std::size_t at : {params::kTitleAt, params::kPropertyStringsAt, params::kCustomPropertiesAt,
                           params::kProtectionOutAt})
      if (importer.m_options & OptionFor(at)) platform::GlobalFree(Handle(at));
  }
  // An offset without a case of its own falls to the protection option, so a new output needs its
  // own case here as well as a place in TearDown's list.
  static std::uint32_t OptionFor(std::size_t at) {
    switch (at) {
      case params::kTitleAt: return params::kOptTitle;
      case params::kPropertyStringsAt: return params::kOptPropertyStrings;
      case params::kCustomPropertiesAt: return params::kOptCustomProperties;
      default: return params::kOptProtection;
    }
  }
  // The slot is eight bytes wide whatever the pointer size, and memcpy reads it without needing
  // the offset to be aligned.
  QM_HGLOBAL Handle(std::size_t at) const {
    std::uint64_t v;
    std::memcpy(&v, block.data() + at, 8);
    return reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(v));
  }
  // Needs a slot that holds a real handle. The length comes from the block's size, so terminating
  // zeros are part of the result; an odd last byte is dropped, 15 bytes giving 7 units and a copy
  // of 14 bytes.
  std::u16string Units(std::size_t at) const {
    QM_HGLOBAL h = Handle(at);
    const std::size_t n = platform::GlobalSize(h);
    std::u16string s(n / 2, u'\0');
    std::memcpy(s.data(), platform::GlobalLock(h), n & ~std::size_t{1});
    platform::GlobalUnlock(h);
    return s;
  }
  std::uint32_t U32(std::size_t at) const {
    std::uint32_t v;
    std::memcpy(&v, block.data() + at, 4);
    return v;
  }

  // Declared before the importer and so destroyed after it, which keeps m_params valid for the
  // importer's whole life.
  std::array<std::uint8_t, params::kBlockSize> block{};
  CWpxImporter importer;
};

TEST_F(OptionalOutputsTest, NoOptionTouchesNothing) {
  WriteOptionalOutputs(importer);
  EXPECT_EQ(U32(params::kTitleAt), 0xEEEEEEEEu);
  EXPECT_EQ(U32(params::kProtectionFlagsAt), 0xEEEEEEEEu);
}

// A requested output with nothing to return still has its slot written: the title becomes null
// instead of staying 0xEE. The strings block is seven empty strings, each only a two-byte
// terminator, which makes 14 bytes.
TEST_F(OptionalOutputsTest, PropertyStringsWithoutPropertiesAreFourteenZeroBytes) {
  importer.m_options = params::kOptPropertyStrings | params::kOptTitle;
  WriteOptionalOutputs(importer);
  EXPECT_EQ(Handle(params::kTitleAt), nullptr);  // no title read
  ASSERT_NE(Handle(params::kPropertyStringsAt), nullptr);
  EXPECT_EQ(platform::GlobalSize(Handle(params::kPropertyStringsAt)), 14u);
  EXPECT_EQ(Units(params::kPropertyStringsAt), std::u16string(7, u'\0'));
}

// The seven strings come out in index order, each closed by a zero: the date at 0, "me" at 2, the
// keywords at 5, and empty strings between and after them. Commas between keywords become tabs in
// the output only.
TEST_F(OptionalOutputsTest, DatesAndKeywordsAreWrittenForTheHost) {
  importer.m_options = params::kOptPropertyStrings;
  importer.m_propertyFlags = kPropCreatedRead | kPropKeywordsRead;
  importer.m_createdDate.time = {2021, 3, 0, 4, 5, 6, 7, 0};
  importer.m_createdDate.precision = 5;
  importer.m_propertyStrings[2] = u"me";
  importer.m_propertyStrings[5] = u"a,b,c";
  WriteOptionalOutputs(importer);
  const std::u16string expected = std::u16string(u"2021-03-04T05:06:07") + u'\0' + u'\0' + u"me" + u'\0' + u'\0' +
                                  u'\0' + u"a\tb\tc" + u'\0' + u'\0';
  EXPECT_EQ(Units(params::kPropertyStringsAt), expected);
  EXPECT_EQ(importer.m_propertyStrings[5], u"a,b,c");  // the importer's copy is kept
}

TEST_F(OptionalOutputsTest, TitleIsReturnedWhenRead) {
  importer.m_options = params::kOptTitle;
  importer.m_propertyFlags = kPropTitleRead;
  importer.m_docData->SetTitle(u"Report");
  WriteOptionalOutputs(importer);
  EXPECT_EQ(Units(params::kTitleAt), std::u16string(u"Report") + u'\0');
}

// When flagsWritten is false, the flags slot must keep its 0xEE marker and the text handle must be
// null; the row's flags value is then not used.
struct ProtectionCase {
  const char* name;
  std::int32_t edit;
  std::uint32_t formatting;
  bool none;
  bool flagsWritten;
  std::uint32_t flags;
};
// Formatting alone is enough to have flags written, as the two kNone rows show. The last row sets
// a read-only edit kind that the no-protection switch must override.
const ProtectionCase kProtection[] = {
    {"ReadOnly", DocumentProtection::kReadOnly, 0, false, true, 0x7D0},
    {"Forms", DocumentProtection::kForms, 0, false, true, 0x7D7},
    {"CommentsWithFormatting", DocumentProtection::kComments, 1, false, true, 0x6D0},
    {"NoneWithoutFormatting", DocumentProtection::kNone, 0, false, false, 0},
    {"NoneWithFormatting", DocumentProtection::kNone, 1, false, true, 0x6FF},
    {"NoProtectionFlag", DocumentProtection::kReadOnly, 0, true, true, 0x3FF},
};
class ProtectionFlagsTest : public OptionalOutputsTest, public ::testing::WithParamInterface<ProtectionCase> {};
TEST_P(ProtectionFlagsTest, GiveTheHostsFlags) {
  const ProtectionCase& c = GetParam();
  importer.m_options = params::kOptProtection;
  // Needed by each row: with the index left at its default no flags are written, as
  // UnknownHashAlgorithmWritesNoFlags checks.
  importer.m_protection.algorithmIndex = 4;
  importer.m_protection.edit = c.edit;
  importer.m_protection.formatting = c.formatting;
  importer.m_noProtection = c.none;
  WriteOptionalOutputs(importer);
  EXPECT_EQ(U32(params::kProtectionFlagsAt), c.flagsWritten ? c.flags : 0xEEEEEEEEu);
  // The call changes the importer too: the no-protection switch resets the edit kind from
  // read-only to none.
  if (c.none) {
    EXPECT_EQ(importer.m_protection.edit, DocumentProtection::kNone);
  }
  QM_HGLOBAL text = Handle(params::kProtectionOutAt);
  ASSERT_EQ(text != nullptr, c.flagsWritten);
  if (text) {
    // With the switch on, the row's edit value no longer applies, so the expected name is entry 2.
    // Only the opening of the text is compared; what follows it is left unchecked.
    const std::u16string opening = std::u16string(u"__QM_PERM__;__QM_WPX_Begin__;") + kEditKindNames[c.none ? 2 : c.edit].name + u";";
    EXPECT_EQ(Units(params::kProtectionOutAt).substr(0, opening.size()), opening);
  }
}
INSTANTIATE_TEST_SUITE_P(Rows, ProtectionFlagsTest, ::testing::ValuesIn(kProtection),
                         [](const auto& i) { return std::string(i.param.name); });

// The two slots differ on refusal: the text handle is set to null, while the flags are left
// untouched.
TEST_F(OptionalOutputsTest, UnknownHashAlgorithmWritesNoFlags) {
  importer.m_options = params::kOptProtection;
  WriteOptionalOutputs(importer);
  EXPECT_EQ(Handle(params::kProtectionOutAt), nullptr);
  EXPECT_EQ(U32(params::kProtectionFlagsAt), 0xEEEEEEEEu);
}

// The block is parsed back instead of being compared byte by byte, so the test does not depend on
// its layout. TearDown frees the block afterwards.
TEST_F(OptionalOutputsTest, CustomPropertiesAreHandedOverAndTheListEmptied) {
  importer.m_options = params::kOptCustomProperties;
  importer.m_propertyFlags = kPropCustomRead;
  CustomProperty p;
  p.m_name = u"Client";
  p.SetTypeName(u"String");
  p.SetValue(u"ACME");
  importer.m_customProperties.push_back(p);
  WriteOptionalOutputs(importer);
  ASSERT_NE(Handle(params::kCustomPropertiesAt), nullptr);
  std::vector<CustomProperty> back;
  ParseCustomPropertyBlock(&back, Handle(params::kCustomPropertiesAt));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].m_value, u"ACME");
  EXPECT_TRUE(importer.m_customProperties.empty());
}

}  // namespace
}  // namespace ql
