// ExportsTest.cpp - the shared library as a host sees it: loaded at run time, called
// through its exported names only.
#include "qm34_wpx.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>

#include <gtest/gtest.h>

#include "support/ZipWriter.h"

namespace {

// Tests the shared library in two ways: the fixture loads it and calls its exported functions by
// name, while the sample host cases run a separate program and judge its exit status and output.
// The fixture's tests share one library handle, opened before the first and closed after the last.
// The host import cases pass data through files: an import writes a stream, and a dump of that
// stream shows what was imported.
class Library : public ::testing::Test {
protected:
  // RTLD_NOW resolves the library's undefined functions at load, so a missing one fails here and
  // not in the middle of a test. RTLD_LOCAL keeps its names out of the global scope.
  static void SetUpTestSuite() { s_handle = ::dlopen(QM_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL); }
  static void TearDownTestSuite() {
    if (s_handle) ::dlclose(s_handle);
  }
  // A fatal failure in SetUp skips the test body, so no lookup runs on a null handle.
  void SetUp() override { ASSERT_NE(s_handle, nullptr) << ::dlerror(); }
  template <class F>
  static F* Get(const char* name) {
    // An absent name gives null, so tests check the pointer before calling. dlsym knows nothing of
    // types: the signature comes from the header's declaration through F.
    return reinterpret_cast<F*>(::dlsym(s_handle, name));
  }
  // Static because the suite's setup runs before any fixture object exists.
  static void* s_handle;
};
void* Library::s_handle = nullptr;

TEST_F(Library, ExportsFilterInformation) {
  auto* info = Get<decltype(GetFilterInfo)>("GetFilterInfo");
  ASSERT_NE(info, nullptr);
  std::array<std::uint8_t, 60> record{};
  // The size goes in as 60 and is expected back as 56, so the check below can't pass on the input
  // value alone.
  record[0] = 60;
  info(record.data());
  std::uint32_t size, version;
  // memcpy reads the 32-bit values from the byte array without breaking alignment or aliasing
  // rules.
  std::memcpy(&size, &record[0], 4);
  std::memcpy(&version, &record[4], 4);
  EXPECT_EQ(size, 56u);
  EXPECT_EQ(version, 1800u);
  // There is no result to check; the call passes by returning.
  info(nullptr);
}

TEST_F(Library, PasswordFunctionsSetAndCheckAPassword) {
  auto* verify = Get<decltype(VerifyPassword)>("VerifyPassword");
  auto* encrypt = Get<decltype(EncryptPassword)>("EncryptPassword");
  auto* release = Get<decltype(qm_GlobalFree)>("qm_GlobalFree");
  ASSERT_TRUE(verify && encrypt && release);
  QM_HGLOBAL h = encrypt(u"secret");
  ASSERT_NE(h, nullptr);
  // The text lies in the block itself, so it is valid only until the release below.
  const auto* text = static_cast<const QM_WCHAR*>(h);  // a fixed block is its own pointer
  // rfind from position 0 is a prefix test: only the markers and the fields up to the algorithm
  // name are compared.
  EXPECT_EQ(std::u16string(text).rfind(u"__QM_PERM__;__QM_WPX_Begin__;none;0;1;SHA-512;", 0), 0u);
  EXPECT_EQ(verify(u"secret", text), 1);
  // Differs from the password in the case of one letter only, so the check must be case-sensitive.
  EXPECT_EQ(verify(u"Secret", text), 0);
  EXPECT_EQ(verify(nullptr, text), 0);
  EXPECT_EQ(release(h), nullptr);

  // With neither a password nor a protection text, verification succeeds; a password against an
  // empty or malformed text does not.
  EXPECT_EQ(verify(nullptr, nullptr), 1);
  EXPECT_EQ(verify(u"a", u""), 0);
  EXPECT_EQ(verify(u"a", u"not a protection text"), 0);
  QM_HGLOBAL empty = encrypt(nullptr);
  ASSERT_NE(empty, nullptr);
  // Without a password there is no hash or salt in the text, so it can be compared whole.
  // Enforcement is still 1, and the spin count appears as 0, not as an empty field.
  EXPECT_EQ(std::u16string(static_cast<const QM_WCHAR*>(empty)),
            u"__QM_PERM__;__QM_WPX_Begin__;none;0;1;;;;0;;hash;typeAny;;;;;;;;;;0;__QM_WPX_End__;");
  EXPECT_EQ(release(empty), nullptr);
}

TEST_F(Library, GlobalMemoryRoundTrip) {
  auto* alloc = Get<decltype(qm_GlobalAlloc)>("qm_GlobalAlloc");
  auto* lock = Get<decltype(qm_GlobalLock)>("qm_GlobalLock");
  auto* unlock = Get<decltype(qm_GlobalUnlock)>("qm_GlobalUnlock");
  auto* size = Get<decltype(qm_GlobalSize)>("qm_GlobalSize");
  auto* release = Get<decltype(qm_GlobalFree)>("qm_GlobalFree");
  ASSERT_TRUE(alloc && lock && unlock && size && release);
  QM_HGLOBAL h = alloc(QM_GMEM_MOVEABLE | QM_GMEM_ZEROINIT, 12);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(size(h), 12u);
  void* p = lock(h);
  ASSERT_NE(p, nullptr);
  // Zero means that the one lock taken above is gone.
  EXPECT_EQ(unlock(h), 0);
  EXPECT_EQ(release(h), nullptr);
  // Null reports success and the handle itself reports failure, so releasing the same handle again
  // must be refused.
  EXPECT_EQ(release(h), h);
}

// Runs the sample host with `args`; its standard output, and its exit status in *status.
std::string RunHost(const std::string& args, int* status) {
  // The shell parses this line, so args may hold several arguments and redirections, as the
  // rejected options below use.
  const std::string command = std::string(QM_HOST_PATH) + " --lib " + QM_LIBRARY_PATH + " " + args;
  // Only standard output is captured. The status stored later is the wait status from pclose,
  // which is 0 just when the host exits normally with 0.
  FILE* out = ::popen(command.c_str(), "r");
  // Leaves *status untouched, so a caller that set it to -1 sees a failure.
  if (!out) return {};
  std::string text;
  char buf[256];
  while (std::fgets(buf, sizeof buf, out)) text += buf;
  *status = ::pclose(out);
  return text;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    // Appends the count actually read, so zero bytes and a short last block are kept correctly.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

TEST(SampleHostTest, PrintsTheFilterInformation) {
  int status = -1;
  const std::string text = RunHost("info", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(text.find("format version  1800"), std::string::npos) << text;
}

TEST(SampleHostTest, ImportsTheSampleTheSameWayOnEveryRoad) {
  const std::string sample = std::string(QM_SOURCE_DIR) + "/samples/sample.docx";
  const std::string dir = ::testing::TempDir();
  // Holds the stream of the first road, against which the later ones are compared byte for byte.
  std::string first;
  for (const char* via : {"file", "block", "memory"}) {
    const std::string stream = dir + "/sample-" + via + ".stream";
    int status = -1;
    const std::string text = RunHost("import " + sample + " -o " + stream + " --via " + via, &status);
    ASSERT_EQ(status, 0) << via << ": " << text;
    EXPECT_NE(text.find("result 0"), std::string::npos) << text;
    const std::string bytes = ReadFile(stream);
    // Stops on an empty stream, which would otherwise leave first unset and let the next road
    // become the reference.
    ASSERT_FALSE(bytes.empty()) << via;
    if (first.empty()) first = bytes;
    EXPECT_EQ(bytes, first) << "the " << via << " road gives another stream";
  }
  int status = -1;
  // The file road's stream stands for all three, since they were compared above.
  const std::string dump = RunHost("dump " + dir + "/sample-file.stream", &status);
  EXPECT_EQ(status, 0) << dump;
  EXPECT_NE(dump.find("A sample document<U+0001><p>This paragraph has three runs of text.<p>"), std::string::npos) << dump;
  // The inline picture is its character's record; the anchored one moves with its paragraph
  // and stands against the landscape page of its own section.
  EXPECT_NE(dump.find("inline object 1: version 0, kind 32768"), std::string::npos) << dump;
  EXPECT_NE(dump.find("embedded object 1: version 1, kind 32768, wrap 3, anchor 102, position 12420 0"), std::string::npos)
      << dump;
  EXPECT_NE(dump.find("picture: type \"png\", 76 bytes"), std::string::npos) << dump;
  EXPECT_NE(dump.find("section 2: page 15840 x 12240"), std::string::npos) << dump;
  // A header's last paragraph mark is the end of its story, which is not shown.
  EXPECT_NE(dump.find("text: Sample header\n"), std::string::npos) << dump;
}

// A package of one document part with the body given.
void WritePackage(const std::string& path, const std::string& body) {
  test::ZipWriter zip;
  // The content types, the root relationship and the document part form the path a reader follows
  // to the body.
  zip.Add("[Content_Types].xml",
          "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
  zip.Add("_rels/.rels",
          "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
  // The body is inserted unescaped, so it must be well-formed XML, and w is the only prefix
  // declared for it.
  zip.Add("word/document.xml",
          "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
          "<w:body>" + body + "</w:body></w:document>");
  const test::Bytes bytes = zip.Build();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// The option word reaches the import: content controls come out as the host asked, and the
// dump shows what became of them.
TEST(SampleHostTest, ImportsWithTheOptionWordGiven) {
  const std::string dir = ::testing::TempDir();
  const std::string docx = dir + "/controls.docx", stream = dir + "/controls.stream";
  WritePackage(docx,
               "<w:p><w:r><w:t>a</w:t></w:r><w:sdt><w:sdtPr><w:dropDownList><w:listItem w:displayText=\"b\" "
               "w:value=\"1\"/></w:dropDownList></w:sdtPr><w:sdtContent><w:r><w:t>b</w:t></w:r></w:sdtContent>"
               "</w:sdt></w:p>");
  struct Case {
    const char* options;
    bool control, formField;
  };
  // 0x80000 and 524288 are the same number, so hexadecimal and decimal forms must give the same
  // result. The empty case shows that neither outcome appears without an option.
  const Case cases[] = {{"", false, false}, {" --options 0x80000", true, false}, {" --options 524288", true, false},
                        {" --options 0x20000000", false, true}};
  // Each round imports to the same stream path, so the dump must follow its own import before the
  // next round.
  for (const Case& c : cases) {
    int status = -1;
    const std::string text = RunHost("import " + docx + " -o " + stream + c.options, &status);
    ASSERT_EQ(status, 0) << c.options << ": " << text;
    const std::string dump = RunHost("dump " + stream, &status);
    ASSERT_EQ(status, 0) << dump;
    EXPECT_EQ(dump.find(", content control") != std::string::npos, c.control) << c.options << "\n" << dump;
    EXPECT_EQ(dump.find(", form field") != std::string::npos, c.formField) << c.options << "\n" << dump;
  }
  // Covers invalid digits, a prefix without digits, trailing characters, a sign, and 2 to the
  // power of 32 in both notations, one more than a 32-bit word holds.
  for (const char* bad : {"0xZZ", "0x", "12a", "4294967296", "0x100000000", "-1"}) {
    int status = -1;
    RunHost("import " + docx + " --options " + bad + " 2>/dev/null", &status);
    EXPECT_NE(status, 0) << bad;
  }
}

TEST(SampleHostTest, RefusesWhatIsNotAPackage) {
  const std::string notDocx = std::string(QM_SOURCE_DIR) + "/README.md";
  int status = -1;
  const std::string text = RunHost("import " + notDocx, &status);
  // The refusal must show both in the printed result and in the exit status.
  EXPECT_NE(text.find("result 1"), std::string::npos) << text;
  EXPECT_NE(status, 0);
}

}  // namespace
