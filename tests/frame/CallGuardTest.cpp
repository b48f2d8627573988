// CallGuardTest.cpp - the guard maps every failure to its code and balances COM.
#include "frame/CallGuard.h"

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/Com.h"

namespace {

// The work is run inside the guard, and code is what the guard returns: 0 when nothing is thrown,
// otherwise the number belonging to the exception.
struct GuardCase {
  const char* name;
  std::function<void()> work;
  std::uint16_t code;
};

// The result has 16 bits, so 0x10004 is cut to 4. A bad_array_new_length must be treated as the
// bad_alloc it derives from and not as a general standard exception, which gives 9. For a
// com_error only E_OUTOFMEMORY gives 3; the storage out-of-memory code stays an internal error.
// Objects that are no standard exceptions, such as an int or a string, must not escape either.
const GuardCase kGuardCases[] = {
    {"NothingThrown", [] {}, 0},
    {"FilterErrorKeepsItsCode", [] { ql::ThrowBadVersion(); }, 10},
    {"BadInput", [] { ql::ThrowBadInput(); }, 1},
    {"WriteError", [] { ql::ThrowWriteError(); }, 5},
    {"CodeAbove16BitsIsCut", [] { ql::ThrowError(0x10004); }, 4},
    {"BadAlloc", [] { throw std::bad_alloc(); }, 3},
    {"DerivedFromBadAlloc", [] { throw std::bad_array_new_length(); }, 3},
    {"ComOutOfMemory", [] { throw ql::com_error(ql::platform::kE_OUTOFMEMORY); }, 3},
    {"ComFailure", [] { throw ql::com_error(ql::platform::kE_FAIL); }, 9},
    {"StorageOutOfMemoryAsComErrorIsInternal", [] { throw ql::com_error(ql::platform::kSTG_E_INSUFFICIENTMEMORY); }, 9},
    {"ProcessorFault", [] { throw ql::structured_exception(0xC0000005, 0x1234); }, 9},
    {"StandardException", [] { throw std::out_of_range("x"); }, 9},
    {"ParserIntNine", [] { throw 9; }, 9},
    {"AnythingElse", [] { throw std::string("x"); }, 9},
};

class GuardCodeTest : public ::testing::TestWithParam<GuardCase> {};

TEST_P(GuardCodeTest, MapsTheExceptionToItsCode) { EXPECT_EQ(ql::RunGuarded(GetParam().work), GetParam().code); }

INSTANTIATE_TEST_SUITE_P(Rows, GuardCodeTest, ::testing::ValuesIn(kGuardCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(GuardTest, WorkObjectDiesBeforeComIsUninitialised) {
  // The scripted result is a success, so the guard owes exactly one CoUninitialize call.
  ql::platform::ScriptCoInitialize(ql::platform::kS_OK);
  const auto uninitsBefore = ql::platform::CoUninitializeCalls();
  std::uint32_t uninitsAtDestruction = ~0u;
  struct Work {
    std::uint32_t& seen;
    // Storing the call count at destruction records the order of events: a value equal to the
    // starting count means that COM was still initialised when the object died.
    ~Work() { seen = ql::platform::CoUninitializeCalls(); }
  };
  const auto code = ql::RunGuarded([&] {
    // The temporary Work writes the count too when it dies at the end of this statement. The heap
    // object dies later, while the exception unwinds the lambda, and its value is the one that is
    // checked.
    auto work = std::make_unique<Work>(Work{uninitsAtDestruction});
    ql::ThrowReadError();
  });
  EXPECT_EQ(code, 4);
  EXPECT_EQ(uninitsAtDestruction, uninitsBefore);
  EXPECT_EQ(ql::platform::CoUninitializeCalls(), uninitsBefore + 1);
}

struct ComCase {
  const char* name;
  ql::platform::HResult init;
  std::uint32_t uninits;
};

// S_FALSE means that COM was already initialised on the thread, but it is a success and needs its
// own CoUninitialize. After a failure such as RPC_E_CHANGED_MODE there is nothing to balance, and
// an extra call would undo somebody else's initialisation.
constexpr ComCase kComCases[] = {
    {"Initialised", ql::platform::kS_OK, 1},
    {"AlreadyInitialisedStillBalanced", ql::platform::kS_FALSE, 1},
    {"ChangedModeNotBalanced", ql::platform::kRPC_E_CHANGED_MODE, 0},
    {"OtherFailureNotBalanced", ql::platform::kE_OUTOFMEMORY, 0},
};

class GuardComTest : public ::testing::TestWithParam<ComCase> {};

TEST_P(GuardComTest, UninitialisesOnlyAfterASuccessfulInitialise) {
  const ComCase& c = GetParam();
  // Both ways out of the guard are covered, a normal return and an exception, since the balance
  // must be the same for each.
  for (bool fail : {false, true}) {
    ql::platform::ScriptCoInitialize(c.init);
    const auto inits = ql::platform::CoInitializeCalls();
    // The counters keep running from test to test, so only differences from these starting values
    // are compared.
    const auto uninits = ql::platform::CoUninitializeCalls();
    bool ran = false;
    ql::RunGuarded([&] {
      ran = true;
      if (fail) ql::ThrowBadData();
    });
    EXPECT_TRUE(ran) << "a failed initialisation must not stop the work";
    EXPECT_EQ(ql::platform::CoInitializeCalls(), inits + 1);
    EXPECT_EQ(ql::platform::CoUninitializeCalls(), uninits + c.uninits);
  }
  // Puts the scripted result back to success, so that a failing row does not affect tests that run
  // later.
  ql::platform::ScriptCoInitialize(ql::platform::kS_OK);
}

INSTANTIATE_TEST_SUITE_P(Rows, GuardComTest, ::testing::ValuesIn(kComCases),
                         [](const auto& i) { return std::string(i.param.name); });

// defaultCode is what the caller wants for an HRESULT that has no code of its own; code is what
// must actually be thrown.
struct HResultCase {
  const char* name;
  ql::platform::HResult hr;
  std::uint32_t defaultCode, code;
};

// Both out-of-memory values give 3 and an existing file gives 1, whatever the default is. The
// defaults of those rows differ from the expected code, so falling back to the default would be
// noticed.
constexpr HResultCase kHResultCases[] = {
    {"FileExistsIsBadInput", ql::platform::kSTG_E_FILEALREADYEXISTS, 5, 1},
    {"AccessDeniedTakesDefault", ql::platform::kE_ACCESSDENIED, 5, 5},
    {"OutOfMemory", ql::platform::kE_OUTOFMEMORY, 9, 3},
    {"StorageOutOfMemory", ql::platform::kSTG_E_INSUFFICIENTMEMORY, 5, 3},
    {"FailTakesDefault", ql::platform::kE_FAIL, 9, 9},
    {"ReadDefault", ql::platform::kE_INVALIDARG, 4, 4},
};

class ThrowHResultTest : public ::testing::TestWithParam<HResultCase> {};

TEST_P(ThrowHResultTest, GivesItsCode) {
  const HResultCase& c = GetParam();
  try {
    ql::ThrowHResult(c.hr, c.defaultCode);
    // Reaching this line is a failure, because callers depend on ThrowHResult not returning.
    FAIL() << "ThrowHResult returned";
  } catch (const ql::exception& e) {
    EXPECT_EQ(e.Code(), c.code);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ThrowHResultTest, ::testing::ValuesIn(kHResultCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ErrorsTest, FilterExceptionCopiesItsCode) {
  const ql::exception original(7);
  const ql::exception copy = original;
  EXPECT_EQ(copy.Code(), 7u);
  const ql::structured_exception fault(0xC00000FD, 0);
  // The exception keeps all 32 bits of the fault code. Only the guard reduces such a fault to a
  // small number.
  EXPECT_EQ(fault.Code(), 0xC00000FDu);
  EXPECT_EQ(fault.Address(), 0u);
}

}  // namespace
