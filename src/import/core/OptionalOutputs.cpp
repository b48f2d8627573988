// OptionalOutputs.cpp - the title, property strings, custom properties and protection text.
#include "import/core/OptionalOutputs.h"

#include <algorithm>
#include <cstring>

#include "frame/CGlobalMem.h"
#include "frame/Errors.h"
#include "frame/HostMemory.h"
#include "frame/W3cdtf.h"
#include "hostdoc/CustomPropertyBlock.h"
#include "import/core/CWpxImporter.h"
#include "import/core/HostParameters.h"
#include "platform/GlobalMemory.h"
#include "protection/ProtectionText.h"

namespace ql {
namespace {

// Builds the outputs the host asked for, each in a global memory block of its own, and passes the
// handles back through the parameter block. WriteOptionalOutputs first makes all blocks in local
// holders and writes handles only afterwards, so a failure halfway hands nothing over.
// PropertyStringsBlock packs the property strings one after another, each ended by a zero unit,
// and ProtectionFlags works out the flags that go with the protection text.
QM_HGLOBAL PropertyStringsBlock(CWpxImporter& importer, CGlobalMem& out) {
  auto strings = importer.m_propertyStrings;
  if (importer.m_propertyFlags & kPropCreatedRead) FormatW3cdtf(importer.m_createdDate, &strings[0], kW3cdtfNoZone);
  if (importer.m_propertyFlags & kPropModifiedRead) FormatW3cdtf(importer.m_modifiedDate, &strings[1], kW3cdtfNoZone);
  if (importer.m_propertyFlags & kPropKeywordsRead) std::replace(strings[5].begin(), strings[5].end(), u',', u'\t');
  // Counted after the dates are formatted, since that changes the lengths.
  std::size_t units = 0;
  for (const auto& s : strings) units += s.size();
  // Two bytes per unit, and 14 for the terminators, which is room for seven strings. One more
  // string would need 16. Strings of 10 units in all take 34 bytes.
  const std::size_t bytes = 2 * units + 14;
  auto* p = static_cast<std::uint8_t*>(out.AllocateLocked(bytes, platform::kGMEM_FIXED | platform::kGMEM_ZEROINIT));
  std::size_t at = 0;
  for (const auto& s : strings) {
    std::memcpy(p + at, s.data(), 2 * s.size());
    // The two bytes skipped are the terminator, already zero from the allocation.
    at += 2 * s.size() + 2;
  }
  return out.Handle();
}

// The protection flags for the host, or false when no text is to be written.
bool ProtectionFlags(CWpxImporter& importer, std::uint32_t& flags) {
  DocumentProtection& record = importer.m_protection;
  flags = importer.m_protectionFlags;
  if (importer.m_noProtection) {
    // This changes the importer's own record, which is formatted afterwards, so the call has to
    // come before FormatProtectionRecord.
    record.edit = DocumentProtection::kNone;
    return true;
  }
  // Starting from 0, read-only gives 0x500, forms 0x502, and forms with the formatting lock 0x402.
  flags |= 0x520;
  if (record.formatting) flags &= ~0x100u;
  switch (record.edit) {
    case DocumentProtection::kComments:
    case DocumentProtection::kReadOnly: flags &= ~0x2Fu; break;
    case DocumentProtection::kForms: flags = (flags & ~0x28u) | 0x2; break;
    // Other kinds of editing give a text only if formatting is locked; the caller then writes no
    // flags either.
    default: return record.formatting != 0;
  }
  return true;
}

}  // namespace

void WriteOptionalOutputs(CWpxImporter& importer) {
  const std::uint32_t options = importer.m_options;
  void* block = importer.m_params;
  constexpr std::uint32_t kAny =
      params::kOptTitle | params::kOptPropertyStrings | params::kOptCustomProperties | params::kOptProtection;
  if (!block || !(options & kAny)) return;

  struct Output {
    std::size_t offset;
    CGlobalMem holder;
  };
  Output outputs[4] = {{params::kTitleAt, {}}, {params::kPropertyStringsAt, {}},
                       {params::kCustomPropertiesAt, {}}, {params::kProtectionOutAt, {}}};
  // Kept apart from the holders because a slot that was asked for is written even when there was
  // nothing to put in it.
  bool asked[4] = {};
  std::uint32_t protectionFlags = 0;
  bool writeFlags = false;

  if (options & params::kOptTitle) {
    asked[0] = true;
    if (importer.m_propertyFlags & kPropTitleRead) importer.m_docData->TitleToHGlobal(&outputs[0].holder);
  }
  if (options & params::kOptPropertyStrings) {
    asked[1] = true;
    PropertyStringsBlock(importer, outputs[1].holder);
  }
  if (options & params::kOptCustomProperties) {
    asked[2] = true;
    if (importer.m_propertyFlags & kPropCustomRead) {
      WriteCustomPropertyBlock(importer.m_customProperties, &outputs[2].holder);
      // The list is emptied once its block is made, so code running later cannot read the
      // properties from it.
      importer.m_customProperties.clear();
    }
  }
  if (options & params::kOptProtection) {
    asked[3] = true;
    if (importer.m_protection.algorithmIndex >= 0 && ProtectionFlags(importer, protectionFlags)) {
      SecureText text;
      if (FormatProtectionRecord(importer.m_protection, &text) == platform::kE_OUTOFMEMORY) ThrowOutOfMemory();
      if (!text.empty()) {
        // The extra unit is the terminator, which the zeroed allocation supplies.
        const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
        void* p = outputs[3].holder.AllocateLocked(bytes, platform::kGMEM_FIXED | platform::kGMEM_ZEROINIT);
        if (!p) ThrowOutOfMemory();
        std::memcpy(p, text.data(), text.size() * sizeof(char16_t));
      }
      // Set even when the text came out empty, so the flags do not depend on a block.
      writeFlags = true;
    }
  }

  // Every block is made; from here they are the host's.
  for (std::size_t i = 0; i < 4; ++i) {
    if (!asked[i]) continue;
    // The holder gives up its block only after the handle has been written, so the block has one
    // owner at any time.
    QM_HGLOBAL h = outputs[i].holder.Handle();
    // A slot the host cannot receive in keeps its block here, to be freed.
    if (WriteParamU64(block, outputs[i].offset, reinterpret_cast<std::uintptr_t>(h)) && h)
      outputs[i].holder.Detach(&h);
  }
  if (writeFlags) WriteParamU32(block, params::kProtectionFlagsAt, protectionFlags);
}

}  // namespace ql
