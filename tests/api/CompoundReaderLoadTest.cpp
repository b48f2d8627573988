// CompoundReaderLoadTest.cpp - the compound-file reader's libraries (libgsf, and GLib with it)
// are opened by the first compound file a host hands in, not when the library is loaded: a
// plain import in a fresh host process maps none of them, an OLE-wrapped package still
// imports. The dynamic loader's own trace of the host tells which libraries were opened.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/CompoundFileWriter.h"
#include "support/HostTrace.h"
#include "support/HostilePackages.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  const char* name;
  test::Bytes (*input)();
  bool opensCompoundReader;
};

test::Bytes Plain() { return test::hostile::PlainPackage(20); }
test::Bytes Wrapped() { return test::CompoundFile(test::kPackageClassId, {{"Package", Plain()}}); }

const Case kCases[] = {
    {"PlainPackage", Plain, false},
    {"OleWrappedPackage", Wrapped, true},
};

class CompoundReaderLoad : public ::testing::TestWithParam<Case> {};

TEST_P(CompoundReaderLoad, OpensTheReaderOnlyForACompoundFile) {
  if (!fs::exists(QM_HOST_PATH) || !fs::exists(QM_LIBRARY_PATH)) GTEST_SKIP() << "no sample host or library built";
  const Case& c = GetParam();
  const fs::path dir = fs::temp_directory_path() / ("qm-load-" + std::to_string(::getpid()) + "-" + c.name);
  fs::create_directories(dir);
  const fs::path input = dir / "in.docx", output = dir / "out.stream";
  {
    const test::Bytes bytes = c.input();
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  const std::string trace = test::ImportTraced(input, output);
  const bool imported = fs::exists(output) && fs::file_size(output) > 0;
  fs::remove_all(dir);

  ASSERT_NE(trace.find("file=libc.so"), std::string::npos) << "no loader trace from the host:\n" << trace;
  EXPECT_TRUE(imported) << trace;
  EXPECT_EQ(trace.find("file=libgsf-1.so") != std::string::npos, c.opensCompoundReader) << trace;
  EXPECT_EQ(trace.find("file=libglib-2.0.so") != std::string::npos, c.opensCompoundReader) << trace;
}

INSTANTIATE_TEST_SUITE_P(Imports, CompoundReaderLoad, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
