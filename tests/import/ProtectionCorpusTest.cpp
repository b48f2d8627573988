// ProtectionCorpusTest.cpp - the corpus files that carry w:documentProtection, imported with
// the protection output asked: only the one with a password verifier hands the host a text.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "ParamBlock.h"
#include "TestPackage.h"
#include "import/core/ImportEntry.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

// flags is compared only when text is given. In the rows with a null text the 0 is a filler and is
// not checked.
struct CorpusCase {
  const char* name;
  const char* path;
  const char16_t* text;  // null: no protection output
  std::uint32_t flags;
};
const CorpusCase kCorpus[] = {
    {"LegacySha1", "poi/test-data/integration/stress005.docx",
     u"__QM_PERM__;__QM_WPX_Begin__;readOnly;0;1;SHA-1;A0r8lSRX1xEYVPUnEQt6Z7i2AKo=;g9mLMXyNmwN8XG8mLEKYQA==;"
     u"100000;rsaFull;hash;typeAny;4;;;;;;1;32772;;0;__QM_WPX_End__;",
     0x7D0},
    {"FormsNoPassword", "poi/test-data/document/documentProtection_forms_no_password.docx", nullptr, 0},
    {"ReadOnlyNoPassword", "poi/test-data/document/documentProtection_readonly_no_password.docx", nullptr, 0},
    {"NoProtectionTag", "poi/test-data/document/documentProtection_no_protection_tag_existing.docx", nullptr, 0},
    {"TrackedChangesNoPassword", "poi/test-data/document/documentProtection_trackedChanges_no_password.docx", nullptr, 0},
    {"CommentsNoPassword", "poi/test-data/document/documentProtection_comments_no_password.docx", nullptr, 0},
    {"PartialProtected",
     "open-xml-sdk/test/DocumentFormat.OpenXml.Tests.Assets/assets/TestDataStorage/v2FxTestFiles/wordprocessing/"
     "protected/partial protected.docx",
     nullptr, 0},
};
class ProtectionCorpusTest : public ::testing::TestWithParam<CorpusCase> {};
TEST_P(ProtectionCorpusTest, HandsTheHostItsProtection) {
  const CorpusCase& c = GetParam();
  const fs::path file = fs::path(QM_CORPUS_DIR) / c.path;
  // The corpus is optional, so a machine without it reports these tests as skipped. A green run
  // there says nothing about protection.
  if (!fs::exists(file)) GTEST_SKIP() << "no corpus file " << file;
  std::ifstream in(file, std::ios::binary);
  const ::test::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  test::HostBlock block(bytes);
  test::ParamBlock params;
  params.Put<std::uint16_t>(params::kVersionAt, 1800);
  // The protection output has to be requested in the options before the import; the test then
  // reads it from the same block.
  params.Put<std::uint32_t>(params::kOptionsAt, params::kOptProtection);
  // The slot works in both directions: it enters holding 1800 and comes back holding the stream.
  std::uint64_t slot = 1800;
  ASSERT_EQ(ImportPackage(block.Get(), QM_INVALID_HANDLE_VALUE, nullptr, &slot, params.Data(), 0), 0);
  // The stream is taken before either branch below can return. Its content does not matter here,
  // only the protection output does.
  test::TakeStream(slot);
  // The handle travels through the parameter block as a 64-bit number whatever the pointer size,
  // hence the two casts.
  auto* h = reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(params.Get<std::uint64_t>(params::kProtectionOutAt)));
  if (!c.text) {
    EXPECT_EQ(h, nullptr);
    return;
  }
  // This has to be an ASSERT, because the next step reads through the pointer.
  ASSERT_NE(h, nullptr);
  // The handle is read directly as a pointer to zero-terminated UTF-16 text, without locking it
  // first.
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(h)), c.text);
  EXPECT_EQ(params.Get<std::uint32_t>(params::kProtectionFlagsAt), c.flags);
  // The caller owns the text and must free it. The two checks above are EXPECTs, so the memory is
  // released even when they fail; the null branch has nothing to free.
  platform::GlobalFree(h);
}
INSTANTIATE_TEST_SUITE_P(Files, ProtectionCorpusTest, ::testing::ValuesIn(kCorpus),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ql
