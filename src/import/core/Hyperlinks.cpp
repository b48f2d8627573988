// Hyperlinks.cpp - hyperlink records from elements and instructions.
#include "import/core/Hyperlinks.h"

#include "frame/Uri.h"
#include "hostdoc/BookmarkNames.h"
#include "hostdoc/CStory.h"
#include "import/core/ContentPass.h"
#include "import/core/CWpxImporter.h"
#include "import/core/FieldInstructions.h"
#include "import/core/FieldRecords.h"
#include "import/core/TextFlow.h"
#include "import/core/TocFields.h"
#include "import/core/WalkHelpers.h"
#include "package/Relationships.h"
#include "package/generated/PackageTables.h"

namespace ql {
namespace {

// Turns hyperlink elements and HYPERLINK instructions into host field records. An element opens a
// field, collects its attributes and looks up its target among the package relationships; it then
// either rebuilds an instruction for a carried field or makes an address or bookmark record, and
// the end handler closes the field. The instruction path parses its text into an address, anchor
// and tooltip and ends in the same record builder. Both share the importer's one field record and
// the top of its field stack, so neither makes a link while that record already has an id.
constexpr std::uint32_t kTransparentLinks = 0x4000000;  // importer state: links are not read
constexpr std::uint32_t kHyperlinkInstructions = 0x400;  // option

// The address resolved against the document's base path; false when it cannot be.
bool ResolveAddress(CWpxImporter& importer, std::u16string& address) {
  std::u16string base = importer.m_docData->BasePath();
  UriParts baseParts;
  // An empty base is not parsed; the address is then resolved against default, empty parts.
  if (!base.empty()) {
    const std::uint32_t flags = kUriBaseMode;
    ParseUriOrPath(base, &baseParts, &flags);
  }
  const UriParts none;
  return ResolveUri(address, base, baseParts, std::u16string(), none, nullptr) != 0;
}

// Makes the kind-1 or kind-2 record with its data item; false when none is made.
bool BeginLinkRecord(CWpxImporter& importer, std::uint8_t kind, const std::u16string& target,
                     const std::u16string& tooltip) {
  if (BeginDataFieldRecord(importer, kind, 0) == 0) return false;
  FieldDataDescriptor& d = importer.m_fieldRecord.descriptor;
  if (!tooltip.empty()) {
    const std::uint32_t atom = importer.m_objectTitles.Add(tooltip);
    // The flag word has 16 bits. A tooltip number that does not fit is stored as 0, which loses
    // the tooltip but keeps the link, instead of being cut down to some other tooltip's number.
    d.flagWord = atom <= 0xFFFF ? static_cast<std::uint16_t>(atom) : 0;
  }
  // The target is stored as little-endian UTF-16 with room for a closing zero unit: "ab" takes six
  // bytes, 61 00 62 00 00 00.
  d.data.resize((target.size() + 1) * 2, 0);
  for (std::size_t i = 0; i < target.size(); ++i) {
    d.data[2 * i] = static_cast<std::uint8_t>(target[i] & 0xFF);
    d.data[2 * i + 1] = static_cast<std::uint8_t>(target[i] >> 8);
  }
  AddFieldDataItem(importer);
  return true;
}

// The value is taken by copy, so the escaping does not reach the caller's string. ReadLinkToken
// undoes the doubling when such text is parsed again.
void AppendQuoted(std::u16string& out, const char16_t* lead, std::u16string value) {
  EscapeBackslashes(value);
  out += lead;
  out.push_back(u'"');
  out += value;
  out.push_back(u'"');
}

// Stands in as the content handler of a suppressed link: the children produce nothing, while
// EndHyperlink still runs and closes the field.
void IgnoreChild(CWpxImporter&) {}

void EndHyperlink(CWpxImporter& importer) {
  EndField(importer);
  RestoreHandler(importer);
}

// A token of a HYPERLINK instruction: quoted with " or ', else up to a blank; "\\" is "\".
std::u16string ReadLinkToken(std::u16string_view text, std::size_t& i) {
  std::u16string out;
  const std::size_t n = text.size();
  char16_t quote = 0;
  if (i < n && (text[i] == u'"' || text[i] == u'\'')) quote = text[i++];
  // An unquoted token ends at the first character below 0x21, control characters included; a
  // quoted one without its closing quote runs to the end of the text. The index is the caller's
  // and is left behind the token.
  while (i < n && (quote ? text[i] != quote : text[i] >= 0x21)) {
    // Only a doubled backslash is reduced; a single one is kept as it stands.
    if (text[i] == u'\\' && i + 1 < n && text[i + 1] == u'\\') ++i;
    out.push_back(text[i++]);
  }
  if (quote && i < n) ++i;
  return out;
}

void SkipBlanks(std::u16string_view text, std::size_t& i) {
  while (i < text.size() && text[i] >= 0x1 && text[i] <= 0x20) ++i;
}

}  // namespace

void EscapeBackslashes(std::u16string& text) {
  // After the insertion i stands on the original backslash, now one place further on, and the loop
  // steps past it. Without that extra step the same backslash would be doubled forever.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == u'\\') text.insert(i++, 1, u'\\');
}

void ReadHyperlink(CWpxImporter& importer) {
  if (importer.m_stateFlags & kTransparentLinks) {
    // No field is opened on this path, so the plain RestoreHandler ends the element; EndHyperlink
    // would close a field that belongs to something else.
    PushHandler(importer, ParagraphContentHandler, RestoreHandler);
    return;
  }
  // The field is opened even when no link will be made, because the entry's flags are needed below
  // and EndHyperlink closes it in either case.
  bool make = OpenField(importer, FieldEntry::kResult);
  FieldEntry& entry = *importer.m_fields.top;
  FieldRecordState& record = importer.m_fieldRecord;
  if (record.id != 0 || (entry.flags & FieldEntry::kParentCarries)) make = false;
  if (make) entry.code = kFieldHYPERLINK;
  std::u16string id, anchor, location, frame, tooltip;
  bool history = false;
  while (NextAttribute(importer)) {
    const std::int32_t ns = Cursor(importer).currentNamespaceIndex;
    const std::u16string& v = Cursor(importer).Value();
    if (ns == kNs_r || ns == kNs_rStrict) {
      if (AttributeIs(importer, kAttr_id)) id = v;
      continue;
    }
    if (!IsWNamespace(ns)) continue;
    if (AttributeIs(importer, kAttr_anchor)) anchor = v;
    else if (AttributeIs(importer, kAttr_docLocation)) location = v;
    else if (AttributeIs(importer, kAttr_tgtFrame)) frame = v;
    else if (AttributeIs(importer, kAttr_tooltip)) tooltip = v;
    else if (AttributeIs(importer, kAttr_history)) history = !(v == u"0" || v == u"false" || v == u"off");
  }
  std::u16string target;
  // Without an id the target stays empty and the link rests on its anchor. An id that leads to no
  // usable hyperlink relationship cancels the link altogether, even when an anchor is given.
  if (make && !id.empty()) {
    Relationship* rel = nullptr;
    const bool found = FindRelationshipById(importer, id, &rel) && rel;
    if (found && (rel->type == kRel_hyperlink || rel->type == kRel_hyperlinkStrict) && rel->targetMode == 0 &&
        !rel->target.empty()) {
      target = rel->target;
    } else {
      make = false;
    }
  }
  if (make && (entry.flags & (FieldEntry::kInstructionRecord | FieldEntry::kMayCarry)) &&
      IsFieldCarried(importer, kFieldHYPERLINK)) {
    std::u16string instruction;
    // The address comes first and is written even when empty. Target "a.docx" with anchor "top"
    // and no history attribute gives "a.docx" \l "top" \h, each value in its quotes.
    AppendQuoted(instruction, u"", target);
    if (!anchor.empty()) AppendQuoted(instruction, u" \\l ", anchor);
    if (!tooltip.empty()) AppendQuoted(instruction, u" \\o ", tooltip);
    if (!frame.empty()) AppendQuoted(instruction, u" \\t ", frame);
    if (!location.empty()) AppendQuoted(instruction, u" \\s ", location);
    if (!history) instruction += u" \\h";
    if (BeginFieldRecord(importer, kHostFieldInstruction, 0) != 0) {
      entry.flags |= FieldEntry::kInstructionRecord | FieldEntry::kMadeRecord;
      StoreFieldInstruction(importer, kFieldHYPERLINK, instruction);
    }
  } else if (make) {
    entry.flags &= ~(FieldEntry::kInstructionRecord | FieldEntry::kMayCarry);
    // The importer's record is reused from field to field, so its descriptor is emptied before
    // this link fills it.
    record.descriptor = FieldDataDescriptor{};
    bool made = false;
    if (target.empty()) {
      // Reserved names (table-of-contents and go-back bookmarks) are no link targets, but a
      // table of contents links its entries to bookmarks the host renames.
      if (!anchor.empty() && (importer.m_stateFlags & kTocOpen)) {
        TocBookmarkName(importer, anchor);
        made = BeginLinkRecord(importer, kHostFieldBookmark, anchor, tooltip);
      } else if (!anchor.empty() && ReservedPrefixKind(anchor) == kNotReserved) {
        made = BeginLinkRecord(importer, kHostFieldBookmark, anchor, tooltip);
      }
    } else {
      // The anchor becomes the fragment only if the target has none: "a.htm" with anchor "x" gives
      // "a.htm#x", while "a.htm#y" stays as it is.
      if (!anchor.empty() && target.find(u'#') == std::u16string::npos) target += u"#" + anchor;
      if (ResolveAddress(importer, target)) made = BeginLinkRecord(importer, kHostFieldAddress, target, tooltip);
    }
    if (made) entry.flags |= FieldEntry::kMadeRecord;
  }
  const bool suppressed = (entry.flags & FieldEntry::kSuppressed) != 0;
  PushHandler(importer, suppressed ? IgnoreChild : ParagraphContentHandler, EndHyperlink);
}

bool BeginHyperlinkFromInstruction(CWpxImporter& importer, std::u16string_view text) {
  const FieldEntry* top = importer.m_fields.depth != 0 ? importer.m_fields.top : nullptr;
  if (importer.m_fieldRecord.id != 0 || !(importer.m_options & kHyperlinkInstructions) || !top ||
      top->state != FieldEntry::kResult)
    return false;
  std::size_t i = 0;
  SkipBlanks(text, i);
  std::u16string address, anchor, tooltip;
  // Text that starts with a backslash begins with a switch, so there is no address to read.
  if (i < text.size() && text[i] != u'\\') address = ReadLinkToken(text, i);
  // At most two switches are taken, and unknown ones count towards the two. From "a.htm" \l "x" \o
  // "Tip" come the address a.htm, the anchor x and the tooltip Tip, joined below to a.htm#x. Of a
  // repeated switch the first non-empty argument is kept.
  for (int taken = 0; taken < 2;) {
    SkipBlanks(text, i);
    if (i + 1 >= text.size() || text[i] != u'\\') break;
    const char16_t letter = text[i + 1];
    i += 2;
    SkipBlanks(text, i);
    const std::u16string arg = ReadLinkToken(text, i);
    ++taken;
    if ((letter == u'l' || letter == u'L') && anchor.empty()) anchor = arg;
    else if ((letter == u'o' || letter == u'O') && tooltip.empty()) tooltip = arg;
  }
  // Without an address the anchor alone names a bookmark; with neither there is nothing to link
  // to, and false is returned.
  if (address.empty()) {
    if (anchor.empty()) return false;
    TocBookmarkName(importer, anchor);
    return BeginLinkRecord(importer, kHostFieldBookmark, anchor, tooltip);
  }
  if (!anchor.empty()) address += u"#" + anchor;
  if (!ResolveAddress(importer, address)) return false;
  return BeginLinkRecord(importer, kHostFieldAddress, address, tooltip);
}

}  // namespace ql
