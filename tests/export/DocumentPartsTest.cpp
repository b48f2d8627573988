// DocumentPartsTest.cpp - the settings part (options, footnote numbering, protection and the
// producer's elements) and the three document-property parts of an export, from host
// streams, parameter blocks and protection records filled directly.
#include "export/core/CWpxExporter.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "ExportFixture.h"
#include "ExportSteps.h"
#include "frame/HostParameterBlock.h"
#include "import/core/ImportEntry.h"
#include "protection/PasswordFunctions.h"
#include "support/ZipWriter.h"

namespace ql::test {
namespace {

// The names of the children of the root of a part, in order.
std::vector<std::string> RootChildren(const std::string& xml) {
  // Works without a parser: every '<' is one tag, and depth counts the elements open at that
  // point, so a tag met at depth 1 is a child of the root. For <a><b/><c><d/></c></a> it gives b
  // and c; d is met at depth 2 and left out. Empty input gives an empty list.
  std::vector<std::string> out;
  int depth = 0;
  for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    // The XML declaration has no closing tag, so counting it would put every later depth off by
    // one.
    if (xml[at + 1] == '?') continue;
    const std::size_t end = xml.find('>', at);
    if (xml[at + 1] == '/') {
      --depth;
      continue;
    }
    const std::size_t nameEnd = xml.find_first_of(" />", at + 1);
    if (depth == 1) out.push_back(xml.substr(at + 1, nameEnd - at - 1));
    // A tag ending in "/>" has no closing tag to lower the depth again, so it must not raise it.
    if (xml[end - 1] != '/') ++depth;
  }
  return out;
}

// The attributes of the first element of that name; empty when there is none.
std::map<std::string, std::string> Attributes(const std::string& xml, const std::string& name) {
  std::map<std::string, std::string> out;
  // The search also hits longer names that begin the same way, such as w:footnotePr when
  // w:footnote is wanted. Only a space, '/' or '>' straight after the name makes it a match;
  // otherwise the loop goes on to the next hit.
  for (std::size_t at = xml.find("<" + name); at != std::string::npos; at = xml.find("<" + name, at + 1)) {
    const char after = xml[at + name.size() + 1];
    if (after != ' ' && after != '/' && after != '>') continue;
    const std::string tag = xml.substr(at, xml.find('>', at) - at);
    // Names may carry a prefix or none, since the version element has both qm24:val and a bare
    // qmEd. Being static, the expression is compiled once for all calls.
    static const std::regex kAttribute("([\\w:]+)=\"([^\"]*)\"");
    for (std::sregex_iterator it(tag.begin(), tag.end(), kAttribute), end; it != end; ++it) out[(*it)[1]] = (*it)[2];
    // The empty key marks an element that was found, so one without attributes still differs from
    // a missing one. It can't clash with a real attribute because the expression needs at least
    // one character in a name.
    out[""] = "";  // present
    break;
  }
  return out;
}

using Attrs = std::map<std::string, std::string>;
Attrs Expect(std::initializer_list<std::pair<const std::string, std::string>> a) {
  // Adds the same empty key that Attributes leaves, so comparing with Expect demands both the
  // element and its exact set of attributes. Comparing with a plain Attrs{} demands that the
  // element is absent.
  Attrs out(a);
  out[""] = "";
  return out;
}

// The part without the indentation, each empty element in its short form.
std::string Compact(std::string xml) {
  // Newlines and tabs go everywhere, in text content too, so a check on text that holds a tab must
  // use the raw part instead.
  std::erase_if(xml, [](char ch) { return ch == '\n' || ch == '\t'; });
  // The back reference ties the closing tag to the opening one, and the second group keeps the
  // attributes: <w:footnote w:id="0"></w:footnote> becomes <w:footnote w:id="0"/>. Expected
  // strings can then use the short form whichever way the part was written.
  static const std::regex kEmpty("<([\\w:]+)([^<>]*)></\\1>");
  return std::regex_replace(xml, kEmpty, "<$1$2/>");
}

// A record as the protection setup leaves it for a hashed password.
void HashedRecord(DocumentProtection& r) {
  // Clearing comes first, so callers set the edit kind, the enforcement and the legacy key after
  // this call, not before it.
  r.Clear();
  r.SetHashValue(u"9oN7nWkCAyEZib1RomSJTjmPpCY=");
  r.hashText.Assign(u"9oN7nWkCAyEZib1RomSJTjmPpCY=");
  r.saltText.Assign(u"ZUdHa+D8F/OAKP3I7ssUnQ==");
  // These three numbers come back in the enforced test as w:cryptAlgorithmSid "4",
  // w:cryptSpinCount "100000" and w:cryptProviderType "rsaAES"; a change here has to be made there
  // as well.
  r.algorithmSid = 4;
  r.spinCount = 100000;
  r.providerType = 1;
}

TEST(SettingsPart, PlainDocumentHasTabStopCompatibilityAndVersion) {
  const ExportResult e = ExportToMemory(OneBlock(u"plain").Build());
  ASSERT_EQ(e.code, 0);
  const std::string& s = e.Part("word/settings.xml");
  // The whole list is compared, so an option written without being asked for fails the test just
  // as a missing one does.
  EXPECT_EQ(RootChildren(s), (std::vector<std::string>{"w:defaultTabStop", "w:compat", "qm24:qmVer"}));
  EXPECT_NE(e.Part("word/_rels/document.xml.rels").find("Target=\"settings.xml\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\""),
            std::string::npos);
  EXPECT_NE(e.Part("[Content_Types].xml").find("/word/settings.xml"), std::string::npos);
  EXPECT_NE(s.find("mc:Ignorable=\"qm24 qm25\""), std::string::npos);
  EXPECT_EQ(Attributes(s, "qm24:qmVer"), Expect({{"qm24:val", "34.0.460.0"}, {"qmEd", "w64"}}));
  // Compared in compact form and as one run, which pins the order inside w:compat and shows that
  // nothing stands between its three children.
  EXPECT_NE(Compact(s).find("<w:compat><w:noExtraLineSpacing/><w:doNotUseHTMLParagraphAutoSpacing/>"
                            "<w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
                            "w:val=\"15\"/></w:compat>"),
            std::string::npos)
      << s;
  // With no note in the stream there is no footnote text to export.
  EXPECT_EQ(e.Part("word/footnotes.xml"), "");
}

TEST(SettingsPart, OptionsComeInSchemaOrder) {
  // The lambda sets members of the exporter directly, so the options need no host stream that
  // carries them.
  const ExportResult e = ExportAdjusted(OneBlock(u"x").Build(), nullptr, [](CWpxExporter& ex) {
    ex.m_pageColor = 0x00FF00;
    // Page borders measured from the text that surround neither the header nor the footer.
    ex.m_pageBorderOptions = CWpxExporter::kBorderOffsetText | CWpxExporter::kBorderNotFooter;
    // Added with |= so that flags already set on the exporter stay as they are.
    ex.m_flags |= CWpxExporter::kEvenHeaders;
    ex.m_defaultTab = 720;
  });
  const std::string& s = e.Part("word/settings.xml");
  // The expected order is that of the settings schema and not the order of the assignments above:
  // the tab stop, set last, comes before the even headers. The page colour shows up as
  // w:displayBackgroundShape.
  EXPECT_EQ(RootChildren(s), (std::vector<std::string>{"w:displayBackgroundShape", "w:bordersDoNotSurroundHeader",
                                                       "w:bordersDoNotSurroundFooter", "w:defaultTabStop",
                                                       "w:evenAndOddHeaders", "w:compat", "qm24:qmVer"}));
  EXPECT_EQ(Attributes(s, "w:defaultTabStop"), Expect({{"w:val", "720"}}));
}

// Builds a one-section stream of four characters with a single note whose reference is the '*' at
// index 2, using the given first number and number format.
StreamSpec WithNote(std::uint16_t start, std::uint8_t format) {
  StreamSpec s;
  const std::u16string text = u"ab*c";
  Bytes record(43, 0);
  ::test::Put32(record, 0, 2);  // the reference is the third character, '*'
  ::test::Put32(record, 4, 3);
  s.blocks.push_back(BlockBuilder(text)
                         .Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, 5}}))
                         .Counted(S::kNoteData, 1, record)
                         .Build());
  s.sections.emplace_back();
  // Start 1 with format 3 leaves the tail out altogether, so that case covers a stream without the
  // tail, where the exporter has to fall back on its defaults. Any other pair is written into the
  // tail.
  if (start != 1 || format != 3) {
    s.doc.SetTailPresent();
    s.doc.m_tail.footnoteStart = start;
    s.doc.m_tail.footnoteFormat = format;
  }
  return s;
}

TEST(SettingsPart, FootnoteNumbering) {
  // The four cases vary start and format separately. w:numStart is expected only when the start
  // isn't 1 and w:numFmt only for formats above 3, while the entries for footnotes -1 and 0 are
  // there in every case.
  struct Case {
    std::uint16_t start;
    std::uint8_t format;
    std::string footnotePr;
  } cases[] = {
      {1, 3, "<w:footnotePr><w:footnote w:id=\"-1\"/><w:footnote w:id=\"0\"/></w:footnotePr>"},
      {3, 7,
       "<w:footnotePr><w:numFmt w:val=\"lowerRoman\"/><w:numStart w:val=\"3\"/><w:footnote w:id=\"-1\"/>"
       "<w:footnote w:id=\"0\"/></w:footnotePr>"},
      {1, 5, "<w:footnotePr><w:numFmt w:val=\"upperLetter\"/><w:footnote w:id=\"-1\"/><w:footnote w:id=\"0\"/></w:footnotePr>"},
      // Formats up to 3 are the default decimal and write no number format.
      {2, 2, "<w:footnotePr><w:numStart w:val=\"2\"/><w:footnote w:id=\"-1\"/><w:footnote w:id=\"0\"/></w:footnotePr>"},
  };
  for (const Case& c : cases) {
    // Each case gets a stream and an export of its own, so nothing carries over from the one
    // before.
    const ExportResult e = ExportToMemory(WithNote(c.start, c.format).Build());
    ASSERT_EQ(e.code, 0);
    const std::string s = Compact(e.Part("word/settings.xml"));
    const std::size_t at = s.find("<w:footnotePr>");
    // Has to stop the test here, because substr with a start of npos would throw.
    ASSERT_NE(at, std::string::npos) << c.footnotePr;
    // 15 is the length of "</w:footnotePr>", so the piece cut out runs from the opening tag
    // through the closing one and is compared whole.
    EXPECT_EQ(s.substr(at, s.find("</w:footnotePr>") + 15 - at), c.footnotePr);
    // The numbering element also has its place in the schema order, after the default tab stop and
    // before the compatibility block.
    EXPECT_LT(s.find("<w:defaultTabStop"), at);
    EXPECT_LT(at, s.find("<w:compat>"));
  }
}

TEST(SettingsPart, EnforcedProtectionWritesTheWholeRecordAndTheLegacyKey) {
  const ExportResult e = ExportAdjusted(OneBlock(u"x").Build(), nullptr, [](CWpxExporter& ex) {
    // The record is filled first because HashedRecord begins by clearing it; the assignments that
    // follow build on the hashed state.
    HashedRecord(ex.m_protection);
    ex.m_protection.enforceOnExport = 1;
    ex.m_protection.formatting = 1;
    ex.m_protection.edit = DocumentProtection::kForms;
    ex.m_protection.legacyKey = 0xCAFE1234;
    ex.m_protection.keyVerified = 0;
    // Of 0x1002 only the 2 is expected in qm25:perm, so the high bit must not reach the file.
    ex.m_protectionFlags = 0x1002;
  });
  const std::string& s = e.Part("word/settings.xml");
  EXPECT_EQ(RootChildren(s), (std::vector<std::string>{"w:documentProtection", "w:defaultTabStop", "w:compat",
                                                       "qm24:qmVer", "qm25:qmProtect"}));
  EXPECT_EQ(Attributes(s, "w:documentProtection"),
            Expect({{"w:edit", "forms"}, {"w:formatting", "1"}, {"w:enforcement", "1"}, {"w:cryptProviderType", "rsaAES"},
                    {"w:cryptAlgorithmClass", "hash"}, {"w:cryptAlgorithmType", "typeAny"}, {"w:cryptAlgorithmSid", "4"},
                    {"w:cryptSpinCount", "100000"}, {"w:hash", "9oN7nWkCAyEZib1RomSJTjmPpCY="},
                    {"w:salt", "ZUdHa+D8F/OAKP3I7ssUnQ=="}}));
  // The key is written as an unsigned decimal: 0xCAFE1234 is 3405648436, which would come out
  // negative if it were treated as a signed 32-bit number.
  EXPECT_EQ(Attributes(s, "qm25:qmProtect"), Expect({{"qm25:perm", "2"}, {"qm25:doch", "3405648436"}, {"qm25:doceh", "0"}}));
}

TEST(SettingsPart, RecordedOnlyProtectionIsNotEnforced) {
  const ExportResult e = ExportAdjusted(OneBlock(u"x").Build(), nullptr, [](CWpxExporter& ex) {
    HashedRecord(ex.m_protection);
    // enforceOnExport is left alone here, so the record has a hash and an edit kind but no order
    // to enforce them.
    ex.m_protection.noRestriction = 1;
    ex.m_protection.edit = DocumentProtection::kReadOnly;
    ex.m_protectionFlags = 0x120;
  });
  const std::string& s = e.Part("word/settings.xml");
  const Attrs protection = Attributes(s, "w:documentProtection");
  // at() throws when the attribute is missing, so a lost w:documentProtection fails the test here.
  EXPECT_EQ(protection.at("w:edit"), "readOnly");
  // The attribute has to be absent, not "0"; the short form for permission ranges in the next test
  // does write the "0".
  EXPECT_EQ(protection.count("w:enforcement"), 0u);
  // 288 is 0x120 in decimal. As the whole map is compared, this also shows that the two key
  // attributes, qm25:doch and qm25:doceh, are left out.
  EXPECT_EQ(Attributes(s, "qm25:qmProtect"), Expect({{"qm25:none", "1"}, {"qm25:perm", "288"}}));
}

TEST(SettingsPart, ProtectionNeedsAHash) {
  // A record marked enforced without a hash protects nothing; permission ranges alone give
  // the short, unenforced form.
  const ExportResult bare = ExportAdjusted(OneBlock(u"x").Build(), nullptr, [](CWpxExporter& ex) {
    ex.m_protection.enforceOnExport = 1;
    ex.m_protection.legacyKey = 7;
  });
  // Attrs{} lacks the marker for a found element, so both lines demand that the elements are
  // missing altogether, although enforcement and a legacy key were set.
  EXPECT_EQ(Attributes(bare.Part("word/settings.xml"), "w:documentProtection"), Attrs{});
  EXPECT_EQ(Attributes(bare.Part("word/settings.xml"), "qm25:qmProtect"), Attrs{});
  const ExportResult permissions = ExportAdjusted(OneBlock(u"x").Build(), nullptr, [](CWpxExporter& ex) {
    // The flag is set through m_root, on the exporter that m_root points to, rather than on the
    // one handed to the lambda.
    ex.m_root->m_flags |= CWpxExporter::kPermissionWritten;
  });
  EXPECT_EQ(Attributes(permissions.Part("word/settings.xml"), "w:documentProtection"),
            Expect({{"w:edit", "readOnly"}, {"w:enforcement", "0"}}));
  EXPECT_EQ(Attributes(permissions.Part("word/settings.xml"), "qm25:qmProtect"), Attrs{});
}

// The package an import makes the protection text of, with the flags.
std::pair<std::u16string, std::uint32_t> ImportedProtection(const Bytes& package) {
  // The parameter block works in both directions: size limit and options go in, and the import
  // leaves the protection text handle and the flags in it for reading below.
  Bytes params(512, 0);
  ::test::Put32(params, params::kSizeLimitAt, static_cast<std::uint32_t>(package.size()));
  ::test::Put32(params, params::kOptionsAt, params::kOptProtection);
  // The slot is passed by address and holds the handle of the imported stream after the call.
  std::uint64_t slot = 1800;
  // An ASSERT can't be used here, since it returns without a value and this function has a result.
  EXPECT_EQ(ImportPackage(nullptr, QM_INVALID_HANDLE_VALUE, package.data(), &slot, params.data(), 0), 0);
  // Only the protection is wanted, so the stream is released at once.
  platform::GlobalFree(reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(slot)));
  std::uint64_t handle = 0;
  ReadParamU64(params.data(), params::kProtectionOutAt, handle);
  std::uint32_t flags = 0;
  ReadParamU32(params.data(), params::kProtectionFlagsAt, flags);
  std::u16string text;
  // A zero handle means that the import gave no protection text; the result then keeps an empty
  // string, which callers check before using it.
  if (auto h = reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(handle))) {
    // The assignment copies the text up to its terminator, so the string stays valid after the
    // block is unlocked and freed.
    text = static_cast<const char16_t*>(platform::GlobalLock(h));
    platform::GlobalUnlock(h);
    platform::GlobalFree(h);
  }
  return {text, flags};
}

TEST(SettingsPart, APasswordSurvivesExportAndImport) {
  const std::u16string password = u"secret";
  Bytes params(512, 0);
  const std::uint64_t pointer = reinterpret_cast<std::uintptr_t>(password.c_str());
  // Stores the address of the text, low byte first, not the text itself. The password string
  // therefore has to stay alive and unchanged until the export has returned.
  for (int i = 0; i < 8; ++i) params[params::kProtectionTextAt + i] = static_cast<std::uint8_t>(pointer >> (8 * i));
  ::test::Put32(params, params::kProtectionFlagsAt, kProtectionForms);
  const ExportResult e = ExportToMemory(OneBlock(u"locked").Build(), params.data());
  ASSERT_EQ(e.code, 0);
  // Taken as a copy that isn't const so that [] can be used; a missing attribute then reads as an
  // empty string and fails the comparison.
  Attrs protection = Attributes(e.Part("word/settings.xml"), "w:documentProtection");
  EXPECT_EQ(protection["w:edit"], "forms");
  // Formatting is expected to be locked too, although the flags passed in name only the forms
  // protection.
  EXPECT_EQ(protection["w:formatting"], "1");
  EXPECT_EQ(protection["w:enforcement"], "1");
  // For the hash and the key only their presence is checked here; whether they are right is shown
  // by the import and the password check below.
  EXPECT_FALSE(protection["w:hash"].empty());
  EXPECT_FALSE(Attributes(e.Part("word/settings.xml"), "qm25:qmProtect")["qm25:doch"].empty());

  const auto [text, flags] = ImportedProtection(e.package);
  ASSERT_FALSE(text.empty());
  // Only the low ten bits are compared, so other flags that the import may report don't matter.
  EXPECT_EQ(flags & 0x3FF, kProtectionForms);
  // The pair shows that the imported text accepts the password, and that upper and lower case
  // count.
  EXPECT_EQ(VerifyPasswordText(u"secret", text.c_str()), 1);
  EXPECT_EQ(VerifyPasswordText(u"Secret", text.c_str()), 0);

  // The imported text, handed to the next export as a protection text, protects again.
  Bytes again(512, 0);
  // The same field now points to the imported text instead of a plain password. The export has to
  // recognise it as such, because hashing it as a new password would make the check of "secret"
  // below fail.
  const std::uint64_t textPointer = reinterpret_cast<std::uintptr_t>(text.c_str());
  for (int i = 0; i < 8; ++i) again[params::kProtectionTextAt + i] = static_cast<std::uint8_t>(textPointer >> (8 * i));
  ::test::Put32(again, params::kProtectionFlagsAt, flags);
  const ExportResult second = ExportToMemory(OneBlock(u"locked").Build(), again.data());
  const auto [text2, flags2] = ImportedProtection(second.package);
  EXPECT_EQ(VerifyPasswordText(u"secret", text2.c_str()), 1);
  EXPECT_EQ(flags2 & 0x3FF, kProtectionForms);
}

// ---- document properties

// A fixed host block of the bytes, freed at the end.
struct Block {
  // The block gets exactly the size of the bytes, with no room added for a terminator, which the
  // tests of unterminated strings depend on.
  explicit Block(const Bytes& bytes) : h(platform::GlobalAlloc(0, bytes.size())) {
    std::memcpy(platform::GlobalLock(h), bytes.data(), bytes.size());
    platform::GlobalUnlock(h);
  }
  // The struct owns the handle, so a Block has to outlive every export whose parameter block
  // refers to it.
  ~Block() { platform::GlobalFree(h); }
  QM_HGLOBAL h;
};

Bytes Units(const std::u16string& text) {
  // Gives UTF-16 with the low byte first and adds no terminator: "abc" becomes 61 00 62 00 63 00.
  // Callers that want a terminator put it into the text.
  Bytes out;
  for (char16_t c : text) out.insert(out.end(), {std::uint8_t(c), std::uint8_t(c >> 8)});
  return out;
}

void PutHandle(Bytes& params, std::size_t at, QM_HGLOBAL h) {
  // Writes the handle as eight bytes, low byte first, into an existing block; at + 8 must not pass
  // its end.
  const std::uint64_t v = reinterpret_cast<std::uintptr_t>(h);
  for (int i = 0; i < 8; ++i) params[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(PropertiesParts, TitleAloneMakesOnlyTheCoreProperties) {
  Block title(Units(std::u16string(u"My title") + u'\0'));
  Bytes params(512, 0);
  ::test::Put32(params, params::kOptionsAt, params::kOptTitle);
  PutHandle(params, params::kTitleAt, title.h);
  const ExportResult e = ExportToMemory(OneBlock(u"x").Build(), params.data());
  ASSERT_EQ(e.code, 0);
  const std::string& core = e.Part("docProps/core.xml");
  // The title must not bring other core elements with it, such as an empty creator or a date.
  EXPECT_EQ(RootChildren(core), std::vector<std::string>{"dc:title"});
  EXPECT_NE(core.find("<dc:title>My title</dc:title>"), std::string::npos);
  // The root tag is compared in full, so all its namespace declarations and their order are fixed
  // here.
  EXPECT_NE(core.find("<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
                      "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"),
            std::string::npos)
      << core;
  EXPECT_EQ(e.Part("docProps/app.xml"), "");
  EXPECT_EQ(e.Part("docProps/custom.xml"), "");
  EXPECT_NE(e.Part("_rels/.rels").find("Target=\"docProps/core.xml\""), std::string::npos);
}

TEST(PropertiesParts, AnUnterminatedTitleEndsAtItsBlock) {
  // Three units fill the block, so the reader has to take the length from the block size and stop
  // there.
  Block title(Units(u"abc"));  // 6 bytes, no terminator
  Bytes params(512, 0);
  ::test::Put32(params, params::kOptionsAt, params::kOptTitle);
  PutHandle(params, params::kTitleAt, title.h);
  const ExportResult e = ExportToMemory(OneBlock(u"x").Build(), params.data());
  EXPECT_NE(e.Part("docProps/core.xml").find("<dc:title>abc</dc:title>"), std::string::npos);
  // Without the option the handle is not looked at.
  ::test::Put32(params, params::kOptionsAt, 0);
  // The title handle is still in the parameter block, so it is the cleared option alone that
  // suppresses the part.
  EXPECT_EQ(ExportToMemory(OneBlock(u"x").Build(), params.data()).Part("docProps/core.xml"), "");
}

TEST(PropertiesParts, PropertyStringsInTheirOrder) {
  // created, modified, creator, subject, application, keywords
  std::u16string strings = u"2024-05-01T10:00:00";
  strings += u'\0';
  // The modified date can't be read as a date, so no dcterms:modified may appear among the
  // children expected below.
  strings += u"not a date";
  strings += u'\0';
  strings += u"Ann";
  strings += u'\0';
  strings += u"Sub";
  strings += u'\0';
  strings += u"App 1";
  strings += u'\0';
  // The tab separates two keywords and is expected as a comma in the core properties.
  strings += u"a\tb";
  Block block(Units(strings));  // the last string without its terminator
  Bytes params(512, 0);
  ::test::Put32(params, params::kOptionsAt, params::kOptPropertyStrings);
  PutHandle(params, params::kPropertyStringsAt, block.h);
  const ExportResult e = ExportToMemory(OneBlock(u"x").Build(), params.data());
  const std::string& core = e.Part("docProps/core.xml");
  // The order in the file differs from that in the host block, where the creation date comes first
  // and the keywords last.
  EXPECT_EQ(RootChildren(core), (std::vector<std::string>{"dc:subject", "cp:keywords", "dc:creator", "dcterms:created"}));
  EXPECT_NE(core.find("<cp:keywords>a,b</cp:keywords>"), std::string::npos);
  // The host's date has no zone; the export is expected to add the Z.
  EXPECT_NE(core.find("<dcterms:created xsi:type=\"dcterms:W3CDTF\">2024-05-01T10:00:00Z</dcterms:created>"),
            std::string::npos)
      << core;
  const std::string& app = e.Part("docProps/app.xml");
  EXPECT_NE(app.find("<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                     "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"),
            std::string::npos)
      << app;
  EXPECT_NE(app.find("<Application>App 1</Application>"), std::string::npos);
}

TEST(PropertiesParts, CustomPropertiesCountTheirIdsFromTwo) {
  std::u16string text;
  // A record is name, type, an empty field and value, separated by the character 1. The literals
  // are split because a hex escape takes in every hex digit that follows, so the B of Boolean, the
  // D of Double, the 2 and the a would otherwise become part of the escape.
  for (const char16_t* p : {u"Done\x0001" u"Boolean\x0001\x0001True", u"Rate\x0001" u"Double\x0001\x0001" u"2.5",
                            u"Who\x0001String\x0001\x0001" u"a<b"}) {
    text += p;
    text += u'\0';
  }
  // Each record ends with its own zero, and this further one makes the empty record that closes
  // the list.
  text += u'\0';
  Block block(Units(text));
  Bytes params(512, 0);
  ::test::Put32(params, params::kOptionsAt, params::kOptCustomProperties);
  PutHandle(params, params::kCustomPropertiesAt, block.h);
  const ExportResult e = ExportToMemory(OneBlock(u"x").Build(), params.data());
  const std::string& custom = e.Part("docProps/custom.xml");
  constexpr const char* kFmtid = "fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\"";
  const std::string compact = Compact(custom);
  // The type names map to vt:bool, vt:r8 and vt:lpwstr. The value True is written in lower case,
  // and the markup character in the string value is escaped.
  EXPECT_NE(compact.find(std::string("<property ") + kFmtid + " name=\"Done\" pid=\"2\"><vt:bool>true</vt:bool>"),
            std::string::npos)
      << custom;
  EXPECT_NE(compact.find(std::string("<property ") + kFmtid + " name=\"Rate\" pid=\"3\"><vt:r8>2.5</vt:r8>"),
            std::string::npos);
  EXPECT_NE(compact.find(std::string("<property ") + kFmtid + " name=\"Who\" pid=\"4\"><vt:lpwstr>a&lt;b</vt:lpwstr>"),
            std::string::npos);
  EXPECT_NE(e.Part("_rels/.rels").find("Target=\"docProps/custom.xml\""), std::string::npos);
  EXPECT_EQ(e.Part("docProps/core.xml"), "");
}

TEST(PropertiesParts, NoOptionsNoTitleNoParts) {
  // No parameter block is passed at all, which has to work as well as a block with no options set.
  const ExportResult e = ExportToMemory(OneBlock(u"x").Build());
  for (const char* part : {"docProps/core.xml", "docProps/app.xml", "docProps/custom.xml"}) EXPECT_EQ(e.Part(part), "") << part;
}


// A package with core and custom properties, imported with every output asked for and
// exported with the same parameter block, as a host does.
TEST(PropertiesParts, ImportedPropertiesSurviveTheRoundTrip) {
  ::test::ZipWriter zip;
  zip.Add("[Content_Types].xml",
          "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
          "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
          "<Override PartName=\"/docProps/custom.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.custom-properties+xml\"/>"
          "</Types>");
  zip.Add("_rels/.rels",
          "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
          "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
          "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties\" Target=\"docProps/custom.xml\"/>"
          "</Relationships>");
  zip.Add("docProps/core.xml",
          "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>Round title</dc:title>"
          "<dc:creator>Ann Author</dc:creator><cp:keywords>one, two</cp:keywords>"
          "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2021-03-04T05:06:07Z</dcterms:created></cp:coreProperties>");
  // One text and one integer property, so that the round trip has to keep the type as well as the
  // value.
  zip.Add("docProps/custom.xml",
          "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
          "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
          "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" name=\"Client\"><vt:lpwstr>Acme</vt:lpwstr></property>"
          "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"3\" name=\"Count\"><vt:i4>42</vt:i4></property>"
          "</Properties>");
  zip.Add("word/document.xml",
          "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r>"
          "<w:t>text</w:t></w:r></w:p></w:body></w:document>");
  const Bytes package = zip.Build();
  Bytes params(512, 0);
  ::test::Put32(params, params::kSizeLimitAt, static_cast<std::uint32_t>(package.size()));
  ::test::Put32(params, params::kOptionsAt,
                params::kOptTitle | params::kOptPropertyStrings | params::kOptCustomProperties);
  std::uint64_t slot = 1800;
  ASSERT_EQ(ImportPackage(nullptr, QM_INVALID_HANDLE_VALUE, package.data(), &slot, params.data(), 0), 0);
  auto stream = reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(slot));
  // Has to run before anything is freed, since it reads the stream and, through the parameter
  // block, the three property blocks.
  const ExportResult e = ExportToMemory(stream, params.data());
  platform::GlobalFree(stream);
  // The blocks made by the import belong to the caller, so the test frees them once the export is
  // done.
  for (std::size_t at : {params::kTitleAt, params::kPropertyStringsAt, params::kCustomPropertiesAt}) {
    std::uint64_t h = 0;
    ReadParamU64(params.data(), at, h);
    platform::GlobalFree(reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(h)));
  }
  // Checked only after the handles are freed, so that stopping here doesn't leak them.
  ASSERT_EQ(e.code, 0);
  const std::string& core = e.Part("docProps/core.xml");
  EXPECT_NE(core.find("<dc:title>Round title</dc:title>"), std::string::npos) << core;
  EXPECT_NE(core.find("<dc:creator>Ann Author</dc:creator>"), std::string::npos);
  EXPECT_NE(core.find("<cp:keywords>one, two</cp:keywords>"), std::string::npos);
  // The imported date already ends in Z; the match up to the closing tag shows that no second one
  // is added.
  EXPECT_NE(core.find(">2021-03-04T05:06:07Z</dcterms:created>"), std::string::npos);
  const std::string custom = Compact(e.Part("docProps/custom.xml"));
  EXPECT_NE(custom.find("name=\"Client\" pid=\"2\"><vt:lpwstr>Acme</vt:lpwstr>"), std::string::npos) << custom;
  // The number has to come back as vt:i4 and not as text, with ids counted from two in the
  // original order.
  EXPECT_NE(custom.find("name=\"Count\" pid=\"3\"><vt:i4>42</vt:i4>"), std::string::npos);
}

}  // namespace
}  // namespace ql::test
