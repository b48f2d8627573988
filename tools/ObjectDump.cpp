// ObjectDump.cpp - host object records printed field by field. Every length is checked
// against the bytes that hold it: a record that does not fit is reported, not read.
#include "ObjectDump.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "platform/CompoundFile.h"
#include "platform/GlobalMemory.h"

namespace qmhost {
namespace {

using ql::BlockSection;
namespace le = ql::le;
namespace rec = ql::objrec;

// Prints object records as indented text for three layouts: inline records with a parallel table
// of extensions, embedded records with their own names, and anchored records whose anchor data
// lies behind the body. Each walker reads a fixed header, checks the declared lengths against the
// bytes left, prints the fields and passes the body to one shared picture printer. That printer
// branches on the kind, and for OLE items goes on to the presentation stream inside the storage.
// Picture data appears as a size and a CRC-32, so dumps can be compared without the bytes.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      // Eight shift steps of the reflected CRC-32 polynomial, one for each bit of the index; the
      // table is built once, on the first call.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  // The final inversion matches the inverted start value: the ASCII digits 123456789 give
  // 0xCBF43926 and an empty span gives 0.
  return c ^ 0xFFFFFFFFu;
}

std::string Printable(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    // The quote is escaped as well, because callers print the result between quotes; a line feed
    // becomes <U+000A>, which keeps a dump on its line.
    if (c >= 0x20 && c < 0x7F && c != '"') {
      out += static_cast<char>(c);
    } else {
      // The longest form, such as <U+FFFF>, takes 8 characters and a terminator.
      char buf[12];
      std::snprintf(buf, sizeof buf, "<U+%04X>", unsigned(c));
      out += buf;
    }
  }
  return out;
}

std::string BlockString(const ql::TextBlockView& strings, std::uint16_t id) {
  std::u16string text;
  strings.GetString(id, &text);
  return Printable(text);
}

// The stream's bytes in a vector the sink sizes.
class VectorSink final : public ql::platform::StreamSink {
public:
  std::uint8_t* Allocate(std::uint64_t size) noexcept override {
    // Refuses more than 256 MiB, so a forged stream size cannot demand a huge buffer.
    if (size > 0x10000000) return nullptr;
    // The method is noexcept, so an allocation failure has to become a null pointer here or it
    // would end the program.
    try {
      bytes.resize(static_cast<std::size_t>(size));
    } catch (...) {
      return nullptr;
    }
    return bytes.data();
  }
  std::vector<std::uint8_t> bytes;
};

// The root storage's class id, read from the compound file's header and first directory
// entry; false when they do not lie inside the storage.
bool RootClass(std::span<const std::uint8_t> storage, ql::platform::ClassId& out) {
  if (storage.size() < 512) return false;
  // The sector size is stored as a power of two; 9 to 12 allow 512 to 4096 bytes and keep the
  // shift below in range.
  const unsigned shift = le::U16(storage, 0x1E);
  if (shift < 9 || shift > 12) return false;
  // Sector numbers start behind the header, hence the added one: sector 1 with shift 9 lies at 2
  // << 9 = 1024. The 64-bit type keeps a large sector number from wrapping.
  const std::uint64_t at = (std::uint64_t(le::U32(storage, 0x30)) + 1) << shift;
  // The class id takes 16 bytes at 0x50 of the entry, so 0x60 bytes must be there.
  if (at > storage.size() || storage.size() - at < 0x60) return false;
  std::memcpy(out.bytes, storage.data() + at + 0x50, 16);
  return true;
}

// The storage's content presentation stream, field by field, through the platform's
// compound-file reader: what both platforms must agree on.
void DumpPresentation(std::span<const std::uint8_t> storage, std::FILE* out) {
  ql::platform::ClassId root{};
  // The reader below is given the root's class id, so without one no block is allocated and the
  // dump reports no presentation.
  QM_HGLOBAL block = RootClass(storage, root) ? ql::platform::GlobalAlloc(ql::platform::kGMEM_MOVEABLE, storage.size())
                                              : nullptr;
  VectorSink sink;
  bool read = false;
  if (block) {
    if (void* at = ql::platform::GlobalLock(block)) {
      std::memcpy(at, storage.data(), storage.size());
      ql::platform::GlobalUnlock(block);
      read = ql::platform::ReadCompoundStream(block, true, root, u"\002OlePres000", sink) == ql::platform::kCompoundOk;
    } else {
      // This is the one path that frees the block here; after ReadCompoundStream the function does
      // not touch it again.
      ql::platform::GlobalFree(block);
    }
  }
  const auto& p = sink.bytes;
  // The size test comes first so that the subtraction cannot wrap; the length at 36 must fit in
  // what follows the 40-byte header.
  if (!read || p.size() < 40 || le::U32(p, 36) > p.size() - 40) {
    std::fprintf(out, "    presentation: none\n");
    return;
  }
  const std::span<const std::uint8_t> metafile(p.data() + 40, le::U32(p, 36));
  // The index is printed as signed, so 0xFFFFFFFF shows as -1.
  std::fprintf(out, "    presentation: format %u, aspect %u, index %d, extents %u x %u, metafile %zu bytes crc %08X\n",
               le::U32(p, 4), le::U32(p, 12), int(std::int32_t(le::U32(p, 16))), le::U32(p, 28), le::U32(p, 32),
               metafile.size(), Crc32(metafile));
}

// These kinds keep a block of control data in front of the picture part, which DumpPicture has to
// step over.
bool IsControl(std::uint32_t kind) { return kind == rec::kKindChart || kind == rec::kKindBarcode || kind == rec::kKindDrawing; }

// The picture part of a record body: letters, data length and CRC-32, or the linked path.
void DumpPicture(std::span<const std::uint8_t> body, std::uint32_t kind, std::FILE* out) {
  std::size_t at = 0;
  // An OLE body is an item archive with no picture part to print, so this branch always returns.
  // The number and presentation are printed only if the storage and its length fit.
  if (kind == rec::kKindOle) {
    std::fprintf(out, "    ole item archive, %zu bytes\n", body.size());
    if (body.size() < rec::kOleStorage) return;
    const std::uint64_t storage = le::U32(body, rec::kOleStorageLength);
    if (storage > body.size() - rec::kOleStorage) return;
    std::fprintf(out, "    ole item %u\n", le::U32(body, rec::kOleItemNumber));
    DumpPresentation(body.subspan(rec::kOleStorage, static_cast<std::size_t>(storage)), out);
    return;
  }
  if (kind != rec::kKindPicture && kind != rec::kKindSignatureLine && !IsControl(kind)) return;
  if (IsControl(kind)) {
    if (body.size() < rec::kControlHeaderSize) return;
    const std::uint64_t data = le::U32(body, rec::kControlDataLength);
    std::fprintf(out, "    control data: %llu bytes\n", static_cast<unsigned long long>(data));
    // Compared with the bytes behind the control header, so the offset computed next stays within
    // the body and subspan is valid.
    if (data > body.size() - rec::kControlHeaderSize) return;
    at = rec::kControlHeaderSize + static_cast<std::size_t>(data);
  }
  const auto part = body.subspan(at);
  // Two bytes stand between the path and the data, so even a picture without either needs the
  // header and 2. An empty part prints nothing, as an object may come without a picture.
  if (part.size() < rec::kPictureHeaderSize + 2) {
    if (!part.empty()) std::fprintf(out, "    picture part: %zu bytes, too short\n", part.size());
    return;
  }
  const std::uint64_t length = le::U32(part, rec::kPictureLength);
  const std::size_t pathBytes = le::U16(part, rec::kPicturePathLength);
  char letters[4] = {};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::uint8_t c = part[rec::kPictureTypeLetters + i];
    // A zero byte ends the printed letters, while other unprintable bytes show as a question mark;
    // the fourth element stays zero as the terminator.
    letters[i] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : (c ? '?' : 0);
  }
  // The length counts from the start of the header and includes the path and the two bytes.
  // Testing both ends here keeps the subtraction for the data size from wrapping.
  if (length > part.size() || length < rec::kPictureHeaderSize + pathBytes + 2) {
    std::fprintf(out, "    picture part: length %llu does not fit %zu bytes\n", static_cast<unsigned long long>(length),
                 part.size());
    return;
  }
  const auto data = part.subspan(rec::kPictureHeaderSize + pathBytes + 2, static_cast<std::size_t>(length) - rec::kPictureHeaderSize - pathBytes - 2);
  // A path means a linked picture: the path is printed and any data behind it is left out.
  if (pathBytes != 0) {
    std::string path(reinterpret_cast<const char*>(part.data() + rec::kPictureHeaderSize), pathBytes);
    for (char& c : path)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    std::fprintf(out, "    picture: linked \"%s\"\n", path.c_str());
    return;
  }
  std::fprintf(out, "    picture: type \"%s\", %zu bytes, crc32 0x%08X", letters, data.size(), Crc32(data));
  // A placeable header the writer put in front of a metafile is not the picture's own.
  if (data.size() >= 22 && le::U32(data, 0) == 0x9AC6CDD7u)
    std::fprintf(out, ", behind a placeable header %zu bytes, crc32 0x%08X", data.size() - 22, Crc32(data.subspan(22)));
  // The line ends only here because the placeable-header clause before it is optional.
  std::fprintf(out, "\n");
}

}  // namespace

void DumpBlockObjects(const ql::TextBlockView& v, const ql::TextBlockView& strings, std::FILE* out) {
  const auto objects = v.Records(BlockSection::kObjects);
  const auto ext = v.Records(BlockSection::kObjectExt);
  std::size_t at = 0;
  // Each turn moves on by at least a header, so the loop ends even when bodies are empty; fewer
  // bytes than a header at the end are ignored.
  for (std::size_t i = 0; at + rec::kV0HeaderSize <= objects.size(); ++i) {
    const auto r = objects.subspan(at);
    const std::uint64_t body = le::U32(r, rec::kV0BodyLength);
    // Without a usable length the next record cannot be found, so this list stops; the embedded
    // objects below are still printed.
    if (body > r.size() - rec::kV0HeaderSize) {
      std::fprintf(out, "  inline object %zu: body of %llu bytes does not fit\n", i + 1, static_cast<unsigned long long>(body));
      break;
    }
    const std::uint32_t kind = le::U32(r, rec::kV0Kind);
    std::fprintf(out, "  inline object %zu: version 0, kind %u, flags 0x%04X, scale %u %u, body %llu bytes", i + 1, kind,
                 le::U16(r, rec::kV0Flags), le::U16(r, rec::kV0ScaleX), le::U16(r, rec::kV0ScaleY),
                 static_cast<unsigned long long>(body));
    // Extension records pair with objects by position: object 3 needs three whole records. When
    // the table is shorter, the clause is left out and the object is still printed.
    if ((i + 1) * ql::blk::kObjectExtSize <= ext.size()) {
      const auto e = ext.subspan(i * ql::blk::kObjectExtSize, ql::blk::kObjectExtSize);
      std::fprintf(out, ", size %u x %u, name \"%s\", description \"%s\", title \"%s\", without picture %u",
                   le::U32(e, ql::blk::kObjectExtValue1), le::U32(e, ql::blk::kObjectExtValue2),
                   BlockString(strings, le::U16(e, ql::blk::kObjectExtName)).c_str(),
                   BlockString(strings, le::U16(e, ql::blk::kObjectExtDescription)).c_str(),
                   BlockString(strings, le::U16(e, ql::blk::kObjectExtTitle)).c_str(), le::U16(e, ql::blk::kObjectExtSignature) & 1);
    }
    std::fprintf(out, "\n");
    DumpPicture(r.subspan(rec::kV0HeaderSize, static_cast<std::size_t>(body)), kind, out);
    at += rec::kV0HeaderSize + static_cast<std::size_t>(body);
  }
  const auto embedded = v.Records(BlockSection::kV1Objects);
  // The embedded objects form a separate section, so the offset starts again.
  at = 0;
  for (std::size_t i = 0; at + rec::kV1HeaderSize <= embedded.size(); ++i) {
    const auto r = embedded.subspan(at);
    const std::uint64_t body = le::U32(r, rec::kV1BodyLength);
    if (body > r.size() - rec::kV1HeaderSize) {
      std::fprintf(out, "  embedded object %zu: body of %llu bytes does not fit\n", i + 1, static_cast<unsigned long long>(body));
      break;
    }
    // The kind takes 16 bits in this layout and 32 in the inline one; it is widened for
    // DumpPicture.
    const std::uint32_t kind = le::U16(r, rec::kV1Kind);
    std::fprintf(out,
                 "  embedded object %zu: version 1, kind %u, wrap %u, anchor %u, position %d %d, natural %u x %u, "
                 "scale %u %u, alignment 0x%04X, wrap distances %u %u %u %u, z-order %d, transparency %u, name \"%s\", "
                 "title \"%s\", description \"%s\", body %llu bytes\n",
                 i + 1, kind, le::U16(r, rec::kV1Wrap), le::U16(r, rec::kV1AnchorPos), int(std::int32_t(le::U32(r, rec::kV1X))),
                 int(std::int32_t(le::U32(r, rec::kV1Y))), le::U32(r, rec::kV1Width), le::U32(r, rec::kV1Height),
                 le::U16(r, rec::kV1ScaleX), le::U16(r, rec::kV1ScaleY), le::U16(r, rec::kV1Alignment),
                 le::U16(r, rec::kV1WrapDistance), le::U16(r, rec::kV1WrapDistance + 2), le::U16(r, rec::kV1WrapDistance + 4),
                 le::U16(r, rec::kV1WrapDistance + 6), int(std::int32_t(le::U32(r, rec::kV1ZOrder))),
                 le::U16(r, rec::kV1Transparency), BlockString(strings, le::U16(r, rec::kV1Name)).c_str(),
                 BlockString(strings, le::U16(r, rec::kV1Title)).c_str(),
                 BlockString(strings, le::U16(r, rec::kV1Description)).c_str(), static_cast<unsigned long long>(body));
    DumpPicture(r.subspan(rec::kV1HeaderSize, static_cast<std::size_t>(body)), kind, out);
    at += rec::kV1HeaderSize + static_cast<std::size_t>(body);
  }
}

void DumpAnchoredRecord(std::span<const std::uint8_t> r, const char* label, std::FILE* out) {
  if (r.size() < rec::kV2HeaderSize) {
    std::fprintf(out, "%s: %zu bytes, too short\n", label, r.size());
    return;
  }
  const std::uint64_t anchor = le::U32(r, rec::kV2AnchorBlockLength), rest = le::U32(r, rec::kV2RestLength);
  const std::uint32_t kind = le::U16(r, rec::kV2Kind);
  // Printed before the lengths are checked, as these fields lie in the header already known to be
  // there. Here x is a signed 16-bit value and y a signed 32-bit one.
  std::fprintf(out,
               "%s: version 2, kind %u, wrap %u, position %d %d, scale %u %u, alignment 0x%04X, wrap distances %u %u %u %u",
               label, kind, le::U16(r, rec::kV2Wrap), int(std::int16_t(le::U16(r, rec::kV2X))),
               int(std::int32_t(le::U32(r, rec::kV2Y))), le::U16(r, rec::kV2ScaleX), le::U16(r, rec::kV2ScaleY),
               le::U16(r, rec::kV2Alignment), le::U16(r, rec::kV2WrapDistance), le::U16(r, rec::kV2WrapDistance + 2),
               le::U16(r, rec::kV2WrapDistance + 4), le::U16(r, rec::kV2WrapDistance + 6));
  // The rest length covers body and anchor block together, so it cannot be the smaller. An anchor
  // length of 0 means no block; otherwise the block must hold its fixed head, which is read
  // without further checks.
  if (rest < anchor || rec::kV2HeaderSize + rest > r.size() || (anchor != 0 && anchor < rec::kAnchorBlockHead)) {
    std::fprintf(out, ", lengths %llu %llu do not fit %zu bytes\n", static_cast<unsigned long long>(anchor),
                 static_cast<unsigned long long>(rest), r.size());
    return;
  }
  // The body comes first and the anchor block last: a rest of 300 with an anchor of 100 gives 200
  // body bytes, and the block starts 200 bytes behind the header.
  const auto body = r.subspan(rec::kV2HeaderSize, static_cast<std::size_t>(rest - anchor));
  if (anchor != 0) {
    const auto a = r.subspan(static_cast<std::size_t>(rec::kV2HeaderSize + rest - anchor), static_cast<std::size_t>(anchor));
    std::fprintf(out, ", anchor %u, codes 0x%04X 0x%04X, z-order %d, transparency %u, natural %u x %u, without picture %u",
                 le::U32(a, rec::kAnchorCharPos), le::U16(a, rec::kAnchorPosCodeH), le::U16(a, rec::kAnchorPosCodeV),
                 int(std::int32_t(le::U32(a, rec::kAnchorZOrder))), le::U16(a, rec::kAnchorTransparency),
                 le::U32(a, rec::kAnchorWidth), le::U32(a, rec::kAnchorHeight), le::U16(a, rec::kAnchorSignature));
    // Name, title and description follow the head, each with its terminator.
    const std::uint64_t units[] = {le::U32(a, rec::kAnchorNameLength), le::U16(a, rec::kAnchorTitleLength),
                                   le::U16(a, rec::kAnchorDescriptionLength)};
    static const char* const kNames[] = {"name", "title", "description"};
    std::size_t at = rec::kAnchorBlockHead;
    for (std::size_t i = 0; i < 3; ++i) {
      // An absent string has length 0 and takes no room, not even for a terminator.
      if (units[i] == 0) continue;
      // Dividing the space left avoids doubling an unchecked length. A string that does not fit
      // also hides where the next one starts, so the rest are skipped.
      if (units[i] > (a.size() - at) / 2) break;
      std::u16string text;
      // The length counts the terminator, which is not printed: 5 units give 4 characters and move
      // the offset by 10 bytes.
      for (std::uint64_t k = 0; k + 1 < units[i]; ++k) text += static_cast<char16_t>(le::U16(a, at + 2 * k));
      std::fprintf(out, ", %s \"%s\"", kNames[i], Printable(text).c_str());
      at += static_cast<std::size_t>(2 * units[i]);
    }
  }
  // Ends the line begun above, with or without an anchor block, before DumpPicture adds its own
  // lines.
  std::fprintf(out, ", body %zu bytes\n", body.size());
  DumpPicture(body, kind, out);
}

void DumpAnchoredList(std::span<const std::uint8_t> list, unsigned count, const char* label, std::FILE* out) {
  std::size_t at = 0;
  // The walk stops at the declared count or when no whole header is left, whichever comes first;
  // running out of bytes early is not reported.
  for (unsigned i = 0; i < count && at + rec::kV2HeaderSize <= list.size(); ++i) {
    // Widened to 64 bits before the sum, so a length near 0xFFFFFFFF cannot wrap into a small
    // size.
    const std::uint64_t size = rec::kV2HeaderSize + std::uint64_t(le::U32(list, at + rec::kV2RestLength));
    if (size > list.size() - at) {
      std::fprintf(out, "%s object %u: does not fit\n", label, i + 1);
      // The next record starts where this one ends, so nothing after a bad length can be located.
      return;
    }
    const std::string name = std::string(label) + " object " + std::to_string(i + 1);
    // The span is cut to this record, so the length checks inside cannot reach into the next one.
    DumpAnchoredRecord(list.subspan(at, static_cast<std::size_t>(size)), name.c_str(), out);
    at += static_cast<std::size_t>(size);
  }
}

}  // namespace qmhost
