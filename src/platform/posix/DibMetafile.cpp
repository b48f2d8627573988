// DibMetafile.cpp - a bitmap drawn into a Windows metafile written here record by record;
// the export's bitmap presentations and the import's PNG presentations both come from it.
#include "platform/posix/DibMetafile.h"

#include <limits>
#include <new>

namespace ql::platform::posix {
namespace {

void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

}  // namespace

bool WriteDibMetafile(std::span<const std::uint8_t> dib, std::int32_t width, std::int32_t rows,
                      std::vector<std::uint8_t>& out) noexcept {
  out.clear();
  if (width < 1 || rows < 1 || width > 0x7FFF || rows > 0x7FFF) return false;
  // The bitmap goes into the record whole, padded to a word.
  const std::uint64_t dibWords = (std::uint64_t(dib.size()) + 1) / 2;
  const std::uint64_t stretchWords = 3 + 2 + 1 + 8 + dibWords;
  const std::uint64_t totalWords = 9 + 5 + 5 + 4 + stretchWords + 3;
  if (totalWords > std::numeric_limits<std::uint32_t>::max()) return false;
  const auto w = std::uint32_t(width), h = std::uint32_t(rows);
  try {
    out.reserve(std::size_t(totalWords * 2));
    Put16(out, 1);  // memory metafile
    Put16(out, 9);
    Put16(out, 0x0300);
    Put32(out, std::uint32_t(totalWords));
    Put16(out, 0);  // no objects
    Put32(out, std::uint32_t(stretchWords));
    Put16(out, 0);
    Put32(out, 5), Put16(out, 0x020B), Put16(out, 0), Put16(out, 0);  // SetWindowOrg
    Put32(out, 5), Put16(out, 0x020C), Put16(out, h), Put16(out, w);  // SetWindowExt
    Put32(out, 4), Put16(out, 0x0107), Put16(out, 3);                 // SetStretchBltMode
    Put32(out, std::uint32_t(stretchWords)), Put16(out, 0x0F43);     // StretchDIBits
    Put32(out, 0x00CC0020);                                           // SRCCOPY
    Put16(out, 0);                                                    // DIB_RGB_COLORS
    Put16(out, h), Put16(out, w), Put16(out, 0), Put16(out, 0);       // source
    Put16(out, h), Put16(out, w), Put16(out, 0), Put16(out, 0);       // destination
    out.insert(out.end(), dib.begin(), dib.end());
    if (dib.size() % 2) out.push_back(0);
    Put32(out, 3), Put16(out, 0);  // end of file
  } catch (const std::bad_alloc&) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace ql::platform::posix
