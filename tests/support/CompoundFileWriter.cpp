// CompoundFileWriter.cpp - compound-file fixtures through libgsf.
#include "support/CompoundFileWriter.h"

#include <cstring>
#include <stdexcept>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>

namespace test {
namespace {

// Builds compound files in memory through libgsf, patches chosen header-level fields in the
// finished bytes, and reads such files back into a map of streams. The patching functions find a
// directory entry or a FAT slot by its offset and overwrite four bytes, leaving the stream data as
// it was. The remaining functions assemble the byte content of single streams, all numbers
// little-endian. The offsets assume 512-byte sectors.
constexpr std::size_t kSector = 512;

// The top byte is widened to unsigned first, because shifting an int of 0x80 or more by 24 would
// reach the sign bit.
std::uint32_t Get32(const Bytes& b, std::size_t at) {
  if (at + 4 > b.size()) throw std::out_of_range("compound file too short");
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  if (at + 4 > b.size()) throw std::out_of_range("compound file too short");
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
// The header fills the first 512 bytes, so sector 0 starts at 512 and sector 3 at 2048.
std::size_t SectorOffset(std::uint32_t sector) { return (std::size_t(sector) + 1) * kSector; }

// Header offset 0x30 holds the first directory sector. Only its four 128-byte entries are
// searched, the root being one of them, so a name further on throws.
std::size_t EntryOffset(const Bytes& file, const std::string& name) {
  const std::size_t directory = SectorOffset(Get32(file, 0x30));
  for (std::size_t e = 0; e < kSector / 128; ++e) {
    const std::size_t at = directory + e * 128;
    std::string entryName;
    // Names are stored as UTF-16 in 64 bytes. Just the low byte of each unit is compared, which
    // suits ASCII names and control prefixes such as "\001".
    for (std::size_t i = 0; i < 32 && at + 2 * i + 1 < file.size() && file[at + 2 * i]; ++i)
      entryName.push_back(char(file[at + 2 * i]));
    if (entryName == name) return at;
  }
  throw std::runtime_error("no directory entry " + name);
}

void Write(GsfOutput* out, const Bytes& data) {
  if (!data.empty() && !gsf_output_write(out, data.size(), data.data())) throw std::runtime_error("gsf write");
}

}  // namespace

const std::uint8_t kPackageClassId[16] = {0x9B, 0x4C, 0x75, 0xF4, 0xF5, 0x64, 0x40, 0x4B,
                                          0x8A, 0xF4, 0x67, 0x97, 0x32, 0xAC, 0x06, 0x07};

Bytes CompoundFile(const std::uint8_t (&rootClass)[16], const std::vector<CompoundChild>& children) {
  GsfOutput* memory = gsf_output_memory_new();
  GsfOutfile* root = gsf_outfile_msole_new(memory);
  gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(root), rootClass);
  for (const CompoundChild& child : children) {
    GsfOutput* out = gsf_outfile_new_child(root, child.name.c_str(), child.storage);
    if (child.storage) {
      GsfOutput* inner = gsf_outfile_new_child(GSF_OUTFILE(out), "inner", FALSE);
      Write(inner, child.data);
      gsf_output_close(inner);
      g_object_unref(inner);
    } else {
      Write(out, child.data);
    }
    // Children are closed before the root, whose close writes out the directory and the allocation
    // table. The memory output is complete only after that.
    gsf_output_close(out);
    g_object_unref(out);
  }
  gsf_output_close(GSF_OUTPUT(root));
  g_object_unref(root);
  const auto* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
  // The bytes belong to the memory output, so they are copied before it is released.
  Bytes file(bytes, bytes + gsf_output_size(memory));
  g_object_unref(memory);
  return file;
}

void SetStreamSize(Bytes& file, const std::string& name, std::uint32_t size) {
  Set32(file, EntryOffset(file, name) + 0x78, size);
}

std::uint32_t StartSector(const Bytes& file, const std::string& name) {
  return Get32(file, EntryOffset(file, name) + 0x74);
}

void SetStartSector(Bytes& file, const std::string& name, std::uint32_t sector) {
  // For a stream below 4096 bytes this number counts 64-byte sectors of the mini stream, not
  // 512-byte ones.
  Set32(file, EntryOffset(file, name) + 0x74, sector);
}

void SetFatLink(Bytes& file, std::uint32_t sector, std::uint32_t next) {
  // One FAT sector holds 128 links, so `sector` has to be below 128. The link of sector 5 lies 20
  // bytes in.
  const std::size_t fat = SectorOffset(Get32(file, 0x4C));  // the first FAT sector
  Set32(file, fat + 4 * std::size_t(sector), next);
}

namespace {

void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The length counts the closing zero: "ab" becomes 3 as four bytes, then 'a', 'b' and 0.
void PutAnsi(Bytes& b, const std::string& text) {
  Put32(b, static_cast<std::uint32_t>(text.size() + 1));
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
}

}  // namespace

Bytes CompObjStream(const std::string& progId) {
  Bytes b = {1, 0, 0xFE, 0xFF, 3, 0x0A, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  b.resize(28, 0);
  PutAnsi(b, "An embedded object");
  PutAnsi(b, "Embedded Object");  // a registered clipboard format by name
  PutAnsi(b, progId);
  Put32(b, 0x71B239F4);  // the Unicode marker and nothing after it
  return b;
}

Bytes OlePresStream(std::uint32_t format, std::uint32_t aspect, const Bytes& data) {
  Bytes b;
  Put32(b, 0xFFFFFFFF);
  Put32(b, format);
  Put32(b, 4);  // no target device
  Put32(b, aspect);
  Put32(b, 0xFFFFFFFF);  // index
  Put32(b, 2);           // advise flags
  Put32(b, 0);
  Put32(b, 2540);
  Put32(b, 1270);
  Put32(b, static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// `clrUsed` is just what the header claims, while `colours` and `pixelBytes` set what follows it,
// so a test can make them disagree. A negative height is stored in two's complement.
Bytes PackedDib(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t clrUsed,
                std::size_t colours, std::size_t pixelBytes, std::uint32_t compression) {
  Bytes b;
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(width));
  Put32(b, static_cast<std::uint32_t>(height));
  b.insert(b.end(), {1, 0, static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8)});
  Put32(b, compression);
  Put32(b, compression == 0 ? 0 : static_cast<std::uint32_t>(pixelBytes));
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, clrUsed);
  Put32(b, 0);
  for (std::size_t i = 0; i < colours; ++i) Put32(b, 0x00102030u * static_cast<std::uint32_t>(i + 1));
  // The pixel values count up from 0x40 and wrap to 0 after 192 bytes.
  for (std::size_t i = 0; i < pixelBytes; ++i) b.push_back(static_cast<std::uint8_t>(0x40 + i));
  return b;
}

bool ReadCompoundFile(const Bytes& file, CompoundContents& out) {
  out = CompoundContents{};
  GsfInput* input = gsf_input_memory_new(file.data(), gsf_off_t(file.size()), FALSE);
  GsfInfile* root = gsf_infile_msole_new(input, nullptr);
  // The infile keeps its own reference to the input, so this one can go whether or not the open
  // succeeded.
  g_object_unref(input);
  if (!root) return false;
  guint8 id[16];
  gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(root), id);
  out.rootClass.assign(id, id + 16);
  struct Item {
    GsfInfile* dir;
    std::string prefix;
  };
  std::vector<Item> stack{{root, ""}};
  while (!stack.empty()) {
    // A copy, since pushing a child storage may move the stack's elements.
    const Item item = stack.back();
    stack.pop_back();
    for (int i = 0; i < gsf_infile_num_children(item.dir); ++i) {
      GsfInput* child = gsf_infile_child_by_index(item.dir, i);
      if (!child) continue;
      const std::string path = item.prefix + gsf_infile_name_by_index(item.dir, i);
      // In libgsf a stream of a compound file is an infile object too, but reports -1 children; an
      // empty storage reports 0. A storage's reference passes to the stack and is released once
      // its children are walked.
      if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
        stack.push_back({GSF_INFILE(child), path + "/"});
        continue;
      }
      Bytes data(std::size_t(gsf_input_size(child)));
      if (!data.empty()) gsf_input_read(child, data.size(), data.data());
      out.streams[path] = data;
      g_object_unref(child);
    }
    g_object_unref(item.dir);
  }
  return true;
}

}  // namespace test
