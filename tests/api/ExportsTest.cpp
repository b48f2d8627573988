// ExportsTest.cpp - the shared library as a host sees it: loaded at run time, called
// through its exported names only.
#include "qm34_wpx.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>

#include <gtest/gtest.h>

namespace {

class Library : public ::testing::Test {
protected:
  static void SetUpTestSuite() { s_handle = ::dlopen(QM_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL); }
  static void TearDownTestSuite() {
    if (s_handle) ::dlclose(s_handle);
  }
  void SetUp() override { ASSERT_NE(s_handle, nullptr) << ::dlerror(); }
  template <class F>
  static F* Get(const char* name) {
    return reinterpret_cast<F*>(::dlsym(s_handle, name));
  }
  static void* s_handle;
};
void* Library::s_handle = nullptr;

TEST_F(Library, ExportsFilterInformation) {
  auto* info = Get<decltype(GetFilterInfo)>("GetFilterInfo");
  ASSERT_NE(info, nullptr);
  std::array<std::uint8_t, 60> record{};
  record[0] = 60;
  info(record.data());
  std::uint32_t size, version;
  std::memcpy(&size, &record[0], 4);
  std::memcpy(&version, &record[4], 4);
  EXPECT_EQ(size, 56u);
  EXPECT_EQ(version, 1800u);
  info(nullptr);
}

TEST_F(Library, PasswordFunctionsAnswerWithoutThrowing) {
  auto* verify = Get<decltype(VerifyPassword)>("VerifyPassword");
  auto* encrypt = Get<decltype(EncryptPassword)>("EncryptPassword");
  ASSERT_NE(verify, nullptr);
  ASSERT_NE(encrypt, nullptr);
  EXPECT_EQ(verify(u"a", u"b"), 0);
  EXPECT_EQ(encrypt(u"a"), nullptr);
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
  EXPECT_EQ(unlock(h), 0);
  EXPECT_EQ(release(h), nullptr);
  EXPECT_EQ(release(h), h);
}

TEST(SampleHostTest, PrintsTheFilterInformation) {
  const std::string command = std::string(QM_HOST_PATH) + " --lib " + QM_LIBRARY_PATH + " info";
  FILE* out = ::popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char buf[256];
  while (std::fgets(buf, sizeof buf, out)) text += buf;
  EXPECT_EQ(::pclose(out), 0);
  EXPECT_NE(text.find("format version  1800"), std::string::npos) << text;
}

}  // namespace
