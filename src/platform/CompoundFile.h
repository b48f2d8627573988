// CompoundFile.h - one stream of an OLE compound file held in global memory.
// On Windows through COM structured storage, elsewhere through libgsf; both give the
// same answers, and every failure is the same single code.
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace ql::platform {

// A class identifier in the byte order a compound file stores it (GUID layout).
struct ClassId {
  std::uint8_t bytes[16];
};

// Where the stream's bytes go: a buffer of exactly `size` bytes, or null to refuse.
class StreamSink {
public:
  virtual std::uint8_t* Allocate(std::uint64_t size) noexcept = 0;

protected:
  ~StreamSink() = default;
};

constexpr std::uint32_t kCompoundOk = 0;
constexpr std::uint32_t kCompoundFailed = 1;

// Opens the compound file in the unlocked block `file`, checks that its root storage has
// the class `rootClass`, finds the root's stream `name` (compared without regard to case)
// and reads it whole into the buffer that `sink` gives for its size. A stream larger than
// the file is refused before anything is allocated. With `takeFile` the block is freed
// when this returns, whatever the outcome. kCompoundOk, or kCompoundFailed for anything
// that goes wrong.
std::uint32_t ReadCompoundStream(QM_HGLOBAL file, bool takeFile, const ClassId& rootClass, const char16_t* name,
                                 StreamSink& sink) noexcept;

}  // namespace ql::platform
