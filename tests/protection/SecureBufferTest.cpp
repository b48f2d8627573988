// SecureBufferTest.cpp - every block a secure buffer gives back is zero, through growth,
// clearing and release, and through the password calls that hold secrets in them.
#include "protection/SecureBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/GlobalMemory.h"
#include "protection/PasswordFunctions.h"
#include "protection/ProtectionTestSupport.h"

namespace ql {
namespace {

// A counting allocator is put between the secure buffers and malloc, and it inspects each block at
// the moment it is given back. The fixture zeroes the shared census and installs the allocator
// before a test, then restores the previous one. Tests therefore have to let their buffers go
// before they compare the counts.
struct Census {
  std::size_t allocated = 0, released = 0, releasedDirty = 0;
};
Census g_census;

void* CountingAllocate(std::size_t bytes) {
  ++g_census.allocated;
  return std::malloc(bytes);
}
// Checks the whole block, by the size the buffer passes in, before free makes reading it invalid.
// A block counts as dirty once, however many bytes are left in it.
void CheckingRelease(void* block, std::size_t bytes) {
  ++g_census.released;
  const auto* p = static_cast<const std::uint8_t*>(block);
  for (std::size_t i = 0; i < bytes; ++i)
    if (p[i]) {
      ++g_census.releasedDirty;
      break;
    }
  std::free(block);
}
constexpr SecureAllocator kChecking{CountingAllocate, CheckingRelease};

class SecureBufferTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_census = {};
    m_previous = SetSecureAllocator(&kChecking);
  }
  // Runs after the test body's locals are destroyed, so their blocks still go back through the
  // checking allocator.
  void TearDown() override { SetSecureAllocator(m_previous); }
  const SecureAllocator* m_previous = nullptr;
};

// The inner scope destroys the buffers before the counts are read; otherwise live blocks would
// make released fall short of allocated.
TEST_F(SecureBufferTest, EveryReleasedBlockIsZero) {
  {
    SecureText text;
    for (int i = 0; i < 200; ++i) text.Append(u'x');  // grows through several blocks
    SecureText copy = text;
    copy.Resize(3);
    text.clear();
    text.Append(std::u16string_view(u"again"));
    SecureBytes bytes(reinterpret_cast<const std::uint8_t*>("secret"), 6);
    bytes = SecureBytes(reinterpret_cast<const std::uint8_t*>("other"), 5);
  }
  EXPECT_GT(g_census.allocated, 3u);
  EXPECT_EQ(g_census.released, g_census.allocated);
  EXPECT_EQ(g_census.releasedDirty, 0u);
}

TEST_F(SecureBufferTest, EvenATwoCharacterTextIsOnTheHeap) {
  // The text is still alive here, so its block shows up in the allocated count alone.
  SecureText text(std::u16string_view(u"ab"));
  EXPECT_EQ(g_census.allocated, 1u);
}

TEST_F(SecureBufferTest, ThePasswordCallsLeaveNoSecretInReleasedBlocks) {
  QM_HGLOBAL h = EncryptPasswordText(u"Example");
  ASSERT_NE(h, nullptr);
  // The text is copied out since the handle is freed on the next line and the calls below still
  // need it.
  const std::u16string text(static_cast<const char16_t*>(h));
  platform::GlobalFree(h);
  EXPECT_EQ(VerifyPasswordText(u"Example", text.c_str()), 1);
  EXPECT_EQ(VerifyPasswordText(u"Wrong", text.c_str()), 0);
  DocumentProtection record;
  std::uint32_t flags = 0x400;
  ReadProtectionOption(text.c_str(), &flags, &record);
  record.Clear();
  // Guards against an empty pass: with no releases at all, the dirty count would be zero as well.
  EXPECT_GT(g_census.released, 10u);
  EXPECT_EQ(g_census.releasedDirty, 0u);
}

}  // namespace
}  // namespace ql
