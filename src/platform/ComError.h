// ComError.h - a failed COM call as an exception: carries its HRESULT to the call guard.
#pragma once

#include <exception>

#include "platform/Types.h"

namespace ql {

class com_error : public std::exception {
public:
  explicit com_error(platform::HResult hr) noexcept : m_hr(hr) {}
  platform::HResult Error() const noexcept { return m_hr; }

private:
  platform::HResult m_hr;
};

}  // namespace ql
