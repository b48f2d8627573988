// password.cpp - VerifyPassword with a wrong password against a SHA-512 protection text of
// spin count 100000 and no legacy key, so that both hash paths run (the key's text, then the
// password's own bytes), beside the same number of bare digests through the same service.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/Crypto.h"
#include "platform/GlobalMemory.h"
#include "protection/PasswordFunctions.h"

namespace {

constexpr std::int64_t kDigests = 2 * (100000 + 1);

// A protection text for "Example" with field 19, the legacy key, left empty.
std::u16string HashOnlyText() {
  QM_HGLOBAL h = ql::EncryptPasswordText(u"Example");
  std::u16string text(static_cast<const char16_t*>(h));
  ql::platform::GlobalFree(h);
  std::size_t at = 0;
  for (int i = 0; i < 20; ++i) at = text.find(u';', at) + 1;
  return text.substr(0, at) + text.substr(text.find(u';', at));
}

void BM_VerifyWrongPasswordSha512Spin100000(benchmark::State& state) {
  const std::u16string text = HashOnlyText();
  for (auto _ : state) benchmark::DoNotOptimize(ql::VerifyPasswordText(u"Wrong", text.c_str()));
  state.counters["digests"] = benchmark::Counter(static_cast<double>(kDigests) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VerifyWrongPasswordSha512Spin100000)->Unit(benchmark::kMillisecond);

// The yardstick: as many SHA-512 digests of a digest and a round number, with nothing around them.
void BM_BareSha512Digests(benchmark::State& state) {
  ql::platform::DigestProvider provider;
  provider.Acquire(ql::platform::kPROV_RSA_AES);
  std::uint8_t buffer[68] = {};
  for (auto _ : state) {
    for (std::int64_t i = 0; i < kDigests; ++i)
      provider.Digest(ql::platform::kCALG_SHA_512, buffer, sizeof buffer, buffer, 64);
    benchmark::DoNotOptimize(buffer);
  }
  state.counters["digests"] = benchmark::Counter(static_cast<double>(kDigests) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareSha512Digests)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
