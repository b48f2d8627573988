// ProtectionSettings.cpp - w:documentProtection and qmProtect.
#include "import/parts/ProtectionSettings.h"

#include "frame/NumberParsing.h"
#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"

namespace ql {
namespace {

// Copies the attributes of two protection elements into the importer, walking each element's
// attributes once in document order. w:documentProtection fills the shared DocumentProtection
// record, and qmProtect can add a key to that record as well as set the importer's own protection
// flags. The order of the elements matters: the key is kept only if the record already holds a
// hash text when qmProtect is read.
bool IsOff(std::u16string_view v) { return v == u"0" || v == u"false" || v == u"off"; }

}  // namespace

void ReadDocumentProtection(CWpxImporter& importer) {
  MarkHandled(importer);
  DocumentProtection& r = importer.m_protection;
  AttributeCursor& cursor = Cursor(importer);
  while (NextAttribute(cursor)) {
    if (!IsWNamespace(cursor.currentNamespaceIndex)) continue;
    const std::u16string_view v = cursor.Value();
    switch (cursor.currentLocalIndex) {
      case kAttr_edit: r.SetEdit(v); break;
      case kAttr_enforcement: r.SetEnforcement(v); break;
      case kAttr_formatting: r.SetFormatting(v); break;
      case kAttr_algorithmName: r.SetAlgorithmName(v); break;
      case kAttr_hashValue:
      case kAttr_hash: r.SetHashValue(v); break;
      case kAttr_saltValue:
      case kAttr_salt: r.SetSaltValue(v); break;
      case kAttr_spinCount:
      case kAttr_cryptSpinCount: r.SetSpinCount(v); break;
      case kAttr_cryptProviderType: r.SetCryptProviderType(v); break;
      case kAttr_cryptAlgorithmClass: r.SetCryptAlgorithmClass(v); break;
      case kAttr_cryptAlgorithmType: r.SetCryptAlgorithmType(v); break;
      case kAttr_cryptAlgorithmSid: r.SetCryptAlgorithmSid(v); break;
      case kAttr_cryptProvider: r.cryptProvider.Assign(v); break;
      case kAttr_algIdExt: r.SetAlgIdExt(v); break;
      case kAttr_algIdExtSource: r.algIdExtSource.Assign(v); break;
      case kAttr_cryptProviderTypeExt: r.SetCryptProviderTypeExt(v); break;
      case kAttr_cryptProviderTypeExtSource: r.providerTypeExtSource.Assign(v); break;
      default: break;
    }
  }
  // Runs after the loop because attributes come in any order and the record has its values only
  // once all of them have been seen.
  r.Complete(true);
}

void ReadQmProtect(CWpxImporter& importer) {
  MarkHandled(importer);
  std::uint32_t key = 0;
  // Stays 1 unless doceh is explicitly off; an unrecognised value changes nothing. It reaches the
  // record only together with a key.
  std::uint8_t keyVerified = 1;
  AttributeCursor& cursor = Cursor(importer);
  while (NextAttribute(cursor)) {
    if (cursor.currentNamespaceIndex != kNs_qm25) continue;
    const std::u16string_view v = cursor.Value();
    switch (cursor.currentLocalIndex) {
      case kAttr_doch: ParseUnsignedDecimal(v, &key); break;
      case kAttr_doceh:
        if (IsOff(v)) keyVerified = 0;
        else if (v == u"1" || v == u"on" || v == u"true") keyVerified = 1;
        break;
      // Anything but 0, false or off turns this on, an empty value included.
      case kAttr_none: importer.m_noProtection = !IsOff(v); break;
      case kAttr_perm: {
        std::uint32_t perm = 0;
        // Keeps the low ten bits and sets bit 0x400 to mark that a value was read: 5 gives 0x405,
        // and 0 still gives 0x400. An unreadable value leaves the flags as they were.
        if (ParseUnsignedDecimal(v, &perm)) importer.m_protectionFlags = (perm & 0x3FF) | 0x400;
        break;
      }
      default: break;
    }
  }
  // The key belongs to a hash only when w:documentProtection brought one first.
  DocumentProtection& r = importer.m_protection;
  // A key of 0 counts as absent, so the record then keeps both its key and its verified state.
  if (key != 0 && !r.hashText.empty()) {
    r.legacyKey = key;
    r.keyVerified = keyVerified;
  }
}

void ProtectionSettingsHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (IsW(importer, kEl_documentProtection))
    ReadDocumentProtection(importer);
  else if (top.localIndex == kEl_qmProtect && top.namespaceIndex == kNs_qm25)
    ReadQmProtect(importer);
}

}  // namespace ql
