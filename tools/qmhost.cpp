// qmhost.cpp - a small command-line host: loads the filter library through its public
// header, as a word processor would, and calls its exports.
//   qmhost [--lib PATH] info
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "qm34_wpx.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace {

using GetFilterInfoFn = void(QM_CALL*)(void*);

struct Library {
#if defined(_WIN32)
  HMODULE handle = nullptr;
  bool Open(const std::string& path) {
    handle = ::LoadLibraryA(path.c_str());
    return handle != nullptr;
  }
  void* Symbol(const char* name) { return reinterpret_cast<void*>(::GetProcAddress(handle, name)); }
  ~Library() {
    if (handle) ::FreeLibrary(handle);
  }
  static std::string Error() { return "LoadLibrary failed with error " + std::to_string(::GetLastError()); }
  static constexpr const char* kName = "qm34_wpx.dll";
#else
  void* handle = nullptr;
  bool Open(const std::string& path) {
    handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle != nullptr;
  }
  void* Symbol(const char* name) { return ::dlsym(handle, name); }
  ~Library() {
    if (handle) ::dlclose(handle);
  }
  static std::string Error() {
    const char* e = ::dlerror();
    return e ? e : "dlopen failed";
  }
  static constexpr const char* kName = "qm34_wpx.so";
#endif
};

std::string DefaultLibraryPath(const char* argv0) {
  std::string dir(argv0);
  const auto slash = dir.find_last_of("/\\");
  dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
  return dir + "/" + Library::kName;
}

std::uint32_t U32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

int Info(Library& lib) {
  auto fn = reinterpret_cast<GetFilterInfoFn>(lib.Symbol("GetFilterInfo"));
  if (!fn) {
    std::fprintf(stderr, "qmhost: the library has no GetFilterInfo\n");
    return 2;
  }
  unsigned char record[64] = {};
  record[0] = sizeof record;
  fn(record);
  std::printf("size            %u\n", U32(record));
  std::printf("format version  %u\n", U32(record + 4));
  std::printf("second version  %u\n", U32(record + 8));
  std::printf("constants       %u %u\n", U32(record + 12), U32(record + 16));
  std::printf("flags           0x%08X\n", U32(record + 20));
  std::printf("constant        %u\n", unsigned(record[24] | record[25] << 8));
  return U32(record) == 56 && U32(record + 4) == QM_HOST_VERSION ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr, "usage: qmhost [--lib PATH] info\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string libPath = DefaultLibraryPath(argv[0]);
  int i = 1;
  if (i + 1 < argc && std::strcmp(argv[i], "--lib") == 0) {
    libPath = argv[i + 1];
    i += 2;
  }
  if (i >= argc) return Usage();
  Library lib;
  if (!lib.Open(libPath)) {
    std::fprintf(stderr, "qmhost: cannot load %s: %s\n", libPath.c_str(), Library::Error().c_str());
    return 2;
  }
  const std::string command = argv[i];
  if (command == "info") return Info(lib);
  return Usage();
}
