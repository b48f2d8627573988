// StoryDeferredDeletionTest.cpp - deletions kept and made in one walk leave a story exactly as
// making them one by one does: the text, every run with its tail, the formats, the field data,
// every range list with its dead entries, and the calls that move the table being read.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "hostdoc/CStory.h"
#include "hostdoc/FakeDrawingOperations.h"
#include "hostdoc/FakeTableReader.h"
#include "hostdoc/RandomStory.h"
#include "hostdoc/StoryBuilder.h"
#include "import/core/CTable.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"

namespace {

struct Deletion {
  std::uint32_t first, last, fieldId;
  std::uint8_t options;
};

std::uint32_t Position(std::mt19937& random, std::uint32_t length) { return 1 + random() % length; }

// A story from the seed with every list a deletion moves, positions anywhere.
void Build(std::uint32_t seed, ql::CWpxImporter& importer, ql::CStory& s) {
  std::mt19937 random(seed);
  s.m_kind = 0;
  test::StoryBuilder b(s);
  test::RandomPieces(random, 4, 30, s, b);
  // Empty runs at random places, some in fields: the deletion drops or keeps them by their field.
  for (int i = 0, n = static_cast<int>(random() % 4); i < n; ++i) {
    const std::uint32_t at = Position(random, s.TextLength());
    auto it = std::find_if(s.m_charRuns.begin(), s.m_charRuns.end(), [at](const auto& r) { return r.start >= at; });
    if (it == s.m_charRuns.end()) continue;
    ql::CharacterRun empty = test::RunTail(static_cast<std::uint16_t>(1 + random() % 3), static_cast<std::uint16_t>(random() % 3));
    empty.start = it->start;
    empty.length = 0;
    s.m_charRuns.insert(it, empty);
  }
  const std::uint32_t n = s.TextLength();
  s.m_sectionRanges = {{1, 1, random() % 4 == 0 ? 0 : n}};
  s.m_sectionEnd = s.m_sectionRanges[0].last;
  for (std::uint32_t at = 1; at <= n;) {
    const std::uint32_t last = std::min<std::uint32_t>(n, at + random() % 8);
    ql::CellRecord c;
    c.SetFirst(at);
    c.SetLast(last);
    s.m_tables.cells.push_back(c);
    at = last + 1;
  }
  for (int i = 0; i < 8; ++i) {
    std::uint32_t a = Position(random, n), e = Position(random, n);
    if (a > e) std::swap(a, e);
    const bool open = random() % 5 == 0;
    ql::NamedRange r;
    r.start = a;
    r.end = open ? 0 : e;
    // Dropped and reserved ones, and one that ends before it begins, follow rules of their own.
    r.flags = random() % 6 == 0 ? ql::NamedRange::kDropped : random() % 8 == 0 ? ql::NamedRange::kReserved : 0;
    if (!open && a < e && random() % 10 == 0) std::swap(r.start, r.end);
    s.m_namedRanges.push_back(r);
    // Ranges that end before they begin die at the first deletion; dead ones stay where they are.
    const bool backwards = !open && random() % 8 == 0;
    auto p = ql::NewRangePermission();
    p->m_editor = random() % 8 == 0 ? 0 : 1;
    p->m_start = backwards ? e : a;
    p->m_end = open ? 0 : backwards ? a : e;
    s.m_permissions.push_back(p);
    ql::RevisionRange v;
    v.start = p->m_start;
    v.end = p->m_end;
    s.m_revisions.push_back(v);
    ql::CommentRange c;
    c.flags = (random() % 8 == 0 ? 0 : ql::CommentRange::kStartMet) | (open ? 0 : ql::CommentRange::kEndMet) |
              (random() % 8 == 0 ? ql::CommentRange::kInvalid : 0);
    c.start = p->m_start;
    c.end = p->m_end;
    s.m_comments.push_back(c);
    s.m_objects.push_back(std::make_shared<ql::CObject>());
    s.m_objects.back()->charPos = Position(random, n);
    s.m_frames.push_back(std::make_shared<ql::CFIShape>());
    s.m_frames.back()->anchorCharPos = Position(random, n);
    if (random() % 2) s.m_frames.back()->flags |= ql::CFIShape::kAnchored;
  }
  importer.m_fieldState = 0x2;
  importer.m_fieldStart = Position(random, n);
  importer.m_fieldSeparator = Position(random, n);
  importer.m_fieldPositions.clear();
  for (int i = 0; i < 3; ++i) importer.m_fieldPositions.push_back(Position(random, n));
  std::sort(importer.m_fieldPositions.begin(), importer.m_fieldPositions.end());
  // An open table being read: each deletion moves it.
  s.m_tables.root = std::make_shared<ql::CTable>();
}

// Deletions one after another at the positions left by the ones before: mostly front to
// back, some touching the one before (as the cells of a merge do), now and then one further
// forward again, which the deferral makes before going on.
std::vector<Deletion> DeletionsOf(std::uint32_t seed, std::uint32_t length) {
  std::mt19937 random(seed ^ 0x9e3779b9u);
  std::vector<Deletion> out;
  std::uint32_t at = 1;
  const int count = 1 + static_cast<int>(random() % 8);
  for (int i = 0; i < count && length > 1; ++i) {
    if (random() % 6 == 0) at = Position(random, length);  // backwards, or anywhere
    else if (random() % 3 != 0) at += random() % 6;        // touching the one before when 0
    if (at > length) break;
    const std::uint32_t size = 1 + random() % std::min<std::uint32_t>(length - at + 1, 9);
    const std::uint32_t fieldId = random() % 5 == 0 ? 1 + random() % 3 : 0;
    out.push_back({at, at + size - 1, fieldId, static_cast<std::uint8_t>(random() % 4 == 0 ? 1 : 0)});
    length -= size;
  }
  return out;
}

std::string Describe(const std::vector<Deletion>& ds) {
  std::string out;
  for (const Deletion& d : ds)
    out += " " + std::to_string(d.first) + "-" + std::to_string(d.last) + (d.fieldId ? "f" + std::to_string(d.fieldId) : "") +
           (d.options ? "o" : "");
  return out;
}

// Everything a deletion touches, dead entries and stale positions included.
std::vector<std::string> State(const ql::CWpxImporter& importer, const ql::CStory& s) {
  std::vector<std::string> out;
  const auto line = [&](const char* name, auto&& each) {
    std::ostringstream o;
    o << name << ":";
    each(o);
    out.push_back(o.str());
  };
  line("text", [&](auto& o) {
    for (char16_t c : s.m_text) o << static_cast<char>(c == u'\n' ? '|' : 'x');
  });
  line("paragraphs", [&](auto& o) {
    for (const auto& r : s.m_paraRuns) o << " " << r.first << "-" << r.last << "/" << r.format;
  });
  line("paragraph formats", [&](auto& o) {
    for (const auto& f : s.m_paraFormats) o << " " << ql::le::U16(f, 6);
  });
  line("runs", [&](auto& o) {
    for (const auto& r : s.m_charRuns) {
      o << " " << r.start << "+" << r.length << ":";
      for (std::uint8_t byte : r.tail) o << int(byte) << ".";
    }
  });
  line("run formats", [&](auto& o) {
    for (const auto& f : s.m_charFormats) o << " " << int(f[0]);
  });
  line("field data", [&](auto& o) {
    for (const auto& item : s.m_fieldData.Items()) o << " " << item->Key();
    o << " current " << s.m_fieldData.m_currentKey;
  });
  line("ends", [&](auto& o) { o << " " << s.m_paragraphEnd << " " << s.m_runEnd << " " << s.m_sectionEnd; });
  line("sections", [&](auto& o) {
    for (const auto& r : s.m_sectionRanges) o << " " << r.first << "-" << r.last;
  });
  line("cells", [&](auto& o) {
    for (const auto& c : s.m_tables.cells) o << " " << c.First() << "-" << c.Last();
  });
  line("named", [&](auto& o) {
    for (const auto& r : s.m_namedRanges) o << " " << r.start << "-" << r.end << "/" << r.flags;
  });
  line("permissions", [&](auto& o) {
    for (const auto& p : s.m_permissions) o << " " << p->m_start << "-" << p->m_end << "/" << p->m_editor;
  });
  line("revisions", [&](auto& o) {
    for (const auto& r : s.m_revisions) o << " " << r.start << "-" << r.end;
  });
  line("comments", [&](auto& o) {
    for (const auto& c : s.m_comments) o << " " << c.start << "-" << c.end << "/" << c.flags;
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

std::string TableCalls() {
  std::string out;
  for (const auto& c : test::TableAdjustCalls())
    out += " " + std::to_string(c.first) + "-" + std::to_string(c.last) + "/" + std::to_string(c.fieldId);
  return out;
}

TEST(StoryDeferredDeletionTest, OneWalkEqualsOneByOne) {
  for (std::uint32_t seed = 1; seed <= 1500; ++seed) {
    test::ResetDrawing();
    ql::CWpxImporter importerA, importerB;
    ql::CStory a(&importerA), b(&importerB);
    Build(seed, importerA, a);
    Build(seed, importerB, b);
    const std::vector<Deletion> deletions = DeletionsOf(seed, a.TextLength());
    test::TableAdjustCalls().clear();
    for (const Deletion& d : deletions) a.DeleteRange(d.first, d.last, d.options, d.fieldId);
    const std::string callsA = TableCalls();
    test::TableAdjustCalls().clear();
    ASSERT_TRUE(b.DeferDeletions());
    EXPECT_FALSE(b.DeferDeletions());  // already deferring: the first caller ends it
    for (const Deletion& d : deletions) b.DeleteRange(d.first, d.last, d.options, d.fieldId);
    // The table being read follows every deletion as it is asked for.
    EXPECT_EQ(TableCalls(), callsA) << "seed " << seed;
    b.ApplyDeferredDeletions();
    ASSERT_EQ(State(importerA, a), State(importerB, b)) << "seed " << seed << ", deletions" << Describe(deletions);
  }
}

// Runs out of order cannot be walked: each deletion is then made on its own, with the same
// result as without the deferral.
TEST(StoryDeferredDeletionTest, RunsOutOfOrderAreDeletedOneByOne) {
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    test::ResetDrawing();
    ql::CWpxImporter importerA, importerB;
    ql::CStory a(&importerA), b(&importerB);
    Build(seed, importerA, a);
    Build(seed, importerB, b);
    if (a.m_charRuns.size() < 3 || a.m_paraRuns.size() < 2) continue;
    for (ql::CStory* s : {&a, &b}) {
      std::swap(s->m_charRuns[0], s->m_charRuns[2]);
      std::swap(s->m_paraRuns[0], s->m_paraRuns[1]);
    }
    const std::vector<Deletion> deletions = DeletionsOf(seed, a.TextLength());
    for (const Deletion& d : deletions) a.DeleteRange(d.first, d.last, d.options, d.fieldId);
    b.DeferDeletions();
    for (const Deletion& d : deletions) b.DeleteRange(d.first, d.last, d.options, d.fieldId);
    b.ApplyDeferredDeletions();
    ASSERT_EQ(State(importerA, a), State(importerB, b)) << "seed " << seed << ", deletions" << Describe(deletions);
  }
}

// A deletion from beyond the text fails at once, as it does when made on its own, and
// positions count the deletions kept before it.
TEST(StoryDeferredDeletionTest, PositionBeyondTheTextFailsAtOnce) {
  ql::CWpxImporter importer;
  ql::CStory s(&importer);
  test::StoryBuilder(s).Run(u"abcdef").Para();
  ASSERT_EQ(s.TextLength(), 7u);
  s.DeferDeletions();
  s.DeleteRange(2, 4, 0, 0);
  EXPECT_THROW(s.DeleteRange(6, 6, 0, 0), std::out_of_range);
  s.DeleteRange(5, 5, 0, 0);  // the end of the text left
  s.ApplyDeferredDeletions();
  EXPECT_EQ(s.m_text, u"aef\n");
  EXPECT_EQ(test::CharRuns(s), "1+4:1");
  EXPECT_EQ(test::ParaRuns(s), "1-4/1");
}

}  // namespace
