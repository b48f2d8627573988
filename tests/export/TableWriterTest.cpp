// TableWriterTest.cpp - host tables as w:tbl: properties, grid, spans, merges, borders,
// margins, nesting, the maker's cell extension, the checks of hostile table data, and a
// seeded generator whose tables must keep their structure and cell text.
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "ExportFixture.h"
#include "FieldRecords.h"

namespace ql::test {
namespace {

using ::test::Rec;

struct HostCell {
  std::uint16_t first = 0, last = 0;
  std::int32_t left = 0, width = 1000;
  std::uint16_t format = 1, flags = 0, name = 0;
};

struct HostTable {
  std::uint16_t rows = 0, columns = 0;
  std::vector<HostCell> cells;
};

// A cell format record (28 bytes) with its extension (52): widths left, top, right, bottom.
struct Format {
  std::array<std::int16_t, 4> borders{};
  std::array<std::int16_t, 4> margins{};
  std::uint32_t background = 0x50000000;
  std::uint8_t valign = 0, rowFlags = 0;
  std::int16_t height = 0;
  std::array<std::uint32_t, 4> colors{0x40000000, 0x40000000, 0x40000000, 0x40000000};

  Bytes Record() const {
    Rec r(28);
    for (std::size_t s = 0; s < 4; ++s) r.U16(2 * s, static_cast<std::uint16_t>(borders[s]));
    for (std::size_t s = 0; s < 4; ++s) r.U16(8 + 2 * s, static_cast<std::uint16_t>(margins[s]));
    r.U32(16, background).U8(20, valign).U8(21, rowFlags).U16(22, static_cast<std::uint16_t>(height));
    return r.bytes();
  }
  Bytes Extension() const {
    Rec r(52);
    for (std::size_t s = 0; s < 4; ++s) r.U32(4 + 4 * s, colors[s]);
    return r.bytes();
  }
};

// A one-block document: paragraphs (each but the last ends with a paragraph mark), tables
// over them, cell formats and optional cell extensions (formula and number-format string
// ids, value type) and block strings.
struct Doc {
  std::vector<std::u16string> paragraphs;
  std::vector<HostTable> tables;
  std::vector<Format> formats{Format{}};
  std::vector<std::array<std::uint16_t, 3>> cellExtensions;
  std::vector<std::u16string> strings;
  // Section ranges {section, first, last}; empty: one section over the text.
  std::vector<std::array<std::uint16_t, 3>> sections;
  // Table-of-contents records (49 bytes each).
  std::vector<Bytes> tocRecords;
  // Character runs and mark records (none: the block has no runs).
  std::vector<Bytes> charRuns, marks;
  // Tracked changes {start, end, flags}: the characters after start up to end.
  std::vector<std::array<std::uint32_t, 3>> revisions;

  std::u16string Text() const {
    std::u16string t;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
      t += paragraphs[i];
      if (i + 1 < paragraphs.size()) t += u'\n';
    }
    return t;
  }
  // The first character of paragraph i and the last (its mark) of paragraph j, 1-based.
  std::pair<std::uint16_t, std::uint16_t> Span(std::size_t i, std::size_t j) const {
    std::uint16_t at = 1, first = 0;
    for (std::size_t k = 0; k <= j; ++k) {
      if (k == i) first = at;
      at = static_cast<std::uint16_t>(at + paragraphs[k].size() + 1);
    }
    return {first, static_cast<std::uint16_t>(at - 1)};
  }
  HostCell CellOver(std::size_t i, std::size_t j, std::int32_t left, std::int32_t width, std::uint16_t flags = 0) const {
    const auto [first, last] = Span(i, j);
    return {first, last, left, width, 1, flags, 0};
  }
  Bytes Stream() const {
    const std::u16string text = Text();
    Bytes paras;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
      const auto [first, last] = Span(i, i);
      const Bytes p = ::test::ParaRun(1, first, last);
      paras.insert(paras.end(), p.begin(), p.end());
    }
    Bytes tableBytes, props, ext, cellExt;
    std::size_t cells = 0;
    for (const HostTable& t : tables) {
      const Bytes head = Rec(12).U16(0, t.rows).U16(2, t.columns);
      tableBytes.insert(tableBytes.end(), head.begin(), head.end());
      for (const HostCell& c : t.cells) {
        const Bytes b = Rec(18).U16(0, c.first).U16(2, c.last).U32(4, static_cast<std::uint32_t>(c.left))
                            .U32(8, static_cast<std::uint32_t>(c.width)).U16(12, c.format).U16(14, c.flags).U16(16, c.name);
        tableBytes.insert(tableBytes.end(), b.begin(), b.end());
        ++cells;
      }
    }
    for (const Format& f : formats) {
      const Bytes r = f.Record(), e = f.Extension();
      props.insert(props.end(), r.begin(), r.end());
      ext.insert(ext.end(), e.begin(), e.end());
    }
    BlockBuilder b(text);
    b.Fixed(S::kParaRuns, static_cast<std::uint32_t>(paragraphs.size()), paras)
        .Fixed(S::kTableProps, static_cast<std::uint32_t>(formats.size()), props)
        .Fixed(S::kTablePropsExt, 0, ext)
        .Counted(S::kTables, static_cast<std::uint32_t>(tables.size()), tableBytes);
    Bytes ranges;
    for (const auto& r : sections) {
      const Bytes one = SectionRanges({r});
      ranges.insert(ranges.end(), one.begin(), one.end());
    }
    if (sections.empty()) ranges = SectionRanges({{1, 1, static_cast<std::uint16_t>(text.size() + 1)}});
    b.Counted(S::kSectionRanges, static_cast<std::uint32_t>(sections.empty() ? 1 : sections.size()), ranges);
    if (!strings.empty()) {
      Bytes s;
      for (const auto& str : strings) {
        const Bytes u = ::test::U16Text(str);
        s.insert(s.end(), u.begin(), u.end());
      }
      b.Counted(S::kStrings, static_cast<std::uint32_t>(strings.size()), s);
    }
    if (!tocRecords.empty()) {
      Bytes r;
      for (const Bytes& one : tocRecords) r.insert(r.end(), one.begin(), one.end());
      b.Counted(S::kTocRanges, static_cast<std::uint32_t>(tocRecords.size()), r);
    }
    if (!charRuns.empty()) {
      Bytes r, m;
      for (const Bytes& one : charRuns) r.insert(r.end(), one.begin(), one.end());
      for (const Bytes& one : marks) m.insert(m.end(), one.begin(), one.end());
      b.Fixed(S::kCharRuns, static_cast<std::uint32_t>(charRuns.size()), r);
      b.Fixed(S::kMarks, static_cast<std::uint32_t>(marks.size()), m);
    }
    if (!revisions.empty()) {
      Bytes r;
      for (const auto& v : revisions) {
        const Bytes one = Rec(45).U32(0, v[0]).U32(4, v[1]).U16(27, static_cast<std::uint16_t>(v[2])).bytes();
        r.insert(r.end(), one.begin(), one.end());
      }
      b.Counted(S::kRevisions, static_cast<std::uint32_t>(revisions.size()), r);
    }
    if (!cellExtensions.empty()) {
      for (std::size_t i = 0; i < cells; ++i) {
        const auto e = i < cellExtensions.size() ? cellExtensions[i] : std::array<std::uint16_t, 3>{};
        const Bytes r = Rec(20).U16(0, e[0]).U16(2, e[1]).U32(4, e[2]).bytes();
        cellExt.insert(cellExt.end(), r.begin(), r.end());
      }
      b.Fixed(S::kCellExt, 0, cellExt);
    }
    StreamSpec s;
    s.blocks.push_back(b.Build());
    s.sections.resize(sections.empty() ? 1 : sections.back()[0]);
    return s.Build();
  }
};

// A small tag walker over the serialized body.
struct Tag {
  std::string name;
  std::string text;  // the whole tag
  bool closing = false, empty = false;
};

std::vector<Tag> Tags(const std::string& xml) {
  std::vector<Tag> out;
  for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    if (xml.compare(at, 2, "<?") == 0) continue;
    const std::size_t end = xml.find('>', at);
    Tag t;
    t.text = xml.substr(at, end - at + 1);
    t.closing = xml[at + 1] == '/';
    const std::size_t nameAt = at + (t.closing ? 2 : 1);
    t.name = xml.substr(nameAt, xml.find_first_of(" />", nameAt) - nameAt);
    t.empty = xml[end - 1] == '/';
    out.push_back(t);
  }
  return out;
}

std::optional<std::string> AttrText(const Tag& t, const std::string& name) {
  const std::size_t at = t.text.find(" " + name + "=\"");
  if (at == std::string::npos) return std::nullopt;
  const std::size_t v = at + name.size() + 3;
  return t.text.substr(v, t.text.find('"', v) - v);
}

std::optional<long> Attr(const Tag& t, const std::string& name) {
  const auto v = AttrText(t, name);
  if (!v) return std::nullopt;
  return std::stol(*v);
}

using Attrs = std::vector<std::pair<std::string, std::string>>;

bool Has(const Tag& t, const Attrs& attrs) {
  for (const auto& [name, value] : attrs)
    if (AttrText(t, name) != value) return false;
  return true;
}

// Start tags of an element holding the attributes (in any order).
std::size_t CountOf(const std::string& xml, const std::string& element, const Attrs& attrs = {}) {
  std::size_t n = 0;
  for (const Tag& t : Tags(xml))
    if (!t.closing && t.name == element && Has(t, attrs)) ++n;
  return n;
}

// Start tags of an element whose first child is the given one.
std::size_t CountFirstChild(const std::string& xml, const std::string& element, const std::string& child) {
  const std::vector<Tag> tags = Tags(xml);
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < tags.size(); ++i)
    if (!tags[i].closing && !tags[i].empty && tags[i].name == element && tags[i + 1].name == child) ++n;
  return n;
}

// What the body's tables look like: per table the gridCol count, per row the grid units
// it covers and the number of w:tc, and faults (a w:tc not ending with a w:p).
struct Shape {
  std::vector<long> gridCols;
  std::vector<std::vector<long>> rowUnits;
  std::vector<std::vector<std::size_t>> rowCells;
  std::vector<std::string> faults;
};

Shape ShapeOf(const std::string& body) {
  Shape s;
  struct Frame {
    std::string name;
    std::string lastChild;
    std::size_t table = 0;
    long units = 0;
    std::size_t cells = 0;
  };
  std::vector<Frame> stack;
  std::vector<std::size_t> tables;
  for (const Tag& t : Tags(body)) {
    if (t.closing) {
      const Frame f = stack.back();
      stack.pop_back();
      if (f.name == "w:tc" && f.lastChild != "w:p") s.faults.push_back("tc ends with " + f.lastChild);
      if (f.name == "w:tr") {
        s.rowUnits[f.table].push_back(f.units);
        s.rowCells[f.table].push_back(f.cells);
      }
      if (f.name == "w:tbl") tables.pop_back();
      continue;
    }
    if (!stack.empty()) stack.back().lastChild = t.name;
    if (t.name == "w:sectPr" && !tables.empty()) s.faults.push_back("sectPr inside a table");
    Frame f{t.name, "", tables.empty() ? 0 : tables.back(), 0, 0};
    if (t.name == "w:tbl") {
      tables.push_back(s.gridCols.size());
      f.table = tables.back();
      s.gridCols.push_back(0);
      s.rowUnits.emplace_back();
      s.rowCells.emplace_back();
    }
    auto row = [&]() -> Frame* {
      for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (it->name == "w:tr") return &*it;
        else if (it->name == "w:tbl") return nullptr;
      return nullptr;
    };
    if (t.name == "w:gridCol") ++s.gridCols[tables.back()];
    if (t.name == "w:gridBefore" || t.name == "w:gridAfter") row()->units += Attr(t, "w:val").value_or(0);
    if (t.name == "w:tc") {
      if (Frame* r = row()) {
        ++r->units;
        ++r->cells;
      }
    }
    if (t.name == "w:gridSpan")
      for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (it->name == "w:tr") {
          it->units += Attr(t, "w:val").value_or(1) - 1;
          break;
        }
    if (!t.empty) stack.push_back(f);
  }
  return s;
}

std::string Body(const Doc& doc, std::uint16_t expected = 0) {
  const ExportResult r = ExportToMemory(doc.Stream());
  EXPECT_EQ(r.code, expected);
  return r.Part("word/document.xml");
}

// The text of the w:t elements inside each w:tc that is not absorbed, in order, outermost
// cells including the text of tables nested in them.
std::vector<std::string> CellTexts(const std::string& body) {
  std::vector<std::string> out;
  std::size_t depth = 0;
  for (std::size_t at = body.find("<w:tc>"); at != std::string::npos; at = body.find("<w:tc>", at + 1)) {
    (void)depth;
    const std::size_t end = body.find("</w:tc>", at);
    const std::size_t nested = body.find("<w:tc>", at + 1);
    out.push_back(TextOf(body.substr(at, (nested < end ? nested : end) - at)));
  }
  return out;
}

Doc TwoByTwo() {
  Doc d;
  d.paragraphs = {u"A", u"B", u"C", u"D", u"after"};
  d.tables.push_back({2, 2, {d.CellOver(0, 0, 0, 1000), d.CellOver(1, 1, 1000, 1000), d.CellOver(2, 2, 0, 1000),
                             d.CellOver(3, 3, 1000, 1000)}});
  return d;
}

TEST(TableWriter, OneCellWithoutBordersWritesNoneSidesAndNoCellBorders) {
  Doc d;
  d.paragraphs = {u"only", u"after"};
  d.tables.push_back({1, 1, {d.CellOver(0, 0, 0, 2000)}});
  const std::string body = Body(d);
  EXPECT_EQ(Count(body, "<w:tbl>"), 1u);
  EXPECT_EQ(Count(body, "w:val=\"none\""), 6u);
  EXPECT_EQ(CountOf(body, "w:tcBorders"), 0u);
  EXPECT_EQ(CountOf(body, "w:tcW", {{"w:w", "2000"}, {"w:type", "dxa"}}), 1u);
  EXPECT_EQ(CountOf(body, "w:gridCol", {{"w:w", "2000"}}), 1u);
  EXPECT_EQ(CountOf(body, "w:tblLayout", {{"w:type", "fixed"}}), 1u);
  const std::size_t tcPr = body.find("<w:tcPr>");
  EXPECT_EQ(CountOf(body.substr(tcPr, body.find("</w:tcPr>") - tcPr), "w:shd"), 1u);
  EXPECT_EQ(CellTexts(body), std::vector<std::string>{"only"});
  // The paragraph after the table stays outside it.
  EXPECT_GT(body.find(">after<"), body.find("</w:tbl>"));
}

TEST(TableWriter, TwoByTwoKeepsItsCellsInOrder) {
  const std::string body = Body(TwoByTwo());
  EXPECT_EQ(CellTexts(body), (std::vector<std::string>{"A", "B", "C", "D"}));
  const Shape s = ShapeOf(body);
  EXPECT_TRUE(s.faults.empty());
  ASSERT_EQ(s.gridCols.size(), 1u);
  EXPECT_EQ(s.gridCols[0], 2);
  EXPECT_EQ(s.rowUnits[0], (std::vector<long>{2, 2}));
}

TEST(TableWriter, HorizontalMergeOfThreeIsOneCellSpanningThree) {
  Doc d;
  d.paragraphs = {u"wide", u"", u"", u"a", u"b", u"c", u"after"};
  auto empty = [&](std::int32_t left) { return HostCell{1, 0, left, 1000, 1, 1, 0}; };
  d.tables.push_back({2, 3, {d.CellOver(0, 0, 0, 1000, 4), empty(1000), empty(2000), d.CellOver(3, 3, 0, 1000),
                             d.CellOver(4, 4, 1000, 1000), d.CellOver(5, 5, 2000, 1000)}});
  d.paragraphs = {u"wide", u"a", u"b", u"c", u"after"};
  d.tables[0].cells[0] = d.CellOver(0, 0, 0, 1000, 4);
  for (std::size_t i = 0; i < 3; ++i) d.tables[0].cells[3 + i] = d.CellOver(1 + i, 1 + i, 1000 * std::int32_t(i), 1000);
  const std::string body = Body(d);
  EXPECT_EQ(CountOf(body, "w:gridSpan", {{"w:val", "3"}}), 1u);
  const Shape s = ShapeOf(body);
  EXPECT_EQ(s.rowCells[0], (std::vector<std::size_t>{1, 3}));
  EXPECT_EQ(s.rowUnits[0], (std::vector<long>{3, 3}));
  EXPECT_EQ(CellTexts(body), (std::vector<std::string>{"wide", "a", "b", "c"}));
}

TEST(TableWriter, ContinuationWithTextLosesItsMark) {
  Doc d = TwoByTwo();
  d.tables[0].cells[1].flags = 1;  // holds "B"
  const std::string body = Body(d);
  EXPECT_EQ(Count(body, "w:gridSpan"), 0u);
  EXPECT_EQ(CellTexts(body), (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST(TableWriter, ThreeVerticallyMergedCellsShareTheTopCellsSides) {
  Doc d;
  d.paragraphs = {u"r0", u"top", u"r1", u"r2", u"after"};
  Format plain, thick;
  thick.borders = {30, 30, 30, 60};  // left, top, right, bottom
  thick.colors = {0x0000FF, 0x0000FF, 0x0000FF, 0x00FF00};
  d.formats = {plain, thick};
  HostCell top = d.CellOver(1, 1, 1000, 1000);
  top.format = 2;
  const HostCell cont{1, 0, 1000, 1000, 1, 2, 0};
  HostCell cont1 = cont, cont2 = cont;
  cont1.first = d.Span(3, 3).first;
  cont1.last = static_cast<std::uint16_t>(cont1.first - 1);
  cont2.first = d.Span(4, 4).first;
  cont2.last = static_cast<std::uint16_t>(cont2.first - 1);
  d.tables.push_back({3, 2, {d.CellOver(0, 0, 0, 1000), top, d.CellOver(2, 2, 0, 1000), cont1, d.CellOver(3, 3, 0, 1000),
                             cont2}});
  const std::string body = Body(d);
  EXPECT_EQ(CountOf(body, "w:vMerge", {{"w:val", "restart"}}), 1u);
  EXPECT_EQ(CountOf(body, "w:vMerge", {{"w:val", "continue"}}), 2u);
  EXPECT_TRUE(ShapeOf(body).faults.empty()) << "continued cells hold one empty paragraph";
  // Both continued cells take the top cell's left side (30 twips = 12 eighths, red), which
  // differs from the inside border (colours are 0x00BBGGRR).
  const std::size_t firstContinue = body.find("<w:vMerge w:val=\"continue\"");
  ASSERT_NE(firstContinue, std::string::npos);
  EXPECT_EQ(CountOf(body.substr(firstContinue), "w:left", {{"w:val", "single"}, {"w:sz", "12"}, {"w:color", "FF0000"}}), 2u) << body.substr(firstContinue, 1500);
  // The bottom one also takes its bottom (60 twips = 24, green): the table's bottom comes
  // from the last cell.
  const std::size_t tblBorders = body.find("<w:tblBorders>");
  const std::string table = body.substr(tblBorders, body.find("</w:tblBorders>") - tblBorders);
  EXPECT_EQ(CountOf(table, "w:bottom", {{"w:val", "single"}, {"w:sz", "24"}, {"w:space", "0"}, {"w:color", "00FF00"}}), 1u)
      << table;
  EXPECT_EQ(CellTexts(body), (std::vector<std::string>{"r0", "top", "r1", "", "r2", ""}));
}

TEST(TableWriter, FirstRowVerticalContinuationIsAnOrdinaryEmptyCell) {
  Doc d;
  d.paragraphs = {u"B", u"C", u"D", u"after"};
  const HostCell cont{1, 0, 0, 1000, 1, 2, 0};
  d.tables.push_back({2, 2, {cont, d.CellOver(0, 0, 1000, 1000), d.CellOver(1, 1, 0, 1000), d.CellOver(2, 2, 1000, 1000)}});
  const std::string body = Body(d);
  EXPECT_EQ(Count(body, "w:vMerge"), 0u);
  EXPECT_TRUE(ShapeOf(body).faults.empty());
  EXPECT_EQ(CellTexts(body), (std::vector<std::string>{"", "B", "C", "D"}));
}

TEST(TableWriter, EmptyCellWithoutMergeGetsItsOwnParagraph) {
  // The first cell and a middle one are empty without any mark.
  Doc d;
  d.paragraphs = {u"B", u"C", u"after"};
  d.tables.push_back({2, 2, {HostCell{1, 0, 0, 1000}, d.CellOver(0, 0, 1000, 1000), HostCell{1, 0, 0, 1000},
                             d.CellOver(1, 1, 1000, 1000)}});
  d.tables[0].cells[2].first = d.Span(1, 1).first;
  d.tables[0].cells[2].last = static_cast<std::uint16_t>(d.tables[0].cells[2].first - 1);
  const std::string body = Body(d);
  EXPECT_TRUE(ShapeOf(body).faults.empty());
  EXPECT_EQ(CellTexts(body), (std::vector<std::string>{"", "B", "", "C"}));
}

TEST(TableWriter, GridComesFromEveryRowsEdges) {
  Doc d;
  d.paragraphs = {u"a", u"b", u"c", u"d", u"after"};
  d.tables.push_back({2, 2, {d.CellOver(0, 0, 0, 1000), d.CellOver(1, 1, 1000, 2000), d.CellOver(2, 2, 0, 2000),
                             d.CellOver(3, 3, 2000, 1000)}});
  const std::string body = Body(d);
  EXPECT_EQ(CountOf(body, "w:gridCol", {{"w:w", "1000"}}), 3u);
  EXPECT_EQ(CountOf(body, "w:gridSpan", {{"w:val", "2"}}), 2u);
  EXPECT_EQ(ShapeOf(body).rowUnits[0], (std::vector<long>{3, 3}));
}

TEST(TableWriter, RowStartingAtTheSecondEdgeWritesGridBefore) {
  Doc d;
  d.paragraphs = {u"a", u"b", u"c", u"after"};
  d.tables.push_back({2, 2, {d.CellOver(0, 0, 0, 1000), d.CellOver(1, 1, 1000, 1000), HostCell{1, 0, 1000, 1000},
                             d.CellOver(2, 2, 1000, 1000)}});
  // The second row's first cell starts at 1000 too; make it a one-cell-wide row by giving
  // its cells the same left edge: only the grid position counts.
  d.tables[0].cells[2] = d.CellOver(2, 2, 1000, 500);
  d.tables[0].cells[3] = HostCell{1, 0, 1500, 500};
  d.tables[0].cells[3].first = static_cast<std::uint16_t>(d.Span(3, 3).first);
  d.tables[0].cells[3].last = static_cast<std::uint16_t>(d.tables[0].cells[3].first - 1);
  const std::string body = Body(d);
  EXPECT_EQ(CountOf(body, "w:gridBefore", {{"w:val", "1"}}), 1u) << body;
  EXPECT_EQ(CountOf(body, "w:wBefore", {{"w:w", "1000"}, {"w:type", "dxa"}}), 1u);
  const Shape s = ShapeOf(body);
  EXPECT_TRUE(s.faults.empty());
  for (long units : s.rowUnits[0]) EXPECT_EQ(units, s.gridCols[0]);
}

TEST(TableWriter, HeaderRowAndHeightGoIntoTheRowProperties) {
  Doc d = TwoByTwo();
  Format header;
  header.rowFlags = 0x2 | 0x8;
  header.height = 300;
  d.formats = {Format{}, header};
  d.tables[0].cells[0].format = d.tables[0].cells[1].format = 2;
  const std::string body = Body(d);
  EXPECT_EQ(CountOf(body, "w:cantSplit"), 1u);
  EXPECT_EQ(CountOf(body, "w:tblHeader"), 1u);
  EXPECT_EQ(CountOf(body, "w:trHeight", {{"w:val", "300"}, {"w:hRule", "atLeast"}}), 1u);
  EXPECT_EQ(Count(body, "<w:trPr>"), 1u) << "the second row has no properties";
}

TEST(TableWriter, BordersAndMarginsOfTheTableAndItsCells) {
  Doc d = TwoByTwo();
  Format f;
  f.borders = {2, 2, 2, 2};
  f.margins = {100, 0, 100, 0};  // left, top, right, bottom
  f.colors = {0xFF, 0xFF, 0xFF, 0xFF};
  Format other = f;
  other.margins = {50, 20, 100, 0};
  d.formats = {f, other};
  d.tables[0].cells[3].format = 2;
  const std::string body = Body(d);
  // 2 twips give the smallest width, 1.
  // Four table sides and both inside ones.
  const Attrs thin{{"w:val", "single"}, {"w:sz", "1"}, {"w:space", "0"}, {"w:color", "FF0000"}};
  std::size_t sides = 0;
  for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) sides += CountOf(body, side, thin);
  EXPECT_EQ(sides, 6u);
  EXPECT_EQ(CountOf(body, "w:left", {{"w:w", "102"}, {"w:type", "dxa"}}), 1u) << "margin plus border width";
  EXPECT_EQ(CountOf(body, "w:right", {{"w:w", "102"}, {"w:type", "dxa"}}), 1u);
  // The last cell differs in its top and left margins: only those are written.
  EXPECT_EQ(CountOf(body, "w:tcMar"), 1u);
  EXPECT_EQ(CountOf(body, "w:top", {{"w:w", "20"}}), 1u);
  EXPECT_EQ(CountOf(body, "w:left", {{"w:w", "52"}}), 1u);
  EXPECT_EQ(CountOf(body, "w:bottom", {{"w:type", "dxa"}}), 1u) << "equal sides are left to the table";
  EXPECT_EQ(CountOf(body, "w:tcBorders"), 0u);
}

TEST(TableWriter, AdjacentTablesWriteTheirOuterBorders) {
  Doc d;
  d.paragraphs = {u"a", u"b", u"after"};
  Format f;
  f.borders = {20, 20, 20, 20};
  d.formats = {f};
  d.tables.push_back({1, 1, {d.CellOver(0, 0, 0, 1000)}});
  d.tables.push_back({1, 1, {d.CellOver(1, 1, 0, 1000)}});
  const std::string body = Body(d);
  EXPECT_EQ(Count(body, "<w:tbl>"), 2u);
  // The first table writes its bottom, the second its top, though equal to the table's.
  EXPECT_EQ(CountOf(body, "w:tcBorders"), 2u);
  EXPECT_EQ(CountFirstChild(body, "w:tcBorders", "w:bottom"), 1u);
  EXPECT_EQ(CountFirstChild(body, "w:tcBorders", "w:top"), 1u);
  // Two paragraph marks apart they are not adjacent.
  d.paragraphs = {u"a", u"", u"b", u"after"};
  d.tables[1].cells[0] = d.CellOver(2, 2, 0, 1000);
  EXPECT_EQ(CountOf(Body(d), "w:tcBorders"), 0u);
}

TEST(TableWriter, TableNestedAtTheEndOfACellIsFollowedByAnEmptyParagraph) {
  Doc d;
  d.paragraphs = {u"outer", u"in1", u"in2", u"next", u"after"};
  const auto [first, last] = d.Span(0, 2);
  HostCell outer{first, last, 0, 3000, 1, 0, 0};
  d.tables.push_back({1, 2, {outer, d.CellOver(3, 3, 3000, 1000)}});
  d.tables.push_back({1, 2, {d.CellOver(1, 1, 0, 1000), d.CellOver(2, 2, 1000, 1000)}});
  const std::string body = Body(d);
  EXPECT_EQ(Count(body, "<w:tbl>"), 2u);
  EXPECT_LT(body.find("<w:tbl>", body.find("<w:tbl>") + 1), body.find(">in1<"));
  const Shape s = ShapeOf(body);
  EXPECT_TRUE(s.faults.empty()) << s.faults.front();
  EXPECT_EQ(TextOf(body), "outerin1in2nextafter");
  // A table listed before the one holding it does not nest.
  std::swap(d.tables[0], d.tables[1]);
  Body(d, 9);
}

TEST(TableWriter, ThreeLevelsOfNesting) {
  Doc d;
  d.paragraphs = {u"x", u"deep", u"y", u"z", u"after"};
  d.tables.push_back({1, 1, {d.CellOver(0, 3, 0, 3000)}});
  d.tables.push_back({1, 1, {d.CellOver(1, 2, 0, 2000)}});
  d.tables.push_back({1, 1, {d.CellOver(1, 1, 0, 1000)}});
  const std::string body = Body(d);
  EXPECT_EQ(Count(body, "<w:tbl>"), 3u);
  EXPECT_TRUE(ShapeOf(body).faults.empty());
  EXPECT_EQ(TextOf(body), "xdeepyzafter");
}

TEST(TableWriter, CellExtensionGoesIntoTheMakersElement) {
  Doc d = TwoByTwo();
  d.strings = {u"Total", u"SUM(A1:A2)", u"0.00"};
  d.tables[0].cells[0].name = 1;
  d.cellExtensions = {{2, 3, 5}};
  const std::string body = Body(d);
  EXPECT_NE(body.find("<qm26:tcPr xmlns:qm26=\"http://schemas.qm34.org/wpx/2026/main\""), std::string::npos) << body;
  EXPECT_NE(body.find(">SUM(A1:A2)</qm26:f>"), std::string::npos);
  EXPECT_NE(body.find(">Total</qm26:name>"), std::string::npos);
  EXPECT_NE(body.find(">0.00</qm26:numFmt>"), std::string::npos);
  EXPECT_NE(body.find("qm26:val=\"5\""), std::string::npos);
  EXPECT_EQ(Count(body, "<qm26:tcPr"), 1u);
}

// Per table of the body, in document order of their starts, the number of its own rows.
std::vector<std::size_t> RowsPerTable(const std::string& body) {
  std::vector<std::size_t> rows;
  std::vector<std::size_t> open;
  for (const Tag& t : Tags(body)) {
    if (t.name == "w:tbl") {
      if (t.closing) open.pop_back();
      else {
        open.push_back(rows.size());
        rows.push_back(0);
      }
    } else if (t.name == "w:tr" && !t.closing && !open.empty()) {
      ++rows[open.back()];
    }
  }
  return rows;
}

// A one-column table whose rows hold the given paragraphs (none: an empty cell continuing
// the cell above), a paragraph after it, and sections ending after the given paragraphs
// (index into all paragraphs of the document).
Doc SectionedTable(const std::vector<std::vector<std::u16string>>& rows, const std::vector<std::size_t>& endsAfter) {
  Doc d;
  HostTable t{static_cast<std::uint16_t>(rows.size()), 1, {}};
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (const auto& row : rows) {
    spans.push_back({d.paragraphs.size(), d.paragraphs.size() + row.size()});
    for (const auto& p : row) d.paragraphs.push_back(p);
  }
  d.paragraphs.push_back(u"after");
  for (const auto& [from, to] : spans) {
    if (from == to) {
      const std::uint16_t at = d.Span(from, from).first;
      t.cells.push_back(HostCell{at, static_cast<std::uint16_t>(at - 1), 0, 1000, 1, 2, 0});
    } else {
      t.cells.push_back(d.CellOver(from, to - 1, 0, 1000));
    }
  }
  d.tables.push_back(t);
  std::uint16_t first = 1, section = 1;
  for (std::size_t p : endsAfter) {
    const std::uint16_t end = d.Span(p, p).second;
    d.sections.push_back({section++, first, end});
    first = static_cast<std::uint16_t>(end + 1);
  }
  d.sections.push_back({section, first, static_cast<std::uint16_t>(d.Text().size() + 1)});
  return d;
}

struct SectionEndCase {
  const char* name;
  std::vector<std::vector<std::u16string>> rows;
  std::vector<std::size_t> endsAfter;
  std::vector<std::size_t> tableRows;  // rows of each table written
  std::size_t sectionBreaks;           // w:sectPr in the body, the last one's included
  std::size_t breakAfterTable;         // the first break follows this table (1-based)
};

const SectionEndCase kSectionEnds[] = {
    {"BetweenRowsThreeAndFour", {{u"r0"}, {u"r1"}, {u"r2"}, {u"r3"}, {u"r4"}, {u"r5"}}, {2}, {3, 3}, 2, 1},
    {"AfterTheFirstRow", {{u"r0"}, {u"r1"}}, {0}, {1, 1}, 2, 1},
    // Row 3 continues row 2's cell: the next boundary is taken.
    {"VerticalMergeCrossesTheBoundary", {{u"r0"}, {u"r1"}, {u"r2"}, {}, {u"r4"}, {u"r5"}}, {2}, {4, 2}, 2, 1},
    {"InsideACellOfTheThirdRow", {{u"r0"}, {u"r1"}, {u"r2a", u"r2b"}, {u"r3"}}, {2}, {3, 1}, 2, 1},
    // No row boundary after the end: the section takes the whole table.
    {"InsideTheLastRow", {{u"r0"}, {u"r1a", u"r1b"}}, {1}, {2}, 2, 1},
    {"OnlyAMergeBelowTheEnd", {{u"r0"}, {u"r1"}, {}}, {1}, {3}, 2, 1},
    // The second section lies inside the first's extended range and is not written.
    {"TwoEndsInOneRow", {{u"r0"}, {u"r1a", u"r1b", u"r1c"}, {u"r2"}}, {1, 2}, {2, 1}, 2, 1},
    {"TwoTablesFromTwoEnds", {{u"r0"}, {u"r1"}, {u"r2"}, {u"r3"}}, {0, 2}, {1, 2, 1}, 3, 1},
};

class SectionEndTest : public ::testing::TestWithParam<SectionEndCase> {};

TEST_P(SectionEndTest, SplitsTheTableOrExtendsTheSection) {
  const SectionEndCase& c = GetParam();
  const Doc d = SectionedTable(c.rows, c.endsAfter);
  const std::string body = Body(d);
  EXPECT_EQ(RowsPerTable(body), c.tableRows) << body;
  EXPECT_EQ(CountOf(body, "w:sectPr"), c.sectionBreaks);
  const Shape s = ShapeOf(body);
  EXPECT_TRUE(s.faults.empty()) << s.faults.front();
  // The first break stands right behind its table, before the next table or paragraph.
  std::size_t tableEnd = 0;
  for (std::size_t i = 0; i < c.breakAfterTable; ++i) tableEnd = body.find("</w:tbl>", tableEnd + 1);
  const std::size_t breakAt = body.find("<w:sectPr>");
  ASSERT_NE(tableEnd, std::string::npos);
  EXPECT_GT(breakAt, tableEnd);
  EXPECT_EQ(Count(body.substr(tableEnd, breakAt - tableEnd), "<w:t "), 0u) << "no text between the table and its break";
  std::string expected;
  for (const auto& p : d.paragraphs) expected += std::string(p.begin(), p.end());
  EXPECT_EQ(TextOf(body), expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, SectionEndTest, ::testing::ValuesIn(kSectionEnds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TableWriter, SplitTableTakesTheNestedTablesOfItsRows) {
  // A table nested in the fourth row's cell moves with the rows after the section's end.
  Doc d = SectionedTable({{u"r0"}, {u"r1"}, {u"r2"}, {u"in1", u"in2", u"r3"}}, {1});
  d.tables.push_back({1, 2, {d.CellOver(3, 3, 0, 500), d.CellOver(4, 4, 500, 500)}});
  const std::string body = Body(d);
  EXPECT_EQ(RowsPerTable(body), (std::vector<std::size_t>{2, 2, 1}));
  const std::size_t second = body.find("<w:tbl>", body.find("</w:tbl>"));
  EXPECT_LT(second, body.find("<w:tbl>", second + 1)) << "the nested table lies in the second part";
  EXPECT_LT(body.find("<w:sectPr>"), second);
  EXPECT_TRUE(ShapeOf(body).faults.empty());
  EXPECT_EQ(TextOf(body), "r0r1r2in1in2r3after");
}

TEST(TableWriter, SplitPartsKeepTheirOwnFormatsAndOuterBorders) {
  Doc d = SectionedTable({{u"r0"}, {u"r1"}, {u"r2"}, {u"r3"}}, {1});
  Format thin, thick;
  thin.borders = {20, 20, 20, 20};
  thick.borders = {40, 40, 40, 40};
  d.formats = {thin, thick};
  d.tables[0].cells[2].format = d.tables[0].cells[3].format = 2;
  const std::string body = Body(d);
  ASSERT_EQ(RowsPerTable(body), (std::vector<std::size_t>{2, 2}));
  const std::size_t cut = body.find("</w:tbl>");
  // The second part's table borders come from its own first cell (40 twips = 16).
  const std::string second = body.substr(cut);
  const std::size_t borders = second.find("<w:tblBorders>");
  EXPECT_EQ(CountOf(second.substr(borders, second.find("</w:tblBorders>") - borders), "w:top", {{"w:sz", "16"}}), 1u);
  const std::string first = body.substr(0, cut);
  const std::size_t firstBorders = first.find("<w:tblBorders>");
  EXPECT_EQ(CountOf(first.substr(firstBorders, first.find("</w:tblBorders>") - firstBorders), "w:top", {{"w:sz", "8"}}), 1u);
  // The parts meet at the cut: each writes its outer side there.
  EXPECT_EQ(CountFirstChild(first, "w:tcBorders", "w:bottom"), 1u);
  EXPECT_EQ(CountFirstChild(second, "w:tcBorders", "w:top"), 1u);
}

// The w:trPr children of each row, in order, as one string per row ("" without w:trPr).
std::vector<std::string> RowProperties(const std::string& body) {
  std::vector<std::string> rows;
  const std::vector<Tag> tags = Tags(body);
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (tags[i].name != "w:tr" || tags[i].closing) continue;
    std::string children;
    if (i + 1 < tags.size() && tags[i + 1].name == "w:trPr" && !tags[i + 1].empty) {
      std::size_t depth = 0;
      for (std::size_t k = i + 2; k < tags.size() && !(tags[k].name == "w:trPr" && tags[k].closing); ++k) {
        if (depth == 0 && !tags[k].closing) children += (children.empty() ? "" : " ") + tags[k].name;
        if (!tags[k].closing && !tags[k].empty) ++depth;
        if (tags[k].closing) --depth;
      }
    }
    rows.push_back(children);
  }
  return rows;
}

struct RowRevisionCase {
  const char* name;
  // Revision ranges over rows given as {first row, last row, flags}; the range starts
  // before the first row's first character and ends at the last row's last.
  std::vector<std::array<std::uint32_t, 3>> rows;
  std::vector<std::string> expected;  // w:trPr children per row
  std::int32_t shift = 0;             // moves every range's start (+: into the row)
};

const RowRevisionCase kRowRevisions[] = {
    {"None", {}, {"", "", ""}},
    {"SecondRowDeleted", {{1, 1, 0x2000}}, {"", "w:del", ""}},
    {"FirstRowInserted", {{0, 0, 0x1000}}, {"w:ins", "", ""}},
    {"TwoRowsInOneRange", {{1, 2, 0x1000}}, {"", "w:ins", "w:ins"}},
    {"InsertedAndDeleted", {{2, 2, 0x1000}, {2, 2, 0x2000}}, {"", "", "w:ins w:del"}},
    // A change that leaves out the row's first character is no row change.
    {"StartsInsideTheRow", {{1, 1, 0x2000}}, {"", "", ""}, 1},
    {"OtherFlagsAreNoRowChange", {{1, 1, 0x0400}}, {"", "", ""}},
    // Height and header bits stay before the change.
    {"AfterTheOtherProperties", {{0, 0, 0x2000}}, {"w:cantSplit w:trHeight w:del", "", ""}},
};

class RowRevisionTest : public ::testing::TestWithParam<RowRevisionCase> {};

TEST_P(RowRevisionTest, WritesTheRowsChangeLastInItsProperties) {
  const RowRevisionCase& c = GetParam();
  Doc d;
  d.paragraphs = {u"r0", u"r1", u"r2", u"after"};
  d.tables.push_back({3, 1, {d.CellOver(0, 0, 0, 1000), d.CellOver(1, 1, 0, 1000), d.CellOver(2, 2, 0, 1000)}});
  if (std::string(c.name) == "AfterTheOtherProperties") {
    Format f;
    f.rowFlags = 0x2;
    f.height = 400;
    d.formats = {Format{}, f};
    d.tables[0].cells[0].format = 2;
  }
  for (const auto& [from, to, flags] : c.rows) {
    const auto [first, last] = d.Span(from, to);
    d.revisions.push_back({static_cast<std::uint32_t>(first - 1 + c.shift), last, flags});
  }
  const std::string body = Body(d);
  EXPECT_EQ(RowProperties(body), c.expected) << body;
  EXPECT_EQ(Count(body, "<w:trPr/>"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, RowRevisionTest, ::testing::ValuesIn(kRowRevisions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TableWriter, NestedRowChangeStaysInsideTheEnclosingCell) {
  // The enclosing row is deleted as a whole; that range starts before the cell holding the
  // nested table, so it changes no nested row; the second nested row is inserted.
  Doc d;
  d.paragraphs = {u"outer", u"in1", u"in2", u"tail", u"after"};
  const auto [first, last] = d.Span(1, 3);
  d.tables.push_back({1, 2, {d.CellOver(0, 0, 0, 1000), HostCell{first, last, 1000, 3000, 1, 0, 0}}});
  d.tables.push_back({2, 1, {d.CellOver(1, 1, 0, 1000), d.CellOver(2, 2, 0, 1000)}});
  d.revisions.push_back({0, d.Span(3, 3).second, 0x2000});
  d.revisions.push_back({static_cast<std::uint32_t>(d.Span(2, 2).first - 1), d.Span(2, 2).second, 0x1000});
  const std::string body = Body(d);
  EXPECT_EQ(RowProperties(body), (std::vector<std::string>{"w:del", "", "w:ins"})) << body;
}

struct CellFieldCase {
  const char* name;
  std::size_t fromParagraph, toParagraph;  // the field's runs cover these paragraphs
  std::vector<std::pair<std::size_t, std::size_t>> perParagraph;  // begins and ends per w:p
};

// Paragraph 0 before the table, 1 and 2 in its first cell, 3 in its second, 4 after it.
const CellFieldCase kCellFields[] = {
    {"InsideOneCell", 1, 2, {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {0, 0}}},
    {"FromBeforeTheTableIntoACell", 0, 1, {{1, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    {"FromOneCellIntoTheNext", 2, 3, {{0, 0}, {0, 0}, {1, 1}, {0, 0}, {0, 0}}},
    {"FromTheLastCellOutOfTheTable", 3, 4, {{0, 0}, {0, 0}, {0, 0}, {1, 1}, {0, 0}}},
};

class CellFieldTest : public ::testing::TestWithParam<CellFieldCase> {};

TEST_P(CellFieldTest, FieldsRunOverParagraphsOnlyInsideTheirContainer) {
  const CellFieldCase& c = GetParam();
  Doc d;
  d.paragraphs = {u"ab", u"c1", u"c2", u"d", u"after"};
  d.tables.push_back({1, 2, {d.CellOver(1, 2, 0, 1000), d.CellOver(3, 3, 1000, 1000)}});
  const std::uint16_t first = d.Span(c.fromParagraph, c.fromParagraph).first;
  // The field's runs end inside the last paragraph's text.
  const std::uint16_t last = static_cast<std::uint16_t>(d.Span(c.toParagraph, c.toParagraph).first);
  const std::uint16_t end = static_cast<std::uint16_t>(d.Text().size() + 1);
  if (first > 1) d.charRuns.push_back(::test::CharRun(1, 1, first - 1, 0));
  d.charRuns.push_back(FieldRun(1, first, static_cast<std::uint16_t>(last - first + 1), 5, 8));
  d.charRuns.push_back(::test::CharRun(1, last + 1, static_cast<std::uint16_t>(end - last), 0));
  d.marks.push_back(Mark(5, 8, ::test::U16Text(u" SEQ x ")));
  const std::string body = Body(d);
  std::vector<std::pair<std::size_t, std::size_t>> found;
  for (std::size_t p = body.find("<w:p>"); p != std::string::npos; p = body.find("<w:p>", p + 1)) {
    const std::string para = body.substr(p, body.find("</w:p>", p) - p);
    found.push_back({Count(para, "\"begin\""), Count(para, "\"end\"")});
  }
  EXPECT_EQ(found, c.perParagraph) << body;
  EXPECT_TRUE(ShapeOf(body).faults.empty());
  EXPECT_EQ(TextOf(body), "abc1c2dafter");
}

INSTANTIATE_TEST_SUITE_P(Rows, CellFieldTest, ::testing::ValuesIn(kCellFields),
                         [](const auto& info) { return std::string(info.param.name); });

// A table of contents over the characters after `first` up to `last`, levels 1 to 3.
Bytes TocRecord(std::uint32_t first, std::uint32_t last) {
  Bytes r(49, 0);
  ::test::Put32(r, 0, first);
  ::test::Put32(r, 4, last);
  ::test::Put16(r, 21, 1);
  r[23] = 1;
  r[24] = 3;
  ::test::Put16(r, 25, 1 | 2 | 4);
  return r;
}

struct TocCellCase {
  const char* name;
  std::size_t from, to;    // paragraphs the table of contents covers
  std::size_t cellOfSdt;   // the w:tc (1-based) holding the control, 0 for none
};

// Paragraph 0 before the table; its first cell holds paragraphs 1 to 3, the second 4; 5 after.
const TocCellCase kTocCells[] = {
    {"WholeFirstCell", 1, 3, 1},
    {"MiddleOfTheFirstCell", 2, 2, 1},
    {"EndOfTheFirstCell", 2, 3, 1},
    {"SecondCell", 4, 4, 2},
    {"FromBeforeTheTableIntoIt", 0, 2, 0},
};

class TocCellTest : public ::testing::TestWithParam<TocCellCase> {};

TEST_P(TocCellTest, ControlClosesInTheContainerItOpenedIn) {
  const TocCellCase& c = GetParam();
  Doc d;
  d.paragraphs = {u"before", u"t1", u"t2", u"t3", u"c2", u"after"};
  d.tables.push_back({1, 2, {d.CellOver(1, 3, 0, 1000), d.CellOver(4, 4, 1000, 1000)}});
  d.tocRecords.push_back(TocRecord(d.Span(c.from, c.from).first - 1u, d.Span(c.to, c.to).second));
  const std::string body = Body(d);
  EXPECT_EQ(Count(body, "<w:sdt>"), 1u) << body;
  EXPECT_EQ(Count(body, "</w:sdt>"), 1u);
  const Shape s = ShapeOf(body);
  EXPECT_TRUE(s.faults.empty()) << s.faults.front() << body;
  const std::size_t sdt = body.find("<w:sdt>"), sdtEnd = body.find("</w:sdt>");
  if (c.cellOfSdt != 0) {
    std::size_t tc = 0;
    for (std::size_t i = 0; i < c.cellOfSdt; ++i) tc = body.find("<w:tc>", tc + 1);
    EXPECT_LT(tc, sdt);
    EXPECT_LT(sdtEnd, body.find("</w:tc>", tc)) << "the control closes inside its cell";
  } else {
    // Opened before the table, it holds the whole table and closes behind it.
    EXPECT_LT(sdt, body.find("<w:tbl>"));
    EXPECT_LT(body.find("</w:tbl>"), sdtEnd);
    EXPECT_LT(sdtEnd, body.find(">after<"));
  }
  // What follows the table of contents stays outside the control.
  EXPECT_GT(body.find(">after<"), sdtEnd);
  EXPECT_EQ(TextOf(body), "beforet1t2t3c2after");
}

INSTANTIATE_TEST_SUITE_P(Rows, TocCellTest, ::testing::ValuesIn(kTocCells),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadTable {
  const char* name;
  void (*spoil)(Doc&);
  std::uint16_t code;
};

const BadTable kBadTables[] = {
    {"FormatZero", [](Doc& d) { d.tables[0].cells[1].format = 0; }, 2},
    {"FormatPastTheRecords", [](Doc& d) { d.tables[0].cells[1].format = 2; }, 2},
    {"CellPastTheText", [](Doc& d) { d.tables[0].cells[3].last = 40; }, 2},
    {"CellBeforeThePreviousEnd", [](Doc& d) { d.tables[0].cells[2].first = d.tables[0].cells[1].last; }, 2},
    {"CellAtPositionZero", [](Doc& d) { d.tables[0].cells[0].first = 0; }, 2},
    {"VerticalContinuationNotLinedUp",
     [](Doc& d) {
       d.tables[0].cells[2] = HostCell{1, 0, 500, 500, 1, 2, 0};
       d.tables[0].cells[2].first = d.Span(2, 2).first;
       d.tables[0].cells[2].last = static_cast<std::uint16_t>(d.tables[0].cells[2].first - 1);
     },
     9},
    {"OverlappingTables",
     [](Doc& d) {
       d.tables.push_back({1, 1, {d.CellOver(3, 4, 0, 1000)}});
     },
     9},
};

class BadTableTest : public ::testing::TestWithParam<BadTable> {};

TEST_P(BadTableTest, FailsTheExport) {
  Doc d = TwoByTwo();
  GetParam().spoil(d);
  EXPECT_EQ(ExportToMemory(d.Stream()).code, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Rows, BadTableTest, ::testing::ValuesIn(kBadTables),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TableWriter, EmptyAndBackwardTablesAreSkipped) {
  Doc d = TwoByTwo();
  d.tables.insert(d.tables.begin(), HostTable{0, 3, {}});
  const std::string body = Body(d);
  EXPECT_EQ(Count(body, "<w:tbl>"), 1u);
  EXPECT_EQ(CellTexts(body), (std::vector<std::string>{"A", "B", "C", "D"}));
}

// Random tables: merges, empty cells, nesting, section ends; every w:tc ends with a
// paragraph, every row covers the grid, no section break lands in a table, each section
// is written, and the text comes out in the host's order.
TEST(TableWriter, GeneratedTablesKeepStructureAndText) {
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    Doc d;
    std::vector<std::u16string> expectedText;
    const std::uint32_t rows = 1 + rng() % 4, columns = 1 + rng() % 4;
    HostTable t{static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(columns), {}};
    std::vector<HostCell> nested;
    std::vector<std::uint32_t> kinds(rows * columns, 9);
    auto kindAt = [&](std::uint32_t r, std::uint32_t c) { return c < columns ? kinds[r * columns + c] : 9u; };
    for (std::uint32_t r = 0; r < rows; ++r)
      for (std::uint32_t c = 0; c < columns; ++c) {
        const std::int32_t left = 1000 * static_cast<std::int32_t>(c);
        std::uint32_t kind = rng() % 6;
        // Vertical continuations only below cells no horizontal merge widens, and not
        // widened themselves: other shapes do not line up.
        if (kind == 2 && r > 0 && (kindAt(r - 1, c) == 1 || kindAt(r - 1, c + 1) == 1)) kind = 5;
        if (kind == 1 && c > 0 && kindAt(r, c - 1) == 2) kind = 5;
        if (kind == 1 && r > 0 && c > 0 && (kindAt(r - 1, c) == 2 || kindAt(r - 1, c - 1) == 2)) kind = 5;
        kinds[r * columns + c] = kind;
        const std::uint16_t at = static_cast<std::uint16_t>(d.Text().size() + (d.paragraphs.empty() ? 1 : 2));
        if (kind == 0) {
          t.cells.push_back({at, static_cast<std::uint16_t>(at - 1), left, 1000, 1, 0, 0});
        } else if (kind == 1 && c > 0) {
          t.cells.push_back({at, static_cast<std::uint16_t>(at - 1), left, 1000, 1, 1, 0});
        } else if (kind == 2 && r > 0) {
          t.cells.push_back({at, static_cast<std::uint16_t>(at - 1), left, 1000, 1, 2, 0});
        } else if (kind == 3 && nested.empty()) {
          // A one-row table nested at the start of this cell, then a paragraph of its own.
          const std::size_t p = d.paragraphs.size();
          for (int k = 0; k < 2; ++k) {
            d.paragraphs.push_back(u"n" + std::u16string(1, char16_t(u'a' + k)) + std::u16string(1, char16_t(u'0' + seed % 10)));
            expectedText.push_back(d.paragraphs.back());
          }
          nested = {d.CellOver(p, p, 0, 400), d.CellOver(p + 1, p + 1, 400, 400)};
          d.paragraphs.push_back(u"tail");
          expectedText.push_back(u"tail");
          t.cells.push_back(d.CellOver(p, p + 2, left, 1000));
        } else {
          const std::size_t p = d.paragraphs.size();
          d.paragraphs.push_back(u"c" + std::u16string(1, char16_t(u'0' + r)) + std::u16string(1, char16_t(u'0' + c)));
          expectedText.push_back(d.paragraphs.back());
          t.cells.push_back(d.CellOver(p, p, left, 1000));
        }
      }
    if (d.paragraphs.empty()) continue;
    d.paragraphs.push_back(u"after");
    expectedText.push_back(u"after");
    d.tables.push_back(t);
    if (!nested.empty()) d.tables.push_back({1, 2, {nested[0], nested[1]}});
    if (seed % 2 == 0) {
      // A section ends after any paragraph but the last.
      const std::size_t p = rng() % (d.paragraphs.size() - 1);
      const std::uint16_t end = d.Span(p, p).second;
      d.sections = {{1, 1, end}, {2, static_cast<std::uint16_t>(end + 1), static_cast<std::uint16_t>(d.Text().size() + 1)}};
    }
    const std::string body = Body(d);
    EXPECT_EQ(CountOf(body, "w:sectPr"), d.sections.empty() ? 1u : 2u) << "seed " << seed;
    const Shape s = ShapeOf(body);
    EXPECT_TRUE(s.faults.empty()) << "seed " << seed << ": " << s.faults.front();
    for (std::size_t i = 0; i < s.gridCols.size(); ++i)
      for (long units : s.rowUnits[i]) EXPECT_EQ(units, s.gridCols[i]) << "seed " << seed;
    std::string expected;
    for (const auto& p : expectedText) expected += std::string(p.begin(), p.end());
    EXPECT_EQ(TextOf(body), expected) << "seed " << seed;
  }
}

}  // namespace
}  // namespace ql::test
