// FontLibraryLoadTest.cpp - fontconfig and FreeType (and libpng, which FreeType and the
// embedded objects' pictures use) are opened by the first font the import asks about, not
// when the library is loaded: a plain import in a fresh host process maps none of them, an
// import the host lets ask about its fonts opens them and still imports. (The answers of a
// lookup through the opened libraries are the font service's own tests.)
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/HostTrace.h"
#include "support/HostilePackages.h"

namespace {

namespace fs = std::filesystem;

// A run in a face a system may well have, so that the import asks about an installed font.
test::hostile::Bytes NamedFacePackage() {
  return test::hostile::Package("<w:p><w:r><w:rPr><w:rFonts w:ascii=\"DejaVu Sans\" w:hAnsi=\"DejaVu Sans\"/></w:rPr>"
                                "<w:t>Text in a named face.</w:t></w:r></w:p>");
}

std::string Contents(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct HostRun {
  std::string trace, stream;
};

class FontLibraryLoad : public ::testing::Test {
protected:
  void SetUp() override {
    if (!fs::exists(QM_HOST_PATH) || !fs::exists(QM_LIBRARY_PATH)) GTEST_SKIP() << "no sample host or library built";
    m_dir = fs::temp_directory_path() / ("qm-fontload-" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
    const test::hostile::Bytes bytes = NamedFacePackage();
    std::ofstream(m_dir / "in.docx", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void TearDown() override {
    if (!m_dir.empty()) fs::remove_all(m_dir);
  }

  HostRun Import(const std::string& options) {
    const fs::path output = m_dir / "out.stream";
    fs::remove(output);
    HostRun run;
    run.trace = test::ImportTraced(m_dir / "in.docx", output, options);
    if (fs::exists(output)) run.stream = Contents(output);
    return run;
  }

  fs::path m_dir;
};

bool Opened(const HostRun& run, const char* soname) { return run.trace.find(std::string("file=") + soname) != std::string::npos; }

TEST_F(FontLibraryLoad, APlainImportOpensNoFontLibrary) {
  const HostRun run = Import("");
  ASSERT_TRUE(Opened(run, "libc.so")) << "no loader trace from the host:\n" << run.trace;
  EXPECT_FALSE(run.stream.empty()) << run.trace;
  for (const char* soname : {"libfontconfig.so", "libfreetype.so", "libpng16.so", "libexpat.so", "libbrotlidec.so"})
    EXPECT_FALSE(Opened(run, soname)) << soname << "\n" << run.trace;
}

TEST_F(FontLibraryLoad, AnImportThatAsksAboutFontsOpensThem) {
  const HostRun asked = Import("--fonts");
  ASSERT_FALSE(asked.stream.empty()) << asked.trace;
  EXPECT_TRUE(Opened(asked, "libfontconfig.so")) << asked.trace;
  EXPECT_TRUE(Opened(asked, "libfreetype.so")) << asked.trace;
  EXPECT_FALSE(Opened(asked, "libgsf-1.so")) << asked.trace;
}

}  // namespace
