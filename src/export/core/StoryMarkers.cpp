// StoryMarkers.cpp - the marker set of a story: its ranges collected from the blocks and the
// document record, sorted with the tie-breaks that keep start and end elements nested, and
// written by kind when the story writer reaches them.
#include "export/core/StoryMarkers.h"

#include <algorithm>
#include <string>

#include "export/core/BlockStrings.h"
#include "export/core/TableOfContents.h"
#include "export/core/WNodes.h"
#include "hostdoc/BookmarkNames.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/generated/OoxmlNames.h"
#include "parsers/Element.h"

namespace ql {
namespace {
using wnode::Add;
using wnode::Set;
using wnode::SetInt;

constexpr std::size_t kRangeNameAt = 19;
constexpr std::size_t kNamedPositionNameAt = 14;
// A comment range record: start, end, ordinal, kind, author string, FILETIME date, text string.
constexpr std::size_t kCommentKindAt = 10;
constexpr std::size_t kCommentAuthorAt = 17;
constexpr std::size_t kCommentDateAt = 19;
constexpr std::size_t kCommentTextAt = 27;
constexpr std::uint16_t kCommentReplyKind = 1544;

// Ties: ends, then points and other kinds, then starts.
std::uint32_t TieRank(std::uint32_t cls) { return cls == 3 ? 0 : cls == 2 ? 2 : 1; }

// True when n goes before e.
bool GoesBefore(const StoryMarker& n, const StoryMarker& e) {
  if (n.position != e.position) return n.position < e.position;
  const std::uint32_t cn = MarkerClass(n.kind), ce = MarkerClass(e.kind);
  if (TieRank(cn) != TieRank(ce)) return TieRank(cn) < TieRank(ce);
  // Among ends the later-started closes first; among starts the later-ending opens first.
  if ((cn == 3 || cn == 2) && n.key != e.key) return n.key > e.key;
  return n.kind < e.kind;
}

// A range of one source before it becomes two markers.
struct Pair {
  std::uint32_t start = 0, end = 0;
  std::uint32_t startKind = 0, endKind = 0;
  std::uint32_t nameId = 0, editor = 0;
  std::u16string hostName;  // for the continuation of a range into the next block
  std::uint32_t block = 0;
};

// The ranges of one 37-byte source of the blocks: bookmarks or permission ranges.
void CollectRanges(CWpxExporter& exporter, const std::vector<TextBlockView*>& blocks, BlockSection section,
                   bool permissions, std::vector<Pair>& out, bool hasToc) {
  CWpxExporter& root = *exporter.m_root;
  std::uint32_t offset = 0;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const TextBlockView& view = *blocks[b];
    const std::uint32_t length = view.N() + 1;  // the terminator ends the last paragraph
    const auto records = view.Records(section);
    for (std::size_t at = 0; at + blk::kRangeRecordSize <= records.size(); at += blk::kRangeRecordSize) {
      const std::uint32_t start = std::min(le::U32(records, at), length);
      const std::uint32_t end = std::clamp(le::U32(records, at + 4), start, length);
      std::u16string name;
      root.m_blockStrings.Get(view, le::U16(records, at + kRangeNameAt), &name);
      // A range that opens a block goes on from the previous block's range of its name.
      if (start == 0 && b > 0) {
        auto it = std::find_if(out.rbegin(), out.rend(), [&](const Pair& p) {
          return p.block + 1 == b && p.end == offset && p.hostName == name;
        });
        if (it != out.rend()) {
          it->end = offset + end;
          it->block = static_cast<std::uint32_t>(b);
          continue;
        }
      }
      Pair p;
      p.start = offset + start;
      p.end = offset + end;
      p.block = static_cast<std::uint32_t>(b);
      p.hostName = name;
      if (permissions) {
        p.startKind = StoryMarker::kPermissionStart;
        p.endKind = StoryMarker::kPermissionEnd;
        p.editor = name.empty() ? 0 : root.m_editors.Add(name);
      } else {
        p.startKind = StoryMarker::kBookmarkStart;
        p.endKind = StoryMarker::kBookmarkEnd;
        std::u16string toc;
        if (TocBookmarkName(name, &toc) != 0) {
          // A heading's bookmark: kept under its own number only for a table of contents.
          if (!hasToc) continue;
          p.nameId = RegisterBookmarkName(toc, root.m_bookmarkNames, root.m_bookmarkCounter, false, false);
        } else if (!name.empty()) {
          p.nameId = RegisterBookmarkName(name, root.m_bookmarkNames, root.m_bookmarkCounter, true, true);
        }
      }
      out.push_back(std::move(p));
    }
    offset += length;
  }
}

// The comment ranges of the blocks become the root's comment records, in block and record
// order, and their start and end markers. A reply takes as parent the nearest earlier
// comment of its block that answers none: the host keeps answers behind their root.
void CollectComments(CWpxExporter& exporter, const std::vector<TextBlockView*>& blocks, std::vector<StoryMarker>& out) {
  CWpxExporter& root = *exporter.m_root;
  std::uint32_t offset = 0;
  for (const TextBlockView* view : blocks) {
    const std::uint32_t length = view->N() + 1;
    const auto records = view->Records(BlockSection::kCommentRanges);
    std::uint32_t lastRoot = 0;  // 1-based in the root's comments; 0 none in this block
    for (std::size_t at = 0; at + blk::kCommentRangeSize <= records.size(); at += blk::kCommentRangeSize) {
      const std::uint32_t start = std::min(le::U32(records, at), length);
      const std::uint32_t end = std::clamp(le::U32(records, at + 4), start, length);
      CWpxExporter::ExportComment comment;
      std::u16string author, text;
      // One author entry per comment: a search for an equal name would make many comments
      // quadratic, and the parts write the name per comment anyway.
      if (root.m_blockStrings.Get(*view, le::U16(records, at + kCommentAuthorAt), &author) && !author.empty()) {
        root.m_commentAuthors.push_back(std::move(author));
        comment.author = static_cast<std::uint32_t>(root.m_commentAuthors.size());
      }
      root.m_blockStrings.Get(*view, le::U16(records, at + kCommentTextAt), &text);
      root.m_commentTexts.push_back(std::move(text));
      comment.text = static_cast<std::uint32_t>(root.m_commentTexts.size());
      comment.date = le::U64(records, at + kCommentDateAt);
      comment.id = ++root.m_runningId;
      const bool reply = le::U16(records, at + kCommentKindAt) == kCommentReplyKind;
      comment.parent = reply ? lastRoot : 0;
      root.m_comments.push_back(comment);
      if (!reply) lastRoot = static_cast<std::uint32_t>(root.m_comments.size());
      StoryMarker s, e;
      s.kind = StoryMarker::kCommentStart;
      e.kind = StoryMarker::kCommentEnd;
      s.id = e.id = comment.id;
      s.position = offset + start;
      e.position = offset + end;
      s.key = e.position;
      e.key = s.position;
      if (start == end) {
        // A point comment: its start writes the end and the reference too, so the end never
        // comes before the start among the markers of its position.
        s.point = true;
        out.push_back(s);
        continue;
      }
      out.push_back(s);
      out.push_back(e);
    }
    offset += length;
  }
}

}  // namespace

std::uint32_t MarkerClass(std::uint32_t kind) noexcept {
  if (kind == 2 || kind == 3) return 1;
  if (kind >= 4 && kind <= 9) return 2;
  if (kind >= 10 && kind <= 15) return 3;
  return 0;
}

void StoryMarkerSet::Insert(const StoryMarker& marker) {
  // After every marker it does not go before: equal ones keep their insertion order.
  m_list.insert(std::upper_bound(m_list.begin(), m_list.end(), marker, GoesBefore), marker);
}

void StoryMarkerSet::InsertAll(std::vector<StoryMarker> markers) {
  // The same order as one Insert after another, without moving the list for each.
  std::vector<StoryMarker> all(m_list.begin(), m_list.end());
  all.insert(all.end(), markers.begin(), markers.end());
  std::stable_sort(all.begin(), all.end(), GoesBefore);
  m_list.assign(all.begin(), all.end());
}

bool StoryMarkerSet::IsDueEnd() const noexcept {
  return !m_list.empty() && m_list.front().position <= m_position && m_list.front().placement >= 1;
}

bool StoryMarkerSet::IsDueStart() const noexcept {
  return !m_list.empty() && m_list.front().position <= m_position && m_list.front().placement < 2;
}

bool StoryMarkerSet::IsControlStartNext() const noexcept {
  return !m_list.empty() && m_list.front().kind == StoryMarker::kTocControlStart;
}

bool StoryMarkerSet::IsDueBefore() const noexcept {
  return !m_list.empty() && m_list.front().position < m_position && m_list.front().placement < 2;
}

// The table depth is for the table writer, which nests bookmark ends by it; no kind written
// here depends on it yet.
bool StoryMarkerSet::WriteMarker(std::uint32_t /*tableDepth*/, CWpxDomNode* parent) {
  if (m_list.empty()) return false;
  StoryMarker m = m_list.front();
  m_list.pop_front();
  if (parent == nullptr) return false;
  switch (m.kind) {
    case StoryMarker::kPointBookmark:
      if (!WriteBookmarkStart(m_exporter, parent, m.id, m.nameId)) return false;
      return WriteBookmarkEnd(parent, m.id);
    case StoryMarker::kPermissionStart:
      if (!WritePermStart(m_exporter, m, parent)) return false;
      m_exporter.m_root->m_flags |= CWpxExporter::kPermissionWritten;
      return true;
    case StoryMarker::kBookmarkStart:
      return WriteBookmarkStart(m_exporter, parent, m.id, m.nameId);
    case StoryMarker::kBookmarkEnd: return WriteBookmarkEnd(parent, m.id);
    case StoryMarker::kPermissionEnd: SetInt(Add(parent, kEl_permEnd), kAttr_id, static_cast<std::int32_t>(m.id)); return true;
    case StoryMarker::kCommentStart:
      SetInt(Add(parent, kEl_commentRangeStart), kAttr_id, static_cast<std::int32_t>(m.id));
      return m.point ? WriteCommentRangeEnd(m.id, parent) : true;
    case StoryMarker::kCommentEnd: return WriteCommentRangeEnd(m.id, parent);
    case StoryMarker::kTocControlStart: case StoryMarker::kTocField: case StoryMarker::kPageRefField:
    case StoryMarker::kPageRefEnd: case StoryMarker::kTocFieldEnd: case StoryMarker::kTocControlEnd:
      return WriteTocMarker(m_exporter, *this, m, parent);
    default: return false;
  }
}

void StoryMarkerSet::WriteAll(CWpxDomNode* parent) {
  while (!m_list.empty()) WriteMarker(0, parent);
}

void PrepareStoryMarkers(CWpxExporter& exporter, StoryMarkerSet& set, const std::vector<TextBlockView*>& blocks,
                         bool withDocumentRanges) {
  CWpxExporter& root = *exporter.m_root;
  std::vector<Pair> pairs;
  bool hasToc = false;
  // Only the main story writes a table of contents, and with it its headings' bookmarks.
  if (exporter.m_storyKind == CWpxExporter::kMainStory)
    for (const TextBlockView* view : blocks)
      if (!view->Records(BlockSection::kTocRanges).empty()) hasToc = true;
  exporter.m_headingNames = hasToc;
  if (withDocumentRanges && exporter.m_docValid) {
    // The document's own bookmarks, at story positions, named from the document strings.
    const auto records = exporter.m_docView.ranges;
    for (std::size_t at = 0, i = 0; i < exporter.m_docView.rangeCount && at + blk::kRangeRecordSize <= records.size();
         ++i, at += blk::kRangeRecordSize) {
      const std::uint32_t nameIndex = le::U16(records, at + kRangeNameAt);
      Pair p;
      p.start = le::U32(records, at);
      p.end = std::max(p.start, le::U32(records, at + 4));
      p.startKind = StoryMarker::kBookmarkStart;
      p.endKind = StoryMarker::kBookmarkEnd;
      p.block = 0xFFFFFFFF;
      if (nameIndex >= 1 && nameIndex <= exporter.m_docStrings.size())
        p.nameId = RegisterBookmarkName(exporter.m_docStrings[nameIndex - 1], root.m_bookmarkNames,
                                        root.m_bookmarkCounter, true, true);
      pairs.push_back(std::move(p));
    }
  }
  CollectRanges(exporter, blocks, BlockSection::kBookmarks, false, pairs, hasToc);
  CollectRanges(exporter, blocks, BlockSection::kPermissions, true, pairs, hasToc);
  std::vector<StoryMarker> sorted;
  sorted.reserve(2 * pairs.size());
  for (const Pair& p : pairs) {
    StoryMarker start, end;
    start.id = end.id = ++root.m_runningId;
    start.kind = p.startKind;
    end.kind = p.endKind;
    start.position = p.start;
    end.position = p.end;
    start.key = p.end;
    end.key = p.start;
    start.nameId = end.nameId = p.nameId;
    start.editor = end.editor = p.editor;
    sorted.push_back(start);
    sorted.push_back(end);
  }
  // The root keeps the comments' records for the comment parts.
  CollectComments(exporter, blocks, sorted);
  // Named positions: a bookmark without extent, each name written once.
  std::uint32_t offset = 0;
  std::vector<std::uint32_t> seen;
  for (const TextBlockView* view : blocks) {
    const std::uint32_t length = view->N() + 1;
    const auto records = view->Records(BlockSection::kNamedPositions);
    for (std::size_t at = 0; at + blk::kNamedPositionSize <= records.size(); at += blk::kNamedPositionSize) {
      std::u16string name;
      if (!root.m_blockStrings.Get(*view, le::U16(records, at + kNamedPositionNameAt), &name) || name.empty()) continue;
      // A heading's named position, as a heading's bookmark: its own number only for a table
      // of contents, never the host's name.
      std::u16string toc;
      const bool heading = TocBookmarkName(name, &toc) != 0;
      if (heading && !hasToc) continue;
      const std::uint32_t nameId = heading ? RegisterBookmarkName(toc, root.m_bookmarkNames, root.m_bookmarkCounter, false, false)
                                           : RegisterBookmarkName(name, root.m_bookmarkNames, root.m_bookmarkCounter, false, true);
      if (std::find(seen.begin(), seen.end(), nameId) != seen.end()) continue;
      seen.push_back(nameId);
      StoryMarker point;
      point.kind = StoryMarker::kPointBookmark;
      point.position = offset + std::min(le::U32(records, at), length);
      point.key = point.position;
      point.nameId = nameId;
      point.id = ++root.m_runningId;
      sorted.push_back(point);
    }
    offset += length;
  }
  set.InsertAll(std::move(sorted));
}

bool WriteBookmarkStart(CWpxExporter& exporter, CWpxDomNode* parent, std::uint32_t id, std::uint32_t nameIndex) {
  std::u16string name;
  if (parent == nullptr || !AtomById(exporter.m_root->m_bookmarkNames.Strings(), nameIndex, &name)) return false;
  CWpxDomNode* start = Add(parent, kEl_bookmarkStart);
  SetInt(start, kAttr_id, static_cast<std::int32_t>(id));
  Set(start, kAttr_name, name);
  return true;
}

bool WriteBookmarkEnd(CWpxDomNode* parent, std::uint32_t id) {
  SetInt(Add(parent, kEl_bookmarkEnd), kAttr_id, static_cast<std::int32_t>(id));
  return true;
}

bool WritePermStart(CWpxExporter& exporter, const StoryMarker& marker, CWpxDomNode* parent) {
  std::u16string editor;
  if (marker.editor != 0 && !AtomById(exporter.m_root->m_editors.Strings(), marker.editor, &editor)) return false;
  if (parent == nullptr) return false;
  CWpxDomNode* start = Add(parent, kEl_permStart);
  SetInt(start, kAttr_id, static_cast<std::int32_t>(marker.id));
  if (marker.editor != 0) Set(start, kAttr_ed, editor);
  else Set(start, kAttr_edGrp, u"everyone");
  if (marker.firstColumn >= 0 && start && start->Element()) {
    SetAttributeUInt(*start->Element(), static_cast<std::uint32_t>(kAttr_colFirst), static_cast<std::uint32_t>(marker.firstColumn), u"w", 1);
    SetAttributeUInt(*start->Element(), static_cast<std::uint32_t>(kAttr_colLast), static_cast<std::uint32_t>(marker.lastColumn), u"w", 1);
  }
  return true;
}

bool WriteCommentRangeEnd(std::uint32_t commentId, CWpxDomNode* parent) {
  if (parent == nullptr) return false;
  SetInt(Add(parent, kEl_commentRangeEnd), kAttr_id, static_cast<std::int32_t>(commentId));
  // w:customXml and w:sdt hold no runs and are passed through to their own parent; a
  // w:sdtContent holds them only when its w:sdt stands where runs go.
  auto holdsRuns = [](const CWpxDomNode* n) {
    while (n != nullptr) {
      switch (static_cast<std::int32_t>(n->ElementIndex())) {
        case kEl_p: case kEl_moveFrom: case kEl_moveTo: case kEl_smartTag: case kEl_del: case kEl_ins:
        case kEl_hyperlink: case kEl_fldSimple:
          return true;
        case kEl_sdtContent:
          n = n->Parent() ? n->Parent()->Parent() : nullptr;
          break;
        default: return false;
      }
    }
    return false;
  };
  CWpxDomNode* target = nullptr;
  for (CWpxDomNode* n = parent; n != nullptr && target == nullptr; n = n->Parent())
    if (holdsRuns(n)) target = n;
  if (target == nullptr) {
    // The last paragraph written before the range end: inside parent, then before it.
    target = parent->FindLastParagraph();
    for (CWpxDomNode* n = parent; target == nullptr && n != nullptr; n = n->Parent())
      for (CWpxDomNode* s = n->PreviousSibling(); target == nullptr && s != nullptr; s = s->PreviousSibling())
        target = s->FindLastParagraph();
  }
  if (target == nullptr) return false;
  CWpxDomNode* ref = Add(Add(target, kEl_r), kEl_commentReference);
  SetInt(ref, kAttr_id, static_cast<std::int32_t>(commentId));
  return ref != nullptr;
}

}  // namespace ql
