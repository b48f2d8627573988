// StoryDeletionOrderTest.cpp - deleting several ranges of a story one after another gives the
// same story whether the ranges go from the last to the first (positions as they were) or from
// the first to the last (each later range moved down by what went before it), list by list.
// For the story's own lists a batched deletion of cell texts may follow either order; the
// table being read is another matter (TableDeletionOrderTest).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "hostdoc/CStory.h"
#include "hostdoc/FakeDrawingOperations.h"
#include "hostdoc/FakeTableReader.h"
#include "hostdoc/RandomStory.h"
#include "hostdoc/StoryBuilder.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"

namespace {

using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// A random position of the text 1..length.
std::uint32_t Position(std::mt19937& random, std::uint32_t length) { return 1 + random() % length; }

// One story from the seed: runs in fields, paragraphs, one section over it all, cell records
// over consecutive stretches, and every range list with starts and ends anywhere.
void Build(std::uint32_t seed, ql::CWpxImporter& importer, ql::CStory& s) {
  std::mt19937 random(seed);
  s.m_kind = 0;  // the main body: comments and note references follow deletions
  test::StoryBuilder b(s);
  test::RandomPieces(random, 2, 14, s, b);
  const std::uint32_t n = s.TextLength();
  s.m_sectionRanges = {{1, 1, n}};
  s.m_sectionEnd = n;
  for (std::uint32_t at = 1; at <= n;) {
    const std::uint32_t last = std::min<std::uint32_t>(n, at + random() % 8);
    ql::CellRecord c;
    c.SetFirst(at);
    c.SetLast(last);
    s.m_tables.cells.push_back(c);
    at = last + 1;
  }
  for (int i = 0; i < 4; ++i) {
    std::uint32_t a = Position(random, n), e = Position(random, n);
    if (a > e) std::swap(a, e);
    const bool open = random() % 5 == 0;
    ql::NamedRange r;
    r.start = a;
    r.end = open ? 0 : e;
    s.m_namedRanges.push_back(r);
    auto p = ql::NewRangePermission();
    p->m_editor = 1;
    p->m_start = a;
    p->m_end = open ? 0 : e;
    s.m_permissions.push_back(p);
    ql::RevisionRange v;
    v.start = a;
    v.end = open ? 0 : e;
    s.m_revisions.push_back(v);
    ql::CommentRange c;
    c.flags = ql::CommentRange::kStartMet | (open ? 0 : ql::CommentRange::kEndMet);
    c.start = a;
    c.end = open ? 0 : e;
    s.m_comments.push_back(c);
    s.m_objects.push_back(std::make_shared<ql::CObject>());
    s.m_objects.back()->charPos = Position(random, n);
    s.m_frames.push_back(std::make_shared<ql::CFIShape>());
    s.m_frames.back()->anchorCharPos = Position(random, n);
  }
  importer.m_fieldState = 0x2;
  importer.m_fieldStart = Position(random, n);
  importer.m_fieldSeparator = Position(random, n);
  importer.m_fieldPositions.clear();
  for (int i = 0; i < 3; ++i) importer.m_fieldPositions.push_back(Position(random, n));
  std::sort(importer.m_fieldPositions.begin(), importer.m_fieldPositions.end());
}

// Sorted disjoint ranges, each inside one cell record as the merge passes delete a cell's
// text: whole cells (so that neighbours touch) or a part of one. Over the edge of a cell
// record the order would show: the records a range cuts keep their positions.
Ranges RangesOf(std::uint32_t seed, const ql::CStory& s) {
  std::mt19937 random(seed ^ 0x5bd1e995u);
  Ranges out;
  for (const ql::CellRecord& c : s.m_tables.cells) {
    // The story's last paragraph stays, as the one after a table does.
    if (out.size() == 6 || c.Last() == s.TextLength() || random() % 3 != 0) continue;
    std::uint32_t first = c.First(), last = c.Last();
    if (random() % 2) {
      first += random() % (last - first + 1);
      last = first + random() % (last - first + 1);
    }
    out.emplace_back(first, last);
  }
  return out;
}

// Every list the deletion keeps, as one line each.
std::vector<std::string> Lists(const ql::CWpxImporter& importer, const ql::CStory& s) {
  std::vector<std::string> out;
  const auto line = [&](const char* name, auto&& each) {
    std::ostringstream o;
    o << name << ":";
    each(o);
    out.push_back(o.str());
  };
  line("text", [&](auto& o) { o << s.TextLength(); });
  out.push_back("paragraphs: " + test::ParaRuns(s) + " formats " + std::to_string(s.m_paraFormats.size()));
  out.push_back("runs: " + test::CharRuns(s) + " formats " + std::to_string(s.m_charFormats.size()));
  line("field data", [&](auto& o) {
    for (const auto& item : s.m_fieldData.Items()) o << " " << item->Key();
  });
  line("ends", [&](auto& o) { o << " " << s.m_paragraphEnd << " " << s.m_runEnd << " " << s.m_sectionEnd; });
  line("sections", [&](auto& o) {
    for (const auto& r : s.m_sectionRanges) o << " " << r.first << "-" << r.last;
  });
  line("cells", [&](auto& o) {
    for (const auto& c : s.m_tables.cells) o << " " << c.First() << "-" << c.Last();
  });
  line("named", [&](auto& o) {
    // A dropped open bookmark, like a dead permission or an invalid comment below, no longer
    // follows the text: where it stays depends on the order.
    for (const auto& r : s.m_namedRanges) {
      if (r.end == 0 && (r.flags & ql::NamedRange::kDropped))
        o << " dropped";
      else
        o << " " << r.start << "-" << r.end << "/" << r.flags;
    }
  });
  line("permissions", [&](auto& o) {
    for (const auto& p : s.m_permissions) {
      if (p->m_editor == 0)
        o << " dead";
      else
        o << " " << p->m_start << "-" << p->m_end;
    }
  });
  line("revisions", [&](auto& o) {
    for (const auto& r : s.m_revisions) o << " " << r.start << "-" << r.end;
  });
  line("comments", [&](auto& o) {
    for (const auto& c : s.m_comments) {
      if (c.flags & ql::CommentRange::kInvalid)
        o << " invalid";
      else
        o << " " << c.start << "-" << c.end << "/" << c.flags;
    }
  });
  line("objects", [&](auto& o) {
    for (const auto& x : s.m_objects) o << " " << x->charPos;
  });
  line("frames", [&](auto& o) {
    for (const auto& f : s.m_frames) o << " " << f->anchorCharPos;
  });
  line("field positions", [&](auto& o) {
    o << " " << importer.m_fieldStart << " " << importer.m_fieldSeparator << " |";
    for (std::uint32_t p : importer.m_fieldPositions) o << " " << p;
  });
  return out;
}

std::string Describe(const Ranges& ranges) {
  std::string out;
  for (auto [f, l] : ranges) out += " " + std::to_string(f) + "-" + std::to_string(l);
  return out;
}

// The run tails compared in full, not only by count.
bool SameTails(const ql::CStory& a, const ql::CStory& b) {
  if (a.m_charRuns.size() != b.m_charRuns.size()) return false;
  for (std::size_t i = 0; i < a.m_charRuns.size(); ++i)
    if (a.m_charRuns[i].tail != b.m_charRuns[i].tail) return false;
  return true;
}

TEST(StoryDeletionOrderTest, LastToFirstEqualsFirstToLastMovedDown) {
  int compared = 0;
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    test::ResetDrawing();
    test::TableAdjustCalls().clear();
    ql::CWpxImporter importerA, importerB;
    ql::CStory a(&importerA), b(&importerB);
    Build(seed, importerA, a);
    Build(seed, importerB, b);
    const Ranges ranges = RangesOf(seed, a);
    if (ranges.empty()) continue;
    // The open field's start and separator at the ranges' edges: one strictly inside a range
    // (before its last character) stays where it was, so the order shows there.
    std::vector<std::uint32_t> edges{1, a.TextLength()};
    for (auto [first, last] : ranges) edges.insert(edges.end(), {first - 1, last, last + 1});
    for (ql::CWpxImporter* im : {&importerA, &importerB}) {
      im->m_fieldStart = edges[seed % edges.size()];
      im->m_fieldSeparator = edges[(seed / 3) % edges.size()];
    }
    for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) a.DeleteRange(r->first, r->second, 0, 0);
    std::uint32_t gone = 0;
    for (auto [first, last] : ranges) {
      b.DeleteRange(first - gone, last - gone, 0, 0);
      gone += last - first + 1;
    }
    ASSERT_EQ(Lists(importerA, a), Lists(importerB, b)) << "seed " << seed << ", ranges" << Describe(ranges);
    ASSERT_TRUE(SameTails(a, b)) << "seed " << seed << ", ranges" << Describe(ranges);
    ++compared;
  }
  EXPECT_GT(compared, 300);  // the generator must give ranges to most stories
}

}  // namespace
