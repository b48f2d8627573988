// HostTrace.h - an import by the sample host in a fresh process, under the dynamic loader's
// trace of every library it opens, for the tests of what the library maps and when.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace test {

// The host's output with the loader's trace (LD_DEBUG=files). `options` go after the input,
// such as "--fonts". Only in test programs that define the host's and library's paths.
inline std::string ImportTraced(const std::filesystem::path& input, const std::filesystem::path& output,
                                const std::string& options = {}) {
  const std::string command = "LD_DEBUG=files \"" + std::string(QM_HOST_PATH) + "\" --lib \"" + QM_LIBRARY_PATH +
                              "\" import \"" + input.string() + "\" -o \"" + output.string() + "\" " + options + " 2>&1";
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    ::pclose(pipe);
  }
  return text;
}

}  // namespace test
