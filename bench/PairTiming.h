// PairTiming.h - what the benchmarks that alternate ours and a yardstick in pairs share: the
// median of the pairs, the wall clock and the thread's processor time, and the allocation
// hooks that send pugixml's memory through the counted operator new of GeneratedDocument.h.
#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
#include <new>
#include <vector>

namespace bench {

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

inline double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The thread's processor time, user and system (page faults included): on a machine that
// other work keeps busy it moves less than the wall clock with time spent waiting.
inline double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// pugixml's memory goes through the counted operator new, so both sides' peaks are comparable.
inline void* CountedAlloc(std::size_t n) {
  try {
    return ::operator new(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
inline void CountedFree(void* p) { ::operator delete(p); }

}  // namespace bench
