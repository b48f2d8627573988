// CodeOf.h - the result code a piece of work ends with, as the call guard would report it.
#pragma once

#include <cstdint>

#include "frame/CallGuard.h"

namespace test {

template <class Work>
std::uint32_t CodeOf(Work&& work) {
  return ql::RunGuarded(work);
}

}  // namespace test
