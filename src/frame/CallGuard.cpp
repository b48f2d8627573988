// CallGuard.cpp - the exception-to-code table of the call guard.
#include "frame/CallGuard.h"

namespace ql {

std::uint32_t CodeOfCurrentException() noexcept {
  try {
    throw;
  } catch (const exception& e) {
    return e.Code();
  } catch (const structured_exception&) {
    return kInternalError;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  } catch (const com_error& e) {
    return e.Error() == platform::kE_OUTOFMEMORY ? kOutOfMemory : kInternalError;
  } catch (...) {
    return kInternalError;
  }
}

}  // namespace ql
