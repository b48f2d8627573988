// CommentsPart.cpp - the four comment parts of an export: the comment texts as paragraphs
// ("/word/comments.xml"), their paragraph links and done state, their durable ids and their
// UTC dates, from the comments the story writer collected; the lists are emptied after.
#include "export/core/CWpxExporter.h"

#include <cstdio>

#include "export/core/WNodes.h"
#include "frame/Errors.h"
#include "frame/W3cdtf.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/NameTables.h"
#include "ooxml/generated/OoxmlNames.h"
#include "package/generated/PackageTables.h"
#include "parsers/Document.h"
#include "parsers/Element.h"

namespace ql {
namespace {
using wnode::Add;

// Writes the exporter root's comment list out four times, one package part per pass, each with its
// own small entry writer. The first pass writes the texts, numbers their paragraphs and stores
// each comment's last paragraph number in the list. The other three passes identify a comment by
// that number or by its id, so the text part has to come first. With an empty list none of the
// parts is created.
constexpr char16_t kIgnorable[] = u"w14 w15 w16cex w16cid";

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Always eight upper-case digits, zero-padded: 26 gives "0000001A". The ninth byte of the buffer
// takes the terminator and is not copied.
std::u16string Hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return std::u16string(text, text + 8);
}

// A root of prefix in its own namespace that declares the comment parts' namespace list.
void CreateCommentRoot(CWpxDomTree& tree, std::int32_t element, std::int32_t ns, const char16_t* prefix,
                       std::uint32_t prefixLength) {
  // The root's own namespace reaches CreateRootElement through row, so it is left out here and not
  // listed twice. The plain w namespace is not in the list, so comments.xml gets all five extras.
  std::vector<std::uint32_t> extra;
  for (std::uint32_t n : {std::uint32_t(kNs_mc), std::uint32_t(kNs_w14), std::uint32_t(kNs_w15),
                          std::uint32_t(kNs_w16cex), std::uint32_t(kNs_w16cid)})
    if (n != static_cast<std::uint32_t>(ns)) extra.push_back(n);
  const NamespaceRow& row = kNamespaces[ns];
  // The length leaves out the literal's terminating null. A prefix in the ignorable list must be
  // declared on the root, which the extra list and the root's own namespace see to.
  tree.SetElement(CreateRootElement(static_cast<std::uint32_t>(element), prefix, prefixLength, row.uri, row.length, extra,
                                    kIgnorable, static_cast<std::uint32_t>(std::size(kIgnorable) - 1)));
}

// A null node, or one without an element, is skipped, so callers can pass the result of Add
// unchecked.
void Set(CWpxDomNode* node, std::int32_t attribute, std::u16string_view value, const char16_t* prefix,
         std::uint32_t prefixLength) {
  if (node && node->Element()) SetAttribute(*node->Element(), static_cast<std::uint32_t>(attribute), value, prefix, prefixLength);
}

// The paragraphs of one comment's text under comment, numbered from the exporter's counter.
std::uint32_t WriteCommentText(CWpxExporter& ex, CWpxDomNode* comment, std::u16string_view text) {
  std::uint32_t last = 0;
  std::size_t at = 0;
  bool first = true;
  // The body runs before the test, so an empty text still gives one paragraph. "a\n" gives one
  // paragraph, "a\n\nb" gives three with an empty one in the middle.
  do {
    std::size_t end = text.find(u'\n', at);
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string_view para = text.substr(at, end - at);
    CWpxDomNode* p = Add(comment, kEl_p);
    // The counter belongs to the root exporter, so numbers stay distinct across comments and
    // across nested exporters.
    last = ++ex.m_root->m_commentParagraphId;
    Set(p, kAttr_paraId, Hex8(last), u"w14", 3);
    CWpxDomNode* run = nullptr;
    // The reference mark goes into the first paragraph only. Its run stays open, so the text that
    // follows joins it.
    if (first) {
      run = Add(p, kEl_r);
      Add(run, kEl_annotationRef);
      first = false;
    }
    std::u16string pending;
    // Moves the collected text into one text element, opening a run if none is open. It has to run
    // before any break or hyphen is added, or the text would land behind it. The preserve
    // attribute keeps leading and trailing spaces.
    auto flush = [&] {
      if (pending.empty()) return;
      if (run == nullptr) run = Add(p, kEl_r);
      CWpxDomNode* t = Add(run, kEl_t);
      if (t && t->Element()) {
        SetAttribute(*t->Element(), static_cast<std::uint32_t>(kAttr_space), u"preserve", u"xml", 3);
        t->AppendText(pending);
      }
      pending.clear();
    };
    // A carriage return matches an empty branch and vanishes, so "a\r\nb" gives the paragraphs "a"
    // and "b".
    for (std::size_t i = 0; i < para.size(); ++i) {
      const char16_t c = para[i];
      if (c == 0x0009) {
        pending.push_back(c);
      } else if (c == 0x000B) {
        // The break closes the current run: "ab", 0x000B, "cd" becomes one run with the text "ab"
        // and the break, then a second run with "cd".
        flush();
        if (run == nullptr) run = Add(p, kEl_r);
        Set(Add(run, kEl_br), kAttr_type, u"textWrapping", u"w", 1);
        run = nullptr;
      } else if (c == 0x000D) {
      } else if (c == 0x001E || c == 0x001F) {
        // The hyphen element gets a run to itself, and clearing run makes later text open a new
        // one.
        flush();
        Add(Add(p, kEl_r), kEl_softHyphen);
        run = nullptr;
      } else if (IsHigh(c) && i + 1 < para.size() && IsLow(para[i + 1])) {
        // Both halves of a surrogate pair are taken together; the extra step of i keeps the low
        // half from being seen as a lone one.
        pending.push_back(c);
        pending.push_back(para[++i]);
      } else if (c < 0x21 || (c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFFFE || c == 0xFFFF || IsHigh(c) || IsLow(c)) {
        // Remaining control characters, lone surrogates and the listed noncharacters become one
        // space each, because XML text cannot hold most of them. The range below 0x21 includes the
        // ordinary space, which maps to itself.
        pending.push_back(u' ');
      } else {
        pending.push_back(c);
      }
    }
    flush();
    at = end + 1;
  } while (at < text.size());
  // The extended comment part refers to a comment by its last paragraph, hence the last number and
  // not the first.
  return last;
}

// The W3CDTF text of a FILETIME in UTC, to the millisecond only when it has milliseconds.
bool UtcText(platform::FileTime ft, std::u16string* out) {
  W3cdtfDate date;
  if (!DateFromFileTime(&date, &ft)) return false;
  // A FILETIME counts 100-nanosecond steps, so dividing by 10000 gives milliseconds: 12345670000
  // gives 1234567, whose remainder 567 raises the precision. A rest below one millisecond is
  // dropped.
  if ((ft / 10000) % 1000 != 0) date.precision = 6;
  return FormatW3cdtf(date, out, 0);
}

// One comment part: where it goes, and its root element in the part's own namespace.
struct CommentPart {
  const char16_t* name;
  std::uint32_t contentType;
  // ns is also the index of the part's row in kNamespaces.
  std::int32_t element, ns;
  const char16_t* prefix;
  // Must equal the number of characters in prefix, such as 3 for "w15".
  std::uint32_t prefixLength;
  // An attribute of the part's namespace on a node.
  void Set(CWpxDomNode* node, std::int32_t attribute, std::u16string_view value) const {
    // The qualification is needed because the member Set hides the free function of that name.
    ql::Set(node, attribute, value, prefix, prefixLength);
  }
};

constexpr CommentPart kComments{u"/word/comments.xml", kCt_commentsXml, kEl_comments, kNs_w, u"w", 1};
constexpr CommentPart kCommentsExtended{u"/word/commentsExtended.xml", kCt_commentsExtendedXml, kEl_commentsEx,
                                        kNs_w15, u"w15", 3};
constexpr CommentPart kCommentsIds{u"/word/commentsIds.xml", kCt_commentsIdsXml, kEl_commentsIds, kNs_w16cid,
                                   u"w16cid", 6};
constexpr CommentPart kCommentsExtensible{u"/word/commentsExtensible.xml", kCt_commentsExtensibleXml,
                                          kEl_commentsExtensible, kNs_w16cex, u"w16cex", 6};

// Writes one comment part: its root, then `entry` (tree, comment) for every comment.
template <class Entry>
void WriteCommentPart(CWpxExporter& ex, const CommentPart& part, Entry entry) {
  CWpxPackageRelation* rel = nullptr;
  CWpxDomTree* tree = ex.AddPartWithRelationship(part.name, part.contentType, &rel);
  if (tree == nullptr) ThrowInternalError();
  CreateCommentRoot(*tree, part.element, part.ns, part.prefix, part.prefixLength);
  // The entry gets the list element itself, not a copy, which lets the first pass store
  // lastParagraph for the later ones.
  for (CWpxExporter::ExportComment& c : ex.m_root->m_comments) entry(tree, c);
  tree->Attach(true);
  tree->Release();
}

}  // namespace

void CWpxExporter::WriteCommentParts() {
  CWpxExporter& root = *m_root;
  if (root.m_comments.empty()) return;
  WriteCommentPart(*this, kComments, [&](CWpxDomTree* tree, ExportComment& c) {
    CWpxDomNode* comment = Add(tree, kEl_comment);
    if (comment && comment->Element())
      SetAttributeInt(*comment->Element(), static_cast<std::uint32_t>(kAttr_id), static_cast<std::int32_t>(c.id), u"w", 1);
    std::u16string author;
    // Author numbers count from 1 and 0 means none: 2 picks m_commentAuthors[1]. A number past the
    // list leaves the author attribute empty.
    if (c.author == 0) author = u"Unknown";
    else if (c.author <= root.m_commentAuthors.size()) author = root.m_commentAuthors[c.author - 1];
    kComments.Set(comment, kAttr_author, author);
    // A zero date, or one that fails to convert, leaves the attribute out; the comment is still
    // written.
    if (c.date != 0) {
      W3cdtfDate date;
      std::u16string text;
      if (DateFromFileTime(&date, &c.date) && FormatW3cdtf(date, &text, kW3cdtfLocalTime)) kComments.Set(comment, kAttr_date, text);
    }
    // Text numbers count from 1 as well. Zero or a number past the list gives an empty text, which
    // still makes one paragraph.
    const std::u16string_view text =
        c.text != 0 && c.text <= root.m_commentTexts.size() ? std::u16string_view(root.m_commentTexts[c.text - 1]) : std::u16string_view();
    c.lastParagraph = WriteCommentText(*this, comment, text);
  });
  WriteCommentPart(*this, kCommentsExtended, [&](CWpxDomTree* tree, const ExportComment& c) {
    if (c.lastParagraph == 0) return;
    CWpxDomNode* e = Add(tree, kEl_commentEx, kNs_w15);
    kCommentsExtended.Set(e, kAttr_paraId, Hex8(c.lastParagraph));
    // The parent is a position counted from 1, so 3 means m_comments[2]. It may stand later in the
    // list than its reply, since the first pass has already numbered every comment.
    if (c.parent != 0 && c.parent <= root.m_comments.size() && root.m_comments[c.parent - 1].lastParagraph != 0)
      kCommentsExtended.Set(e, kAttr_paraIdParent, Hex8(root.m_comments[c.parent - 1].lastParagraph));
    kCommentsExtended.Set(e, kAttr_done, u"0");
  });
  WriteCommentPart(*this, kCommentsIds, [&](CWpxDomTree* tree, const ExportComment& c) {
    if (c.lastParagraph == 0) return;
    CWpxDomNode* e = Add(tree, kEl_commentId, kNs_w16cid);
    kCommentsIds.Set(e, kAttr_paraId, Hex8(c.lastParagraph));
    // The durable id is the comment id in hex: id 12 is "12" in the text part and "0000000C" here.
    // The extensible part repeats it, which ties the two entries together.
    kCommentsIds.Set(e, kAttr_durableId, Hex8(c.id));
  });
  WriteCommentPart(*this, kCommentsExtensible, [&](CWpxDomTree* tree, const ExportComment& c) {
    std::u16string utc;
    // The date is converted before the node is added, so a failure leaves no entry without a date.
    if (c.date == 0 || c.lastParagraph == 0 || !UtcText(c.date, &utc)) return;
    CWpxDomNode* e = Add(tree, kEl_commentExtensible, kNs_w16cex);
    kCommentsExtensible.Set(e, kAttr_durableId, Hex8(c.id));
    kCommentsExtensible.Set(e, kAttr_dateUtc, utc);
  });
  // A second call finds this list empty and returns at once.
  root.m_comments.clear();
  root.m_commentAuthors.clear();
  root.m_commentTexts.clear();
}

}  // namespace ql
