// FieldStack.h - the fields open at the current point of a story, whatever their kind:
// entries indexed by nesting depth (entry 0 holds no field) with a pointer to the innermost;
// and the host field record being built, whose id the story's runs carry while it is current.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostdoc/FormFieldData.h"

namespace ql {

struct FieldEntry {
  // Values of state.
  static constexpr std::uint8_t kInstruction = 19;
  static constexpr std::uint8_t kResult = 20;
  static constexpr std::uint8_t kEnded = 21;

  // Bits of flags.
  static constexpr std::uint32_t kSuppressed = 0x1;          // no result text reaches the story
  static constexpr std::uint32_t kToParent = 0x4;            // its instruction is appended to its parent's
  static constexpr std::uint32_t kToAnalyse = 0x8;
  static constexpr std::uint32_t kMadeRecord = 0x10;         // closing it finishes the current record
  static constexpr std::uint32_t kInstructionRecord = 0x200;  // its record is carried by instruction
  static constexpr std::uint32_t kMayCarry = 0x400;          // opened by instruction mode, no record current
  static constexpr std::uint32_t kParentCarries = 0x800;
  static constexpr std::uint32_t kPageField = 0x1000;        // page number or count: record made at once
  static constexpr std::uint32_t kInParentInstruction = 0x2000;
  static constexpr std::uint32_t kDirty = 0x8000;
  static constexpr std::uint32_t kLocked = 0x10000;
  static constexpr std::uint32_t kSimple = 0x20000;          // ended by its w:fldSimple only
  static constexpr std::uint32_t kFormData = 0x40000;

  std::uint8_t state = 0;
  std::uint32_t code = 0;         // the field-type code once the instruction is analysed
  std::uint32_t flags = 0;
  std::uint32_t resultStart = 0;  // story text length when the field opened, then at its separator
  std::u16string instruction;
};

struct FieldStack {
  // Room for this many entries is made when an import starts; the stack grows beyond it.
  static constexpr std::size_t kInitialEntries = 21;

  std::vector<FieldEntry> entries;
  std::uint32_t depth = 0;  // 0: no field open
  FieldEntry* top = nullptr;

  // A story ends with its fields dropped, unfinished.
  void Drop() noexcept {
    depth = 0;
    top = nullptr;
  }
};

// The payload of the current host record, added to the story's data items when complete.
struct FieldDataDescriptor {
  std::uint32_t id = 0;
  std::uint8_t kind = 0;  // 0: nothing to add
  std::uint16_t flagWord = 0;
  std::uint32_t value = 0;
  std::vector<std::uint8_t> data;
};

// The host field record being built. The result-state word, the result start and end and
// the cell ends of a form result are the importer's field positions (m_fieldState and the
// three beside it), which deletions move while a result is collected.
struct FieldRecordState {
  // Bits of the result-state word.
  static constexpr std::uint32_t kRunFlag = 0x1;           // the record's runs get run flag 1
  static constexpr std::uint32_t kCollecting = 0x2;        // a form-field result is being collected
  static constexpr std::uint32_t kPlaceholderDue = 0x4;    // U+0002 before the result's first text
  static constexpr std::uint32_t kPlaceholderWritten = 0x8;
  static constexpr std::uint32_t kEndMovedBack = 0x10;
  // Run ids and data-item keys are 16-bit: a story makes no more records than this.
  static constexpr std::uint32_t kMaxRecords = 0xFFFF;

  std::uint32_t counter = 0;  // the last id issued in the story
  std::uint32_t id = 0;       // 0: no record current
  std::uint8_t kind = 0;
  std::uint8_t subkind = 0;
  std::uint8_t runFlags = 0;
  std::uint8_t runField = 0;
  std::uint32_t runData = 0;
  std::uint32_t code = 0;
  FieldDataDescriptor descriptor;
  std::uint32_t displayWidth = 567;  // twips, of a U+0002 placeholder
  std::uint32_t pendingPlaceholder = 0;
  // The w:ffData settings of the form field being read, whether they were read, and the
  // glyphs a check box shows checked and unchecked (0 outside a check box).
  FormFieldData formData;
  bool formDataRead = false;
  char16_t checkedGlyph = 0;
  char16_t uncheckedGlyph = 0;

  // The work fields of the current record; the counter and the pending placeholder stay.
  void ClearCurrent() {
    id = 0;
    kind = subkind = runFlags = runField = 0;
    runData = 0;
    code = 0;
  }
};

}  // namespace ql
