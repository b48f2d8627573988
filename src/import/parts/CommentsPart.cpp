// CommentsPart.cpp - comments.xml into the main story's comment ranges, and the reply
// links, durable ids and UTC dates of commentsExtended, commentsIds and commentsExtensible.
#include "import/parts/CommentsPart.h"

#include <unordered_map>

#include "frame/Errors.h"
#include "frame/NumberParsing.h"
#include "frame/TextServices.h"
#include "frame/W3cdtf.h"
#include "hostdoc/CStory.h"
#include "import/core/ContentPass.h"
#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"
#include "import/parts/PartReading.h"

namespace ql {

// The first comment of each paragraph id and of each durable id, for entries that come in
// another order than the comments.
struct CommentLookup {
  // Both maps hold indexes that are valid for the links and the story's comment ranges alike.
  std::unordered_map<std::uint32_t, std::size_t> byParaId;
  std::unordered_map<std::uint32_t, std::size_t> byDurableId;
};

namespace {

constexpr std::size_t kCommentsSlot = 9, kExtendedSlot = 10, kIdsSlot = 11, kExtensibleSlot = 12;
constexpr std::int32_t kStoryComments = 4, kStoryNone = -2;
constexpr std::size_t kNone = CommentImportState::kNone;

CommentImportState& State(CWpxImporter& importer) { return importer.m_comments; }
std::vector<CommentRange>& Ranges(CWpxImporter& importer) { return importer.m_story->m_comments; }

// While comments.xml is read, the current index names the comment being filled; in the later parts
// it names the comment the next entry is expected to belong to. The result is null when the index
// is outside the ranges.
CommentRange* CurrentComment(CWpxImporter& importer) {
  const std::size_t i = State(importer).current;
  return i < Ranges(importer).size() ? &Ranges(importer)[i] : nullptr;
}

// Text that does not parse gives 0, and the callers treat 0 as a missing id.
std::uint32_t HexValue(const std::u16string& v) {
  std::uint32_t n = 0;
  return ParseHexDigits(v, &n, 8) ? n : 0;
}

// comments.xml

void PassOverText(CWpxImporter&) {}

void EndComment(CWpxImporter& importer) {
  std::u16string& text = State(importer).text;
  // Each paragraph adds its own line break, so the last one is surplus: "ab\r\ncd\r\n" becomes
  // "ab\r\ncd". A text of just "\r\n" is left alone, so a comment with one empty paragraph still
  // has text and is not marked invalid below.
  if (text.size() > 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0) text.resize(text.size() - 2);
  if (CommentRange* c = CurrentComment(importer)) {
    if (!text.empty()) c->textId = importer.m_commentTexts.Add(text);
    else c->flags |= CommentRange::kInvalid;
  }
  text.clear();
}

void CommentHandler(CWpxImporter& importer) {
  if (!IsW(importer, kEl_comment)) return;
  CommentImportState& state = State(importer);
  CStory& story = *importer.m_story;
  state.text.clear();
  story.InsertCommentRange(story.m_comments.size(), CommentRange{});
  // The links run parallel to the ranges, one entry for each at the same index. Anything that adds
  // a range during the import has to resize them as well, or ids would be stored for the wrong
  // comment.
  state.links.resize(story.m_comments.size());
  state.current = story.m_comments.size() - 1;
  CommentRange& c = story.m_comments.back();
  bool haveId = false;
  std::int32_t id = 0;
  while (NextAttribute(importer)) {
    if (!IsWNamespace(Cursor(importer).currentNamespaceIndex)) continue;
    const std::u16string& v = Cursor(importer).Value();
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_author: {
        std::u16string name = v;
        TrimControlAndSpace(name);
        if (!name.empty()) c.authorId = IsUnknownAuthor(name) ? 0 : importer.m_authors.Add(name);
        break;
      }
      case kAttr_date: {
        // A time with its zone is read as given; one without is local time.
        W3cdtfDate date;
        if (ParseW3cdtf(&date, v, 0) || ParseW3cdtf(&date, v, kW3cdtfFromLocal | kW3cdtfZonelessIsUtc))
          c.orderKey = date.fileTime;
        break;
      }
      case kAttr_id: haveId = ParseInt32(v, &id); break;
      default: break;
    }
  }
  if (!haveId) {
    // No range can name it: it is dropped, its content unread.
    c.flags |= CommentRange::kInvalid;
    MarkHandled(importer);
    return;
  }
  c.commentId = CommentKey(id);
  PushHandler(importer, StoryBlockChildHandler, EndComment);
}

void CommentsRootHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_comments)) PushHandler(importer, CommentHandler, RestoreHandler);
}

// The three later parts. Each entry is matched against the current comment first: entries
// in the order of the comments are found at once; others through the maps.

void Advance(CWpxImporter& importer, std::size_t target) {
  CommentImportState& state = State(importer);
  state.current = target + 1 < Ranges(importer).size() ? target + 1 : kNone;
}

std::size_t TargetByParaId(CWpxImporter& importer, std::uint32_t paraId) {
  CommentImportState& state = State(importer);
  // The current comment goes before the map because the map knows only the first holder of an id.
  // If comments 0 and 1 share an id, two entries in order reach 0 and then 1; the map would give 0
  // twice.
  if (state.current < state.links.size() && state.links[state.current].paraId == paraId) return state.current;
  const auto& map = state.lookup->byParaId;
  const auto it = map.find(paraId);
  return it == map.end() ? kNone : it->second;
}

void CommentExHandler(CWpxImporter& importer) {
  if (!(WalkState(importer).Top().localIndex == kEl_commentEx && WalkState(importer).Top().namespaceIndex == kNs_w15))
    return;
  MarkHandled(importer);
  std::uint32_t paraId = 0, parent = 0;
  while (NextAttribute(importer)) {
    if (Cursor(importer).currentNamespaceIndex != kNs_w15) continue;
    if (AttributeIs(importer, kAttr_paraId)) paraId = HexValue(Cursor(importer).Value());
    else if (AttributeIs(importer, kAttr_paraIdParent)) parent = HexValue(Cursor(importer).Value());
  }
  CommentImportState& state = State(importer);
  if (paraId == 0) {
    // An entry without a usable id still uses up its place, so the entry after it is compared with
    // the comment after this one.
    if (state.current != kNone) Advance(importer, state.current);
    return;
  }
  const std::size_t target = TargetByParaId(importer, paraId);
  if (target == kNone) {
    state.current = kNone;
    return;
  }
  // Only the parent's paragraph id is kept here; LinkReplies turns it into a comment id once the
  // later parts have been read.
  state.links[target].paraIdParent = parent;
  Advance(importer, target);
}

void CommentIdHandler(CWpxImporter& importer) {
  if (!(WalkState(importer).Top().localIndex == kEl_commentId && WalkState(importer).Top().namespaceIndex == kNs_w16cid))
    return;
  MarkHandled(importer);
  std::uint32_t paraId = 0, durableId = 0;
  while (NextAttribute(importer)) {
    if (Cursor(importer).currentNamespaceIndex != kNs_w16cid) continue;
    if (AttributeIs(importer, kAttr_paraId)) paraId = HexValue(Cursor(importer).Value());
    else if (AttributeIs(importer, kAttr_durableId)) durableId = HexValue(Cursor(importer).Value());
  }
  CommentImportState& state = State(importer);
  // This part ties a paragraph id to a durable id, so an entry with only one of the two is of no
  // use and merely moves the position on.
  if (paraId == 0 || durableId == 0) {
    if (state.current != kNone) Advance(importer, state.current);
    return;
  }
  const std::size_t target = TargetByParaId(importer, paraId);
  if (target == kNone) {
    state.current = kNone;
    return;
  }
  state.links[target].durableId = durableId;
  Advance(importer, target);
}

void CommentExtensibleHandler(CWpxImporter& importer) {
  if (!(WalkState(importer).Top().localIndex == kEl_commentExtensible &&
        WalkState(importer).Top().namespaceIndex == kNs_w16cex))
    return;
  MarkHandled(importer);
  std::uint32_t durableId = 0;
  W3cdtfDate date;
  bool dated = false;
  while (NextAttribute(importer)) {
    if (Cursor(importer).currentNamespaceIndex != kNs_w16cex) continue;
    if (AttributeIs(importer, kAttr_durableId)) durableId = HexValue(Cursor(importer).Value());
    else if (AttributeIs(importer, kAttr_dateUtc)) dated = ParseW3cdtf(&date, Cursor(importer).Value(), 0);
  }
  CommentImportState& state = State(importer);
  // The entry counts only with an id and a date that parsed to a non-zero time; otherwise the time
  // read from comments.xml stays.
  if (durableId == 0 || !dated || date.fileTime == 0) {
    if (state.current != kNone) Advance(importer, state.current);
    return;
  }
  std::size_t target = kNone;
  if (state.current < state.links.size() && state.links[state.current].durableId == durableId) {
    target = state.current;
  } else {
    const auto& map = state.lookup->byDurableId;
    const auto it = map.find(durableId);
    if (it != map.end()) target = it->second;
  }
  if (target == kNone) {
    state.current = kNone;
    return;
  }
  // The UTC time replaces the one CommentHandler took from the comment's own date attribute.
  Ranges(importer)[target].orderKey = date.fileTime;
  Advance(importer, target);
}

template <std::int32_t Root, std::int32_t Ns, ChildHandler Child>
void LaterPartRoot(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (top.localIndex != Root || top.namespaceIndex != Ns) return;
  // Every later part starts again at the first comment, whatever position the part before it left
  // behind.
  State(importer).current = Ranges(importer).empty() ? kNone : 0;
  PushHandler(importer, Child, RestoreHandler);
}

void IndexParaIds(CommentImportState& state) {
  state.lookup->byParaId.clear();
  for (std::size_t i = 0; i < state.links.size(); ++i)
    if (state.links[i].paraId != 0) state.lookup->byParaId.emplace(state.links[i].paraId, i);
}

void IndexDurableIds(CommentImportState& state) {
  state.lookup->byDurableId.clear();
  for (std::size_t i = 0; i < state.links.size(); ++i)
    if (state.links[i].durableId != 0) state.lookup->byDurableId.emplace(state.links[i].durableId, i);
}

// Each reply names its parent by the parent's paragraph id; the story links comments by
// their ids.
void LinkReplies(CWpxImporter& importer) {
  CommentImportState& state = State(importer);
  auto& ranges = Ranges(importer);
  IndexParaIds(state);
  for (std::size_t i = 0; i < state.links.size() && i < ranges.size(); ++i) {
    const std::uint32_t parent = state.links[i].paraIdParent;
    if (parent == 0) continue;
    const auto it = state.lookup->byParaId.find(parent);
    // A parent id that no comment has, or that leads back to the comment itself, leaves the range
    // without a parent. If comment 0 has paragraph id 0x10 and comment 1 names 0x10 as parent,
    // comment 1 receives the comment id of comment 0.
    if (it != state.lookup->byParaId.end() && it->second != i) ranges[i].parentId = ranges[it->second].commentId;
  }
}

}  // namespace

void ImportComments(CWpxImporter& importer) {
  // Comments can only be read between parts, since the walk state is shared; a call while another
  // part is open throws.
  if (WalkState(importer).partKind != kPartIdle) ThrowInternalError();
  if (!importer.m_story) return;
  CommentImportState& state = State(importer);
  state.text.clear();
  state.links.assign(importer.m_story->m_comments.size(), CommentLinks{});
  state.current = kNone;
  CommentLookup lookup;
  state.lookup = &lookup;
  // The destructor also runs on the early return and when a part throws, so comment mode and the
  // story kind do not leak into later reading. It is declared after the lookup and so is destroyed
  // first, clearing the pointer while the maps still exist.
  struct Done {
    CWpxImporter& importer;
    ~Done() {
      importer.m_stateFlags &= ~kCommentMode;
      importer.m_storyKind = kStoryNone;
      CommentImportState& s = importer.m_comments;
      s.lookup = nullptr;
      s.links.clear();
      s.text.clear();
      s.current = kNone;
    }
  } done{importer};
  importer.m_stateFlags |= kCommentMode;
  importer.m_storyKind = kStoryComments;
  ReadKnownPart(importer, kCommentsSlot, kPartComments, CommentsRootHandler);
  // Comment mode ends here, before the later parts, which hold only attributes about comments
  // already read.
  importer.m_storyKind = kStoryNone;
  importer.m_stateFlags &= ~kCommentMode;
  if (Ranges(importer).empty()) return;
  IndexParaIds(state);
  ReadKnownPart(importer, kExtendedSlot, kPartCommentsExtended, LaterPartRoot<kEl_commentsEx, kNs_w15, CommentExHandler>);
  // The order is fixed: the extensible part names comments by durable id alone, and those ids
  // become known only through this part. If it cannot be read, the extensible part is passed over.
  if (ReadKnownPart(importer, kIdsSlot, kPartCommentIds, LaterPartRoot<kEl_commentsIds, kNs_w16cid, CommentIdHandler>)) {
    IndexDurableIds(state);
    ReadKnownPart(importer, kExtensibleSlot, kPartCommentsExtensible,
                  LaterPartRoot<kEl_commentsExtensible, kNs_w16cex, CommentExtensibleHandler>);
  }
  LinkReplies(importer);
}

void AppendCommentParagraphBreak(CWpxImporter& importer) {
  State(importer).text.append(u"\r\n");
  importer.m_paragraphState = 0;
}

void AppendCommentChar(CWpxImporter& importer, char16_t c) { State(importer).text.push_back(c); }

// Line ends inside the text are dropped with the other control characters, so breaks enter a
// comment only through AppendCommentParagraphBreak. Characters that cannot be kept become a space,
// so the words around them stay apart.
void CommentTextCallback(CWpxImporter& importer, const char16_t* text, std::uint32_t length) {
  std::u16string& out = State(importer).text;
  const auto high = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
  const auto low = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
  for (std::uint32_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    if (high(c) && i + 1 < length && low(text[i + 1])) {
      const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
      // This catches the last two code points of each plane, which are noncharacters. The pair
      // D83F DFFE gives 0x1FFFE, whose low bits match, and one space replaces both units.
      if ((cp & 0xFFFE) == 0xFFFE) {
        out.push_back(u' ');
      } else {
        out.push_back(c);
        out.push_back(text[i + 1]);
      }
      ++i;
    } else if (high(c) || low(c)) {
      out.push_back(u' ');
      // Only an unpaired low surrogate can get here with another low one behind it; the two
      // together give a single space.
      if (i + 1 < length && low(text[i + 1])) ++i;
    } else if (c < 0x20) {
      if (c == u'\t') out.push_back(c);
    } else if ((c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFFFE || c == 0xFFFF) {
      out.push_back(u' ');
    } else {
      out.push_back(c);
    }
  }
}

void CommentRunContentHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (!IsWNamespace(top.namespaceIndex)) return;
  switch (top.localIndex) {
    case kEl_t:
      // Elements inside the text element are ignored; its characters arrive through the callback
      // set on the next line.
      PushHandler(importer, PassOverText, ClearTextHandler);
      WalkState(importer).textCallback = CommentTextCallback;
      break;
    case kEl_tab: MarkHandled(importer); AppendCommentChar(importer, u'\t'); break;
    case kEl_noBreakHyphen: MarkHandled(importer); AppendCommentChar(importer, u'-'); break;
    case kEl_br: MarkHandled(importer); break;
    case kEl_sym: {
      // The symbol's character goes into the text, which carries no font of its own.
      MarkHandled(importer);
      std::uint32_t code = 0;
      bool font = false;
      while (NextAttribute(importer)) {
        if (!IsWNamespace(Cursor(importer).currentNamespaceIndex)) continue;
        if (AttributeIs(importer, kAttr_char) && !ParseHexDigits(Cursor(importer).Value(), &code, 4)) code = 0;
        else if (AttributeIs(importer, kAttr_font)) font = !Cursor(importer).Value().empty();
      }
      const char16_t c = static_cast<char16_t>(code);
      // A symbol without a font name is left out. Going through the callback applies the same
      // filtering as for plain text, so a code that failed to parse, and is therefore 0, adds
      // nothing.
      if (font) CommentTextCallback(importer, &c, 1);
      break;
    }
    default: break;
  }
}

void ReadCommentParagraphId(CWpxImporter& importer) {
  CommentImportState& state = State(importer);
  while (NextAttribute(importer)) {
    if (Cursor(importer).currentNamespaceIndex != kNs_w14 || !AttributeIs(importer, kAttr_paraId)) continue;
    std::uint32_t n = 0;
    // Each call overwrites the id stored before, so a comment of several paragraphs ends up with
    // the id of the last one that carries a readable value.
    if (state.current < state.links.size() && ParseHexDigits(Cursor(importer).Value(), &n, 8))
      state.links[state.current].paraId = n;
  }
}

// The links are filled only while ImportComments runs and are cleared at its end, after which
// every search gives kNone. With duplicate ids the first comment is returned, as in the maps.
std::size_t FindCommentByParaId(const CWpxImporter& importer, std::uint32_t paraId) {
  const CommentImportState& state = importer.m_comments;
  for (std::size_t i = 0; i < state.links.size(); ++i)
    if (state.links[i].paraId == paraId) return i;
  return kNone;
}

}  // namespace ql
