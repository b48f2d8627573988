// TableImportTest.cpp - tables imported whole, their table, cell and cell-format records read
// back from the body block; and the property readers on a table being read.
#include "import/core/TableReaders.h"

#include <gtest/gtest.h>

#include "HandlerWalk.h"
#include "TestPackage.h"
#include "hostdoc/CStory.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/SectionRecords.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/CTable.h"
#include "import/core/CWpxImporter.h"
#include "import/core/FormulaSeparators.h"
#include "import/core/ImportEntry.h"
#include "import/core/PropertyListReaders.h"
#include "import/core/TableBuild.h"
#include "import/core/TableStyles.h"
#include "import/parts/StyleRecord.h"
#include "platform/NumberSeparators.h"

namespace ql {
namespace {

using test::HostBlock;
using test::ImportRun;
using test::PackageBuilder;
using test::TakeStream;

// Imports small documents put together by the string helpers below, decodes the host stream back
// into text, table records and 80-byte cell formats, and compares these with the expected layout,
// borders, fills and merges. A second group of tests builds no stream: its fixtures make a CTable
// the story's current table, walk property fragments through the child handlers and look at the
// table's saved properties. The remaining tests call the merge, separator and deletion functions
// on tables filled by hand. Character positions are 1-based and inclusive throughout, so an
// emptied cell has its last position below its first.
struct Cell {
  std::uint16_t first, last;
  std::uint32_t left, width;
  std::uint16_t format, merge;
};
// One record covers one row, or several rows that a vertical merge has joined. The cells lie row
// after row, so row r, column c is cells[r * columns + c]; in a record of two rows and two
// columns, the cell under the first one is cells[2].
struct Table {
  std::uint16_t rows, columns;
  std::vector<Cell> cells;
};

// The body's first block: its text, tables and cell format records (80 bytes each).
class Imported {
public:
  // Runs the whole import and keeps copies of what the first body block holds, so tests can read
  // them after the importer and the view have gone. The styles part is added just for tests that
  // pass styles. Text in later blocks is not looked at; tests about long tables use ImportBlocks
  // instead.
  explicit Imported(const std::string& body, const std::string& styles = "") {
    PackageBuilder p;
    p.body = body;
    if (!styles.empty()) p.DocumentPart("styles", "styles.xml", "styles", styles, "styles");
    HostBlock block(p.Build());
    // The importer gets this variable's address as an integer and leaves its result there, so the
    // variable must live until TakeStream has taken the stream out of it.
    std::uint64_t slot = 1800;
    CWpxImporter importer(reinterpret_cast<std::uintptr_t>(block.Get()), ~std::uint64_t{0}, 0,
                          reinterpret_cast<std::uintptr_t>(&slot), 0, 0);
    importer.Run();
    m_stream = TakeStream(slot);
    HostStreamView view;
    ReadHostStream(m_stream, &view);
    const TextBlockView& b = *view.blocks.Views().at(0);
    text = std::u16string(b.Text());
    const auto t = b.Records(BlockSection::kTables);
    // A record is a 12-byte header, whose first four bytes give rows and columns, followed by 18
    // bytes for each cell. The inner loop moves the offset over the cells, so the outer loop has
    // no step of its own: a one-row table of two cells takes 12 + 36 = 48 bytes, and the next
    // header is read at 48.
    for (std::size_t at = 0; at + 12 <= t.size();) {
      Table table{le::U16(t, at), le::U16(t, at + 2), {}};
      at += 12;
      // The size test ends the loop at a section that is cut short. Such a table then has fewer
      // cells than rows * columns, which the tests notice when they compare cell counts. The
      // product is taken in size_t because both factors are 16 bits wide.
      for (std::size_t c = 0; c < std::size_t(table.rows) * table.columns && at + 18 <= t.size(); ++c, at += 18)
        table.cells.push_back({le::U16(t, at), le::U16(t, at + 2), le::U32(t, at + 4), le::U32(t, at + 8),
                               le::U16(t, at + 12), le::U16(t, at + 14)});
      tables.push_back(table);
    }
    const auto props = b.Records(BlockSection::kTableProps);
    const auto ext = b.Records(BlockSection::kTablePropsExt);
    // The two sections run in parallel: entry i has its first 28 bytes in one and the other 52 in
    // the second. Joining them gives the 80-byte layout the cellfmt offsets refer to, so a field
    // beyond byte 28 can be read like the others. The loop stops with the shorter section.
    for (std::size_t i = 0; i * 28 + 28 <= props.size() && i * 52 + 52 <= ext.size(); ++i) {
      Record80 r{};
      std::copy_n(props.begin() + i * 28, 28, r.begin());
      std::copy_n(ext.begin() + i * 52, 52, r.begin() + 28);
      formats.push_back(r);
    }
  }
  // Format numbers start at 1, so format 1 is formats[0]. A cell with number 0 wraps to a huge
  // index, and at() throws instead of reading a wrong record.
  const Record80& FormatOf(const Cell& c) const { return formats.at(c.format - 1u); }
  // Cell positions 3 to 4 become substr(2, 2). The test for last below first must come before the
  // subtraction, since an emptied cell such as 3 to 2 has no characters to take.
  std::u16string CellText(const Cell& c) const { return c.last >= c.first ? text.substr(c.first - 1u, c.last - c.first + 1u) : u""; }

  std::u16string text;
  std::vector<Table> tables;
  std::vector<Record80> formats;

private:
  std::vector<std::uint8_t> m_stream;
};

// The paragraph's end becomes a newline in the block's text, so P("a") is expected back as "a" and
// a newline. The text goes into the XML unescaped and must hold no markup characters.
std::string P(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }
// Without properties the tcPr element is left out altogether, so such a test covers a cell that
// says nothing about itself and not one with an empty property element.
std::string Tc(const std::string& content, const std::string& tcPr = "") {
  return "<w:tc>" + (tcPr.empty() ? "" : "<w:tcPr>" + tcPr + "</w:tcPr>") + content + "</w:tc>";
}
std::string Tr(const std::string& cells, const std::string& trPr = "") {
  return "<w:tr>" + (trPr.empty() ? "" : "<w:trPr>" + trPr + "</w:trPr>") + cells + "</w:tr>";
}
// Properties, grid and rows are written in the order WordprocessingML asks for. An empty grid
// argument leaves tblGrid out, and the columns must then come from the cells themselves.
std::string Tbl(const std::string& rows, const std::string& tblPr = "", const std::string& grid = "") {
  return "<w:tbl>" + (tblPr.empty() ? "" : "<w:tblPr>" + tblPr + "</w:tblPr>") +
         (grid.empty() ? "" : "<w:tblGrid>" + grid + "</w:tblGrid>") + rows + "</w:tbl>";
}
std::string Grid(std::initializer_list<int> widths) {
  std::string s;
  for (int w : widths) s += "<w:gridCol w:w=\"" + std::to_string(w) + "\"/>";
  return s;
}
std::string Dxa(const char* element, int w) { return std::string("<w:") + element + " w:w=\"" + std::to_string(w) + "\" w:type=\"dxa\"/>"; }

// The side is one of cellfmt's indexes. Widths take two bytes a side, while the colours read
// elsewhere with kBorderColor take four, so the two offsets are stepped differently.
std::uint16_t Border(const Record80& r, std::size_t side) { return le::U16(r, cellfmt::kBorderWidth + 2 * side); }
std::uint16_t Margin(const Record80& r, std::size_t side) { return le::U16(r, cellfmt::kMargin + 2 * side); }

// Rows that no vertical merge ties together are each written as a table record of their own, so
// one source table gives two records here. Expectations in the later tests count rows in this way,
// not w:tbl elements.
TEST(TableImport, TwoRowsGiveOneRecordEachWithTheirCellsText) {
  Imported d(P("before") + Tbl(Tr(Tc(P("a")) + Tc(P("b"))) + Tr(Tc(P("c")) + Tc(P("d"))), "", Grid({2000, 3000})) + P("after"));
  ASSERT_EQ(d.tables.size(), 2u);
  const char16_t* texts[] = {u"a\n", u"b\n", u"c\n", u"d\n"};
  for (std::size_t r = 0; r < 2; ++r) {
    EXPECT_EQ(d.tables[r].rows, 1u);
    ASSERT_EQ(d.tables[r].columns, 2u);
    for (std::size_t c = 0; c < 2; ++c) EXPECT_EQ(d.CellText(d.tables[r].cells[c]), texts[r * 2 + c]) << r << c;
    // The first cell's margin stands left of the text column, then no cell starts left of 0.
    EXPECT_EQ(d.tables[r].cells[0].left, 0u);
    EXPECT_EQ(d.tables[r].cells[0].width, 2000u);
    EXPECT_EQ(d.tables[r].cells[1].left, 2000u);
    EXPECT_EQ(d.tables[r].cells[1].width, 3000u);
  }
  EXPECT_NE(d.text.find(u"after"), std::u16string::npos);
}

// The outer vector has one entry for each expected record, which here means one for each source
// row. The name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
struct WidthCase {
  const char* name;
  std::string table;
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> rows;  // {left, width} per cell
};

class TableWidthTest : public ::testing::TestWithParam<WidthCase> {};
TEST_P(TableWidthTest, CellsGetTheirEdges) {
  // A paragraph follows the table so that the document does not end with it.
  Imported d(GetParam().table + P("x"));
  const auto& want = GetParam().rows;
  ASSERT_EQ(d.tables.size(), want.size());
  for (std::size_t r = 0; r < want.size(); ++r) {
    ASSERT_EQ(d.tables[r].cells.size(), want[r].size()) << r;
    for (std::size_t c = 0; c < want[r].size(); ++c) {
      EXPECT_EQ(d.tables[r].cells[c].left, want[r][c].first) << r << "/" << c;
      EXPECT_EQ(d.tables[r].cells[c].width, want[r][c].second) << r << "/" << c;
    }
  }
}
// In the first case row one makes the columns 2500 and 3000, in total 5500. Row two then asks for
// 4000 in the second column, which brings the grid to 6500. Scaled back, the first column is 2500
// * 5500 / 6500 = 2115, and the second takes the other 3385. Both rows must show these edges,
// although the first was read before the grid grew.
const WidthCase kWidthCases[] = {
    // A preferred width wider than its column widens it (2500); the first row fixes the table
    // width (5500), and the grid that a wider cell later widens is scaled back to it for all rows.
    {"WideningThenScaling",
     Tbl(Tr(Tc(P("a"), Dxa("tcW", 2500)) + Tc(P("b"), Dxa("tcW", 3000))) + Tr(Tc(P("c")) + Tc(P("d"), Dxa("tcW", 4000))),
         "", Grid({2000, 3000})),
     {{{0, 2115}, {2115, 3385}}, {{0, 2115}, {2115, 3385}}}},
    {"WideningAlone", Tbl(Tr(Tc(P("a"), Dxa("tcW", 2500)) + Tc(P("b"), Dxa("tcW", 3000))), "", Grid({2000, 3000})),
     {{{0, 2500}, {2500, 3000}}}},
    // A third cell over a two-column grid appends a column as wide as it asks for.
    {"AppendedColumnTakesThePreferredWidth",
     Tbl(Tr(Tc(P("a")) + Tc(P("b")) + Tc(P("c"), Dxa("tcW", 1500))), "", Grid({1000, 1000})),
     {{{0, 1000}, {1000, 1000}, {2000, 1500}}}},
    {"AppendedColumnWithoutWidthIs283",
     Tbl(Tr(Tc(P("a")) + Tc(P("b")) + Tc(P("c"))), "", Grid({1000, 1000})),
     {{{0, 1000}, {1000, 1000}, {2000, 283}}}},
    // gridBefore beyond the grid is ignored and the first cell spans the whole grid.
    {"GridBeforeBeyondTheGrid",
     Tbl(Tr(Tc(P("a")), "<w:gridBefore w:val=\"5\"/>"), "", Grid({1000, 1000, 1000})),
     {{{0, 3000}}}},
    {"GridBeforeShiftsTheCells",
     Tbl(Tr(Tc(P("a")), "<w:gridBefore w:val=\"1\"/>") + Tr(Tc(P("b")) + Tc(P("c"))), "", Grid({1000, 2000})),
     {{{1000, 2000}}, {{0, 1000}, {1000, 2000}}}},
};
INSTANTIATE_TEST_SUITE_P(Rows, TableWidthTest, ::testing::ValuesIn(kWidthCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Percent widths count fiftieths of a percent, so 5000 is the whole and 2500 is half. The page
// leaves 12240 - 2880 = 9360 twips for text, which makes the half-width table 4680 wide and puts
// the centred table of 2000 at (9360 - 2000) / 2 = 3680.
TEST(TableImport, PercentWidthAndCentring) {
  // A full-width table measures the text column; a centred narrower one sits in its middle.
  // Without a grid, a cell asking for all of the table width makes its column that wide.
  const std::string whole = "<w:tcW w:w=\"5000\" w:type=\"pct\"/>";
  // The section properties stand at the end of the body, after the tables that depend on them. The
  // page size therefore has to be known before the first table is laid out, or the percentages
  // would resolve against some other width.
  Imported d(Tbl(Tr(Tc(P("full"), whole)), "<w:tblW w:w=\"5000\" w:type=\"pct\"/>") + P("gap") +
             Tbl(Tr(Tc(P("half"), whole)), "<w:tblW w:w=\"2500\" w:type=\"pct\"/>") + P("gap") +
             Tbl(Tr(Tc(P("mid"))), "<w:jc w:val=\"center\"/>", Grid({2000})) + P("end") +
             "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
             "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/></w:sectPr>");
  ASSERT_EQ(d.tables.size(), 3u);
  const std::uint32_t a = d.tables[0].cells[0].width;
  EXPECT_EQ(a, 12240u - 2 * 1440u);
  EXPECT_EQ(d.tables[1].cells[0].width, a / 2);
  EXPECT_EQ(d.tables[2].cells[0].left, (a - 2000) / 2);
  EXPECT_EQ(d.tables[2].cells[0].width, 2000u);
}

// The outer table has three rows and the inner one a single row, which makes four records: outer
// row one, outer row two, the nested row, then outer row three. The nested text belongs to two
// records at once, since the holding cell's range also spans both inner cells.
TEST(TableImport, ANestedTableIsWrittenAfterTheRowHoldingItAndItsClosingParagraphGoes) {
  const std::string inner = Tbl(Tr(Tc(P("x")) + Tc(P("y"))), "", Grid({500, 500}));
  Imported d(Tbl(Tr(Tc(P("a")) + Tc(P("b"))) + Tr(Tc(inner + "<w:p/>") + Tc(P("d"))) + Tr(Tc(P("e")) + Tc(P("f"))), "",
                 Grid({2000, 2000})) +
             P("z"));
  ASSERT_EQ(d.tables.size(), 4u);
  EXPECT_EQ(d.CellText(d.tables[0].cells[0]), u"a\n");
  // The outer second row, then the nested table, then the third row.
  EXPECT_EQ(d.CellText(d.tables[2].cells[0]), u"x\n");
  EXPECT_EQ(d.CellText(d.tables[2].cells[1]), u"y\n");
  EXPECT_EQ(d.CellText(d.tables[3].cells[0]), u"e\n");
  // The holding cell ends with the nested table's text: no extra paragraph mark.
  EXPECT_EQ(d.CellText(d.tables[1].cells[0]), u"x\ny\n");
  // The empty paragraph that closes the holding cell must leave no mark behind. If it stayed, an
  // extra newline would follow the nested table's text.
  EXPECT_EQ(d.text.find(u"x\ny\n\n"), std::u16string::npos);
  // The nested cells fit into the holding cell, less its margins.
  EXPECT_LE(d.tables[2].cells[1].left + d.tables[2].cells[1].width, 2000u);
}

// The counterpart of the closing paragraph above: a paragraph with text after the nested table is
// real content. The holding cell must then reach past the inner cell, from x to the end of tail.
TEST(TableImport, TextAfterANestedTableInItsCellIsKept) {
  const std::string inner = Tbl(Tr(Tc(P("x"))), "", Grid({500}));
  Imported d(Tbl(Tr(Tc(inner + P("tail"))), "", Grid({2000})) + P("z"));
  ASSERT_EQ(d.tables.size(), 2u);
  EXPECT_EQ(d.CellText(d.tables[0].cells[0]), u"x\ntail\n");
}

// Refusing a table costs its records but none of its text. The second row is well formed here, so
// the test also shows that one bad row takes the whole table with it.
TEST(TableImport, ARefusedTableKeepsItsTextAsParagraphs) {
  // A row without cells makes the table unusable for the host.
  Imported d(Tbl("<w:tr></w:tr>" + Tr(Tc(P("kept")))) + P("after"));
  EXPECT_TRUE(d.tables.empty());
  EXPECT_NE(d.text.find(u"kept\n"), std::u16string::npos);
  EXPECT_NE(d.text.find(u"after"), std::u16string::npos);
}

// The inner table loses its holder and must not be dropped along with it. It is expected to give
// the one record, with its own cell text, as if it stood directly in the body.
TEST(TableImport, ATableInsideARefusedOneIsBuiltAsAnOutermostTable) {
  const std::string inner = Tbl(Tr(Tc(P("in"))), "", Grid({1000}));
  Imported d(Tbl("<w:tr></w:tr>" + Tr(Tc(inner + "<w:p/>"))) + P("after"));
  ASSERT_EQ(d.tables.size(), 1u);
  EXPECT_EQ(d.CellText(d.tables[0].cells[0]), u"in\n");
}

// The loop wraps from the inside out, so the core text ends up 100 tables deep. With one row each,
// 64 tables give 64 records; the other 36 give none, and their text stays in the cell around them.
TEST(TableImport, TablesNestedTooDeepKeepTheirTextInTheCellAround) {
  std::string nest = P("core");
  for (int i = 0; i < 100; ++i) nest = Tbl(Tr(Tc(nest + "<w:p/>")));
  Imported d(nest + P("after"));
  EXPECT_EQ(d.tables.size(), 64u);
  EXPECT_NE(d.text.find(u"core\n"), std::u16string::npos);
  EXPECT_NE(d.text.find(u"after"), std::u16string::npos);
}

// One table mixes borders from the table, a border from a cell, margins and row properties, so
// each format must come from the right level. The assertions mostly use the second column, because
// the first cell of the middle row has a left border of its own that would blur what insideH
// contributes.
TEST(TableImport, CellFormatsFromBordersMarginsShadingAndRows) {
  const std::string borders =
      "<w:tblBorders><w:insideH w:val=\"single\" w:sz=\"4\"/></w:tblBorders>"
      "<w:tblCellMar><w:left w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar>";
  const std::string cellBorder = "<w:tcBorders><w:left w:val=\"single\" w:sz=\"8\"/></w:tcBorders>";
  Imported d(Tbl(Tr(Tc(P("a")) + Tc(P("b"))) +
                     Tr(Tc(P("c"), cellBorder + "<w:vAlign w:val=\"bottom\"/>") + Tc(P("d"), "<w:vAlign w:val=\"both\"/>"),
                        "<w:trHeight w:val=\"400\" w:hRule=\"exact\"/><w:cantSplit/>") +
                     Tr(Tc(P("e")) + Tc(P("f")), "<w:tblHeader/><w:trHeight w:val=\"300\"/>"),
                 borders, Grid({2000, 2000})) +
             P("z"));
  ASSERT_EQ(d.tables.size(), 3u);
  const Record80& first = d.FormatOf(d.tables[0].cells[1]);
  const Record80& middle = d.FormatOf(d.tables[1].cells[1]);
  const Record80& last = d.FormatOf(d.tables[2].cells[1]);
  // insideH between rows: the first row's bottom, the middle row's top and bottom, the last row's top.
  EXPECT_EQ(Border(first, cellfmt::kTop), 0u);
  EXPECT_GT(Border(first, cellfmt::kBottom), 0u);
  EXPECT_GT(Border(middle, cellfmt::kTop), 0u);
  EXPECT_GT(Border(middle, cellfmt::kBottom), 0u);
  EXPECT_GT(Border(last, cellfmt::kTop), 0u);
  EXPECT_EQ(Border(last, cellfmt::kBottom), 0u);
  // insideH draws lines between rows, so it must not leak into the left and right sides of a cell.
  EXPECT_EQ(Border(middle, cellfmt::kLeft), 0u);
  EXPECT_EQ(Border(middle, cellfmt::kRight), 0u);
  // The border was given without a colour, and it must be stored as automatic and not as black.
  EXPECT_EQ(le::U32(middle, cellfmt::kBorderColor + 4 * cellfmt::kTop), cellfmt::kAutoColor);
  // The inner left margin is the margin less the left border.
  const Record80& bordered = d.FormatOf(d.tables[1].cells[0]);
  EXPECT_EQ(Margin(middle, cellfmt::kLeft), 108u);
  // Border and inner margin together keep the table's 108 twips: a border 20 twips wide would
  // leave a margin of 88. The text therefore starts at the same place in cells with and without a
  // left border.
  EXPECT_EQ(Margin(bordered, cellfmt::kLeft), 108u - Border(bordered, cellfmt::kLeft));
  EXPECT_GT(Border(bordered, cellfmt::kLeft), 0u);
  EXPECT_EQ(bordered[cellfmt::kVAlign], 2u);
  // The vertical alignment "both" is stored as 0, the same value as a cell without any; "bottom"
  // is stored as 2.
  EXPECT_EQ(middle[cellfmt::kVAlign], 0u);
  // Row bits and heights: exact and at-least heights alike.
  EXPECT_EQ(first[cellfmt::kRowBits], 0x5u);
  EXPECT_EQ(middle[cellfmt::kRowBits], 0x6u);
  // The record holds both heights as positive numbers, though the row properties keep an exact
  // height as a negative one until the record is written.
  EXPECT_EQ(le::U16(middle, cellfmt::kHeight), 400u);
  EXPECT_EQ(last[cellfmt::kRowBits], 0x9u);
  EXPECT_EQ(le::U16(last, cellfmt::kHeight), 300u);
  EXPECT_EQ(le::U32(first, cellfmt::kBackground), cellfmt::kNoBackground);
}

TEST(TableImport, AShortLastRowKnowsItsLastCell) {
  // Rows of 3, 3 and 2 cells: the right border goes to each row's last cell only.
  const std::string borders = "<w:tblBorders><w:right w:val=\"single\" w:sz=\"8\"/></w:tblBorders>";
  Imported d(Tbl(Tr(Tc(P("a")) + Tc(P("b")) + Tc(P("c"))) + Tr(Tc(P("d")) + Tc(P("e")) + Tc(P("f"))) +
                     Tr(Tc(P("g")) + Tc(P("h"))),
                 borders, Grid({1000, 1000, 1000})) +
             P("z"));
  ASSERT_EQ(d.tables.size(), 3u);
  for (std::size_t r = 0; r < 3; ++r) {
    const auto& cells = d.tables[r].cells;
    // The expected side moves with the row's own length: index 2 in the first two rows and index 1
    // in the last. Testing against the grid's three columns would leave the short row without its
    // right border.
    for (std::size_t c = 0; c < cells.size(); ++c)
      EXPECT_EQ(Border(d.FormatOf(cells[c]), cellfmt::kRight) != 0, c + 1 == cells.size()) << r << "/" << c;
  }
}

// Cells hold format numbers, so equal numbers mean a shared record. Four cells in two tables may
// need at most two formats, one for the left column and one for the right; a table that added its
// own copies would push the count past 2.
TEST(TableImport, EqualCellFormatsShareOneRecordAcrossTables) {
  const std::string t = Tbl(Tr(Tc(P("a")) + Tc(P("b"))), "", Grid({1000, 1000}));
  Imported d(t + P("gap") + t + P("z"));
  ASSERT_EQ(d.tables.size(), 2u);
  EXPECT_EQ(d.tables[0].cells[0].format, d.tables[1].cells[0].format);
  EXPECT_EQ(d.tables[0].cells[1].format, d.tables[1].cells[1].format);
  EXPECT_LE(d.formats.size(), 2u);
}

TEST(TableImport, ADarkCellFillTurnsAutomaticTextWhite) {
  Imported d(Tbl(Tr(Tc(P("dark"), "<w:shd w:val=\"clear\" w:fill=\"000080\"/>") +
                    Tc(P("light"), "<w:shd w:val=\"clear\" w:fill=\"FFFF00\"/>")),
                 "", Grid({1000, 1000})) +
             P("z"));
  ASSERT_EQ(d.tables.size(), 1u);
  // Fills are written in the document as red, green, blue, but stored with red in the lowest byte.
  // 000080, a dark blue, therefore reads back as 0x800000, and the yellow FFFF00 as 0x00FFFF. The
  // fill comparisons in the style tests follow the same order.
  EXPECT_EQ(le::U32(d.FormatOf(d.tables[0].cells[0]), cellfmt::kBackground), 0x800000u);
  EXPECT_EQ(le::U32(d.FormatOf(d.tables[0].cells[1]), cellfmt::kBackground), 0x00FFFFu);
}

// An hMerge without a value continues the merge just as "continue" does. The first cell grows over
// its followers, 3 * 1000 = 3000, and gets bit 0x4, while each follower gets bit 0x1.
TEST(TableMerges, HorizontalMergeKeepsOneVisibleCellOverItsColumns) {
  Imported d(Tbl(Tr(Tc(P("a"), "<w:hMerge w:val=\"restart\"/>") + Tc(P("b"), "<w:hMerge/>") +
                    Tc(P("c"), "<w:hMerge w:val=\"continue\"/>") + Tc(P("d"))),
                 "", Grid({1000, 1000, 1000, 1000})) +
             P("z"));
  ASSERT_EQ(d.tables.size(), 1u);
  const auto& c = d.tables[0].cells;
  // Merged cells keep their places in the record with empty text. Removing them would shift the
  // index of the last cell and break the column count.
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(d.CellText(c[0]), u"a\n");
  EXPECT_EQ(c[0].width, 3000u);
  EXPECT_EQ(c[0].merge, 0x4u);
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(d.CellText(c[i]), u"") << i;
    EXPECT_EQ(c[i].merge, 0x1u) << i;
  }
  EXPECT_EQ(d.CellText(c[3]), u"d\n");
  // The merged cells' text has to leave the block itself, not just their ranges; otherwise it
  // would show up between a and d.
  EXPECT_EQ(d.text.find(u"b"), std::u16string::npos);
  EXPECT_EQ(d.text.find(u"c\n"), std::u16string::npos);
}

// The first two rows share one record because of the vertical merge, so cells[2] is the first cell
// of row two. The third row takes no part in it and gets a record of its own. Bit 0x2 marks a cell
// merged into the one above.
TEST(TableMerges, AlignedVerticalMergeJoinsTheRowsIntoOneRecord) {
  const std::string bottom = "<w:tcBorders><w:bottom w:val=\"single\" w:sz=\"12\"/></w:tcBorders>";
  Imported d(Tbl(Tr(Tc(P("top"), "<w:vMerge w:val=\"restart\"/>") + Tc(P("b"))) +
                     Tr(Tc(P("gone"), "<w:vMerge/>" + bottom) + Tc(P("d"))) + Tr(Tc(P("e")) + Tc(P("f"))),
                 "", Grid({1000, 1000})) +
             P("z"));
  ASSERT_EQ(d.tables.size(), 2u);
  EXPECT_EQ(d.tables[0].rows, 2u);
  ASSERT_EQ(d.tables[0].cells.size(), 4u);
  const Cell& continued = d.tables[0].cells[2];
  EXPECT_EQ(continued.merge, 0x2u);
  EXPECT_EQ(d.CellText(continued), u"");
  EXPECT_EQ(d.text.find(u"gone"), std::u16string::npos);
  // The top cell shows the bottom border of the cell merged into it.
  EXPECT_EQ(Border(d.FormatOf(d.tables[0].cells[0]), cellfmt::kBottom), Border(d.FormatOf(continued), cellfmt::kBottom));
  EXPECT_GT(Border(d.FormatOf(d.tables[0].cells[0]), cellfmt::kBottom), 0u);
  EXPECT_EQ(d.tables[1].rows, 1u);
  EXPECT_EQ(d.CellText(d.tables[1].cells[0]), u"e\n");
}

// Nothing above starts a merge, so the continuation keeps its text and its own row record. It
// still loses the insideH line on its top, while its neighbour in the same row keeps that line.
TEST(TableMerges, AContinuationMatchingNoCellAboveStaysACellOfItsOwn) {
  const std::string borders = "<w:tblBorders><w:insideH w:val=\"single\" w:sz=\"4\"/></w:tblBorders>";
  Imported d(Tbl(Tr(Tc(P("a")) + Tc(P("b"))) + Tr(Tc(P("kept"), "<w:vMerge/>") + Tc(P("d"))), borders,
                 Grid({1000, 1000})) +
             P("z"));
  ASSERT_EQ(d.tables.size(), 2u);
  EXPECT_EQ(d.tables[1].cells[0].merge, 0u);
  EXPECT_EQ(d.CellText(d.tables[1].cells[0]), u"kept\n");
  EXPECT_EQ(Border(d.FormatOf(d.tables[1].cells[0]), cellfmt::kTop), 0u);
  EXPECT_GT(Border(d.FormatOf(d.tables[1].cells[1]), cellfmt::kTop), 0u);
}

// The record's six cells are two rows of three: c[0] to c[2] above and c[3] to c[5] below. X spans
// 2000 twips and is cut into a visible part with bit 0x4 and an empty part with bit 0x1. Without
// the cut B would be at index 1 and B2 at index 2, and the rows could not share a column count.
TEST(TableMerges, ACellIsSplitSoThatTheMergedCellsLineUp) {
  // X | B over Y | Z | B2 with B and B2 at the same edges: X is cut in two parts so that B
  // sits at index 2 like B2, and the rows join.
  Imported d(Tbl(Tr(Tc(P("x"), "<w:gridSpan w:val=\"2\"/>") + Tc(P("B"), "<w:vMerge w:val=\"restart\"/>")) +
                     Tr(Tc(P("y")) + Tc(P("z")) + Tc(P("B2"), "<w:vMerge/>")),
                 "", Grid({1000, 1000, 1000})) +
             P("end"));
  ASSERT_EQ(d.tables.size(), 1u);
  ASSERT_EQ(d.tables[0].rows, 2u);
  ASSERT_EQ(d.tables[0].columns, 3u);
  const auto& c = d.tables[0].cells;
  EXPECT_EQ(d.CellText(c[0]), u"x\n");
  EXPECT_EQ(c[0].merge, 0x4u);
  EXPECT_EQ(c[1].merge, 0x1u);
  EXPECT_EQ(d.CellText(c[1]), u"");
  EXPECT_EQ(c[0].left, 0u);
  // The two parts must meet without a gap and end together at 2000, where B starts. How the width
  // is divided between them is left open here and checked with exact numbers in the SplitCell
  // test.
  EXPECT_EQ(c[1].left, c[0].left + c[0].width);
  EXPECT_EQ(c[1].left + c[1].width, 2000u);
  EXPECT_EQ(c[2].left, 2000u);
  EXPECT_EQ(d.CellText(c[2]), u"B\n");
  EXPECT_EQ(c[5].merge, 0x2u);
  EXPECT_EQ(d.CellText(c[5]), u"");
  EXPECT_EQ(d.text.find(u"B2"), std::u16string::npos);
  EXPECT_EQ(d.CellText(c[3]), u"y\n");
  EXPECT_EQ(d.CellText(c[4]), u"z\n");
}

// B is the second cell of its row and B2 the first of its own, with no cell before B2 that could
// be cut to bring it to index 1. The rows stay separate records and both texts stay; the line
// between B and B2 goes away so that they look like one cell.
TEST(TableMerges, AContinuationAtItsRowsFirstCellUnderALaterCellOnlyLooksMerged) {
  const std::string borders = "<w:tblBorders><w:insideH w:val=\"single\" w:sz=\"4\"/></w:tblBorders>";
  Imported d(Tbl(Tr(Tc(P("a")) + Tc(P("B"), "<w:vMerge w:val=\"restart\"/>")) +
                     Tr(Tc(P("B2"), "<w:vMerge/>"), "<w:gridBefore w:val=\"1\"/>"),
                 borders, Grid({1000, 1000})) +
             P("end"));
  ASSERT_EQ(d.tables.size(), 2u);
  const Cell& b = d.tables[0].cells.at(1);
  const Cell& b2 = d.tables[1].cells.at(0);
  EXPECT_EQ(b2.merge, 0u);
  EXPECT_EQ(b2.left, 1000u);
  EXPECT_EQ(d.CellText(b2), u"B2\n");
  EXPECT_EQ(Border(d.FormatOf(b2), cellfmt::kTop), 0u);
  EXPECT_EQ(Border(d.FormatOf(b), cellfmt::kBottom), 0u);
  // The cell beside B keeps its bottom line, which shows that the line is taken from the merged
  // column alone and not from the whole row.
  EXPECT_GT(Border(d.FormatOf(d.tables[0].cells.at(0)), cellfmt::kBottom), 0u);
}

// With the middle row gone, a3 has to find its start two source rows up, in a. The joined record
// then holds a and b above a3 and c, so cells[2] is the emptied continuation and cells[3] is
// ordinary text.
TEST(TableMerges, ARowOfContinuationsOnlyIsRemoved) {
  Imported d(Tbl(Tr(Tc(P("a"), "<w:vMerge w:val=\"restart\"/>") + Tc(P("b"), "<w:vMerge w:val=\"restart\"/>")) +
                     Tr(Tc(P("a2"), "<w:vMerge/>") + Tc(P("b2"), "<w:vMerge/>")) +
                     Tr(Tc(P("a3"), "<w:vMerge/>") + Tc(P("c"))),
                 "", Grid({1000, 1000})) +
             P("end"));
  // Row 2 lost all its text and goes; row 3 joins row 1 at the first cell.
  ASSERT_EQ(d.tables.size(), 1u);
  EXPECT_EQ(d.tables[0].rows, 2u);
  ASSERT_EQ(d.tables[0].cells.size(), 4u);
  EXPECT_EQ(d.CellText(d.tables[0].cells[0]), u"a\n");
  EXPECT_EQ(d.CellText(d.tables[0].cells[1]), u"b\n");
  EXPECT_EQ(d.tables[0].cells[2].merge, 0x2u);
  EXPECT_EQ(d.CellText(d.tables[0].cells[3]), u"c\n");
  EXPECT_EQ(d.text.find(u"a2"), std::u16string::npos);
  EXPECT_EQ(d.text.find(u"b2"), std::u16string::npos);
  EXPECT_EQ(d.text.find(u"a3"), std::u16string::npos);
}

// Both kinds of merge meet in one cell. c[3] has 0x4 | 0x2 = 0x6: it starts a horizontal merge and
// continues the cell above. c[4] has 0x1 | 0x2 = 0x3. The top cell widens to 2000 over its two
// columns, but the covered c[3] stays at its own 1000.
TEST(TableMerges, AVerticalContinuationThatStartsAHorizontalMergeKeepsItsOwnColumn) {
  const std::string hStart = "<w:hMerge w:val=\"restart\"/>", hCont = "<w:hMerge/>";
  Imported d(Tbl(Tr(Tc(P("a"), "<w:vMerge w:val=\"restart\"/>" + hStart) + Tc(P(""), hCont) + Tc(P("c"))) +
                     Tr(Tc(P("a2"), "<w:vMerge/>" + hStart) + Tc(P(""), hCont) + Tc(P("d"))),
                 "", Grid({1000, 1000, 1000})) +
             P("end"));
  ASSERT_EQ(d.tables.size(), 1u);
  ASSERT_EQ(d.tables[0].rows, 2u);
  const auto& c = d.tables[0].cells;
  EXPECT_EQ(c[0].width, 2000u);
  EXPECT_EQ(c[3].merge, 0x6u);
  EXPECT_EQ(c[3].width, 1000u);
  EXPECT_EQ(c[4].merge, 0x3u);
  EXPECT_EQ(d.CellText(c[5]), u"d\n");
}

// Calls SplitCell directly on one row of two cells, each 3000 wide with two characters of text. In
// the three calls the result is the index of the split cell's last part, first 2 and then 3, while
// the refused call gives back its own index, 4.
TEST(TableMerges, SplittingSharesTheWidthAndMovesTheRecords) {
  CTable t;
  TableRow row;
  Record80 f = CellFormatTemplate();
  // A border of 20 and a margin of 88 on each side make 2 * 108 = 216 twips that belong to the
  // cell's edges. They are taken off before the width is shared out and then added to the first
  // part alone.
  le::PutU16(f, cellfmt::kBorderWidth + 2 * cellfmt::kLeft, 20);
  le::PutU16(f, cellfmt::kMargin + 2 * cellfmt::kLeft, 88);
  le::PutU16(f, cellfmt::kBorderWidth + 2 * cellfmt::kRight, 20);
  le::PutU16(f, cellfmt::kMargin + 2 * cellfmt::kRight, 88);
  t.m_formats.push_back(f);
  for (std::uint32_t i = 0; i < 2; ++i) {
    TableCell cell;
    cell.SetFirst(1 + 2 * i);
    cell.SetLast(2 + 2 * i);
    cell.SetLeft(i * 3000);
    cell.SetWidth(3000);
    cell.SetFormat(1);
    row.cells.push_back(cell);
  }
  t.m_rows.push_back(row);
  RowMergeInfo info;
  info.records.push_back({});
  // The merge record points at the second cell. A split before it inserts cells, so this index has
  // to move along: to 3 after two new parts and to 4 after one more. A stale index would make a
  // later merge act on the wrong cell.
  info.records[0].firstCell = info.records[0].lastCell = 1;
  EXPECT_EQ(SplitCell(t, info, 0, 2), 2u);
  const auto& c = t.m_rows[0].cells;
  ASSERT_EQ(c.size(), 4u);
  // (3000 - 216) / 3 each, the first with the borders and margins on top.
  const std::uint32_t widths[] = {928 + 216, 928, 928};
  std::uint32_t left = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(c[i].Left(), left) << i;
    EXPECT_EQ(c[i].Width(), widths[i]) << i;
    left += widths[i];
  }
  EXPECT_EQ(c[0].MergeBits(), 0x4u);
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(c[i].MergeBits(), 0x1u) << i;
    EXPECT_EQ(c[i].flags, tbl::kSplit | tbl::kMergedAway) << i;
    // The parts have no text and stand right behind the first part's, with a first position of at
    // least 3 and a last position of 2. This keeps the row's positions ascending for later
    // deletions.
    EXPECT_GT(c[i].First(), c[i].Last()) << i;
    EXPECT_EQ(c[i].Last(), 2u) << i;
  }
  EXPECT_EQ(c[3].Left(), 3000u);
  EXPECT_EQ(info.records[0].firstCell, 3u);

  // Splitting a part again works from the first cell and counts its parts.
  EXPECT_EQ(SplitCell(t, info, 1, 1), 3u);
  ASSERT_EQ(t.m_rows[0].cells.size(), 5u);
  // The request names part 1, but the width is shared again over all four parts: (3000 - 216) / 4
  // = 696, with 216 added to the first. Splitting that part's 928 alone would leave uneven parts.
  EXPECT_EQ(t.m_rows[0].cells[0].Width(), 696u + 216u);
  EXPECT_EQ(t.m_rows[0].cells[3].Left() + t.m_rows[0].cells[3].Width(), 3000u);
  EXPECT_EQ(info.records[0].firstCell, 4u);

  // A row never grows past its bound.
  t.m_rows[0].cells.resize(kMaxRowCells);
  EXPECT_EQ(SplitCell(t, info, 4, 1), 4u);
  // At the bound the call changes nothing, so the row still has exactly kMaxRowCells cells.
  EXPECT_EQ(t.m_rows[0].cells.size(), kMaxRowCells);
}

// A table style: fills per condition, and top borders of firstRow (thin) and nwCell (thick).
const char kBandedStyle[] =
    "<w:style w:type=\"table\" w:styleId=\"Banded\"><w:name w:val=\"Banded\"/>"
    "<w:tblPr><w:tblStyleRowBandSize w:val=\"1\"/></w:tblPr>"
    "<w:tblStylePr w:type=\"band1Horz\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"00FF00\"/></w:tcPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"band2Horz\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"0000FF\"/></w:tcPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"firstCol\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"FFFF00\"/></w:tcPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"firstRow\"><w:tcPr><w:tcBorders><w:top w:val=\"single\" w:sz=\"4\"/></w:tcBorders>"
    "<w:shd w:val=\"clear\" w:fill=\"FF0000\"/></w:tcPr></w:tblStylePr>"
    "<w:tblStylePr w:type=\"nwCell\"><w:tcPr><w:tcBorders><w:top w:val=\"single\" w:sz=\"24\"/></w:tcBorders>"
    "</w:tcPr></w:tblStylePr>"
    "</w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Para\"><w:name w:val=\"Para\"/></w:style>";

std::uint32_t Fill(const Imported& d, const Cell& c) { return le::U32(d.FormatOf(c), cellfmt::kBackground); }

// The look turns on the first row and first column and turns off column banding. Conditions are
// applied in a fixed order and a later one overwrites what it sets itself: firstCol, then
// firstRow, then nwCell. The expected colours have red in the low byte, so the style's FF0000 is
// 0x0000FF here.
TEST(TableStyles, BandingFirstRowFirstColumnAndCornerOnLook04A0) {
  std::string rows;
  for (int r = 0; r < 5; ++r) rows += Tr(Tc(P("a" + std::to_string(r))) + Tc(P("b" + std::to_string(r))));
  Imported d(Tbl(rows, "<w:tblStyle w:val=\"Banded\"/><w:tblLook w:val=\"04A0\"/>", Grid({1000, 1000})) + P("z"), kBandedStyle);
  ASSERT_EQ(d.tables.size(), 5u);
  const auto cell = [&](std::size_t r, std::size_t c) { return d.tables.at(r).cells.at(c); };
  const std::uint32_t red = Fill(d, cell(0, 1)), yellow = Fill(d, cell(1, 0)), green = Fill(d, cell(1, 1)), blue = Fill(d, cell(2, 1));
  EXPECT_EQ(red, 0x0000FFu);
  EXPECT_EQ(green, 0x00FF00u);
  EXPECT_EQ(blue, 0xFF0000u);
  EXPECT_EQ(yellow, 0x00FFFFu);
  // The heading row is not part of the banding; rows 2, 3, 4, 5 band 1, 2, 1, 2.
  EXPECT_EQ(Fill(d, cell(3, 1)), green);
  EXPECT_EQ(Fill(d, cell(4, 1)), blue);
  // firstRow is visited after firstCol, so the corner cell is red; the first column below it
  // is yellow over the bands.
  EXPECT_EQ(Fill(d, cell(0, 0)), red);
  for (std::size_t r = 1; r < 5; ++r) EXPECT_EQ(Fill(d, cell(r, 0)), yellow) << r;
  // nwCell, visited after firstRow, gives the corner its thick top border.
  const std::uint16_t cornerTop = Border(d.FormatOf(cell(0, 0)), cellfmt::kTop);
  const std::uint16_t rowTop = Border(d.FormatOf(cell(0, 1)), cellfmt::kTop);
  EXPECT_GT(rowTop, 0u);
  // nwCell gives a border but no fill. The corner therefore keeps the red from firstRow, while its
  // top border of size 24 replaces the size 4 that the rest of the row shows.
  EXPECT_GT(cornerTop, rowTop);
  EXPECT_EQ(Border(d.FormatOf(cell(1, 1)), cellfmt::kTop), 0u);
}

// Without a heading row the banding starts at the very first row, so the three rows are green,
// blue, green. The first column follows its row's band because firstCol is off.
TEST(TableStyles, WithoutLookBitsOnlyTheBandsApply) {
  std::string rows;
  for (int r = 0; r < 3; ++r) rows += Tr(Tc(P("a")) + Tc(P("b")));
  Imported d(Tbl(rows, "<w:tblStyle w:val=\"Banded\"/><w:tblLook w:val=\"0000\"/>", Grid({1000, 1000})) + P("z"), kBandedStyle);
  ASSERT_EQ(d.tables.size(), 3u);
  const std::uint32_t expected[] = {0x00FF00u, 0xFF0000u, 0x00FF00u};
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < 2; ++c) EXPECT_EQ(Fill(d, d.tables[r].cells.at(c)), expected[r]) << r << c;
}

// The name is found in the styles part, but it belongs to a paragraph style. The table is imported
// as if it named no style at all.
TEST(TableStyles, AParagraphStyleNamedByATableIsIgnored) {
  Imported d(Tbl(Tr(Tc(P("a"))), "<w:tblStyle w:val=\"Para\"/>", Grid({1000})) + P("z"), kBandedStyle);
  ASSERT_EQ(d.tables.size(), 1u);
  EXPECT_EQ(Fill(d, d.tables[0].cells.at(0)), cellfmt::kNoBackground);
}

// Feeds property fragments to the child handlers, collects them as tokens and replays the tokens
// on a table that is being read. The handlers find that table through the story's current pointer,
// so it is set before anything is walked. The 9000 is the available width that percentages refer
// to.
class TableStyleTest : public ::testing::Test {
protected:
  TableStyleTest() {
    importer.m_story = std::make_unique<CStory>(&importer);
    table = std::make_shared<CTable>(&importer, importer.m_story.get(), nullptr, 0, 0, 9000);
    importer.m_story->m_tables.current = table.get();
  }
  // The table is destroyed before the importer, because members go in reverse order. The story
  // inside the importer would be left pointing at a dead table, so the pointer is cleared first.
  ~TableStyleTest() override { importer.m_story->m_tables.current = nullptr; }
  // Collected tokens pile up in the importer, so the list is emptied first; otherwise one fragment
  // would replay the properties of the one before it. The list is returned as a copy, which a
  // later call does not change.
  PropertyTokenList Tokens(const std::string& children, ChildHandler reader) {
    importer.m_propertyTokens.clear();
    test::WalkFragment(importer, children, reader);
    return importer.m_propertyTokens;
  }
  CWpxImporter importer;
  std::shared_ptr<CTable> table;
};

TEST_F(TableStyleTest, TableTokens) {
  const PropertyTokenList list = Tokens(
      "<w:jc w:val=\"center\"/><w:tblBorders><w:top w:val=\"single\" w:sz=\"8\"/><w:insideH w:val=\"double\"/></w:tblBorders>"
      "<w:tblCellMar><w:left w:w=\"40\"/><w:top w:w=\"30\" w:type=\"pct\"/></w:tblCellMar><w:tblInd w:w=\"200\" w:type=\"dxa\"/>"
      "<w:tblLayout w:type=\"fixed\"/><w:tblLook w:val=\"0060\"/><w:tblStyleRowBandSize w:val=\"9\"/><w:tblW w:w=\"2500\" w:type=\"pct\"/>",
      TablePropertiesChildHandler);
  // All sides start as not given, so that a side the tokens leave out can be told from one they
  // set to no border.
  BorderSet target{kBorderNotGiven};
  // The result tells whether the tokens held borders: true for this list, false for the later one
  // that has an alignment alone. That alignment is applied all the same.
  EXPECT_TRUE(ApplyTableTokens(*table, list, target));
  const ql::TableProperties& p = table->m_tableProps;
  EXPECT_EQ(p.alignment, kTableCenter);
  EXPECT_NE(target[BorderSet::kTop].style, kBorderNotGiven);
  EXPECT_EQ(target[BorderSet::kTop].size, 8u);
  EXPECT_NE(target[BorderSet::kBetween].style, kBorderNotGiven);
  EXPECT_EQ(target[BorderSet::kLeft].style, kBorderNotGiven);
  // The table's own borders are not touched.
  EXPECT_EQ(p.borders[BorderSet::kTop].style, kBorderNotGiven);
  // The order is left, top, right, bottom. The left margin has no type and is taken as twips; the
  // top one is given in percent and is passed over, so it keeps its 0, and the right side keeps
  // the default 108.
  EXPECT_EQ(p.margins, (Margins{40, 0, 108, 0}));
  EXPECT_EQ(p.indent, 200);
  EXPECT_EQ(p.fixedLayout, 1u);
  EXPECT_EQ(p.look, 0x60u);
  // A band size of 9 is cut to 3. The table width is 2500 fiftieths of a percent of 9000, which is
  // 4500.
  EXPECT_EQ(p.rowBandSize, 3u);
  EXPECT_EQ(p.width, 4500u);

  BorderSet none{kBorderNotGiven};
  EXPECT_FALSE(ApplyTableTokens(*table, Tokens("<w:jc w:val=\"right\"/>", TablePropertiesChildHandler), none));
  EXPECT_EQ(p.alignment, kTableRight);
}

TEST_F(TableStyleTest, RowAndCellTokens) {
  ApplyRowTokens(*table, Tokens("<w:cantSplit/><w:gridBefore w:val=\"-3\"/><w:gridAfter w:val=\"2\"/>"
                                "<w:trHeight w:val=\"300\" w:hRule=\"exact\"/><w:jc w:val=\"end\"/><w:wBefore w:w=\"70\"/>",
                                RowPropertiesChildHandler));
  // A negative gridBefore becomes 0. The exact height is saved with a minus sign, so one number
  // carries both the height and its rule. A wBefore without a type counts as twips.
  const RowProperties& r = table->m_rowProps;
  EXPECT_EQ(r.cannotSplit, 1u);
  EXPECT_EQ(r.gridBefore, 0u);
  EXPECT_EQ(r.gridAfter, 2u);
  EXPECT_EQ(r.height, -300);
  EXPECT_EQ(r.alignment, static_cast<std::int32_t>(kTableEnd));
  EXPECT_EQ(r.widthBefore, (WidthValue{kWidthDxa, 70}));

  BorderSet target{kBorderNotGiven};
  EXPECT_TRUE(ApplyCellTokens(*table, Tokens("<w:tcW w:w=\"0\" w:type=\"dxa\"/><w:gridSpan w:val=\"0\"/><w:vMerge w:val=\"restart\"/>"
                                             "<w:vAlign w:val=\"center\"/><w:tcMar><w:right w:w=\"55\" w:type=\"dxa\"/></w:tcMar>"
                                             "<w:tcBorders><w:bottom w:val=\"single\"/><w:between w:val=\"single\"/></w:tcBorders>"
                                             "<w:shd w:val=\"clear\" w:fill=\"FF0000\"/>",
                                             CellPropertiesChildHandler),
                              target));
  const CellProperties& c = table->m_cellProps;
  // A width of 0 means automatic even when its type is dxa, and a gridSpan of 0 becomes 1, since a
  // cell has to cover at least one column.
  EXPECT_EQ(c.preferredWidth, (WidthValue{kWidthAuto, 0}));
  EXPECT_EQ(c.gridSpan, 1u);
  EXPECT_EQ(c.mergeBits, tbl::kVMergeStart);
  EXPECT_EQ(c.verticalAlignment, kVAlignCenter);
  EXPECT_EQ(c.margins[2], 55);
  EXPECT_NE(target[BorderSet::kBottom].style, kBorderNotGiven);
  // A side cells do not have ends the application: the shading after it is not replayed.
  EXPECT_EQ(c.shading.pattern, kBorderNotGiven);
}

// The four calls after the first pass the same flags and the same saved properties, yet their
// results alternate. ApplyRowConditions therefore keeps its band count in the table between calls,
// and rows have to be passed in document order. The heading row gets 0x800 and does not advance
// the count, so the next row starts the first band with 0x20.
TEST_F(TableStyleTest, RowConditionsBandAfterTheHeadingRow) {
  ql::TableProperties& tp = table->m_tableProps;
  tp.look = 0x4A0;
  tp.rowBandSize = 1;
  const std::uint32_t expected[] = {0x800, 0x20, 0x10, 0x20, 0x10};
  for (std::uint32_t r = 0; r < 5; ++r) {
    // Set again for each row, as a row starts from fresh properties. Conditions left from the row
    // before would mix with the new ones and spoil the comparison.
    table->m_rowProps.look = tp.look;
    table->m_rowProps.rowBandSize = tp.rowBandSize;
    table->m_rowProps.conditions = 0;
    TableRow row;
    if (r == 0) row.flags |= tbl::kFirstRow;
    ApplyRowConditions(*table, row);
    EXPECT_EQ(table->m_rowProps.conditions, expected[r]) << r;
  }
  // With look 0x40 the last row leaves the banding too.
  table->m_rowProps.look = 0x60;
  table->m_rowProps.conditions = 0;
  TableRow last;
  last.flags |= tbl::kLastRow;
  ApplyRowConditions(*table, last);
  EXPECT_EQ(table->m_rowProps.conditions, 0x400u);
}

// Gives a style bold text under the first-row condition and checks that cells in that row start
// from it. Style numbers begin at 1: number 2 is the paragraph style and 7 is past the end, and
// both leave the table without a style, while number 1 selects m_styles[0].
TEST_F(TableStyleTest, CellConditionsAndTheFormatsItsParagraphsStartFrom) {
  StyleRecord style;
  style.type = StyleRecord::kTable;
  importer.m_propertyTokens.clear();
  test::WalkFragment(importer, "<w:b/>", RunPropertiesChildHandler);
  style.conditionTokens[StyleRecord::kRunList][5] = importer.m_propertyTokens;  // firstRow
  style.conditionMasks[StyleRecord::kRunList] = 0x800;
  StyleRecord paragraph;
  importer.m_styles = {style, paragraph};

  ApplyTableStyle(*table, 2);
  EXPECT_EQ(table->m_style, nullptr);
  EXPECT_EQ(table->m_tableProps.style, 0u);
  ApplyTableStyle(*table, 7);
  EXPECT_EQ(table->m_style, nullptr);
  ApplyTableStyle(*table, 1);
  // The table keeps a pointer into the importer's style list, so the list must not be changed
  // while the table is in use.
  ASSERT_EQ(table->m_style, &importer.m_styles[0]);

  table->m_rowProps.look = 0x4A0;
  table->m_rows.emplace_back();
  // This reference stays usable because no further row is added to the table below; only the row's
  // own cell list grows.
  TableRow& row = table->m_rows.back();
  const CharacterFormat plain = importer.m_characterFormat;
  for (std::uint32_t c = 0; c < 3; ++c) {
    row.cells.emplace_back();
    if (c == 2) row.cells.back().flags |= tbl::kLastCell;
    table->m_cellProps.conditions = 0x800;
    // Applying the conditions works on the importer's current character format. It is put back
    // before each cell, so that the bold found afterwards comes from this call and not from the
    // cell before.
    importer.m_characterFormat = plain;
    ApplyCellConditions(*table, row.cells.back());
    EXPECT_TRUE(table->m_cellCharacterFormat.flags & chr::kBold) << c;
  }
  // The test did not set this flag; ApplyCellConditions recognises the first cell by itself. The
  // last cell, in contrast, is flagged by the caller.
  EXPECT_TRUE(row.cells[0].flags & tbl::kFirstCell);
  EXPECT_EQ(importer.m_cellConditions, 0x800u);  // look 0x4A0 has no last column

  // A cell without conditions starts from the formats as they are.
  table->m_cellProps.conditions = 0;
  table->m_rowProps.look = 0x400;
  importer.m_characterFormat = plain;
  row.cells.emplace_back();
  ApplyCellConditions(*table, row.cells.back());
  EXPECT_EQ(importer.m_cellConditions, 0u);
  EXPECT_FALSE(table->m_cellCharacterFormat.flags & chr::kBold);
}

// Rows and cells start as copies of properties saved before them: a border one copy's
// condition stores stays in that copy.
TEST(TableStyles, ConditionalBorderSetsAreEachCopysOwn) {
  // Reading goes through the index operator and writing through Mutable, which must give the
  // written object storage of its own. Condition 2 starts at 8 in base, cell and next; after the
  // write to cell it is 24 there and still 8 in the other two. A condition that was never written
  // reads as borders not given.
  ConditionalBorderSets base;
  for (std::size_t c = 0; c < kConditions; ++c) EXPECT_EQ(base[c][BorderSet::kTop].style, kBorderNotGiven) << c;
  base.Mutable(2)[BorderSet::kTop].size = 8;
  ConditionalBorderSets cell = base, next = base;
  cell.Mutable(2)[BorderSet::kTop].size = 24;
  cell.Mutable(5)[BorderSet::kLeft].size = 4;
  EXPECT_EQ(base[2][BorderSet::kTop].size, 8u);
  EXPECT_EQ(next[2][BorderSet::kTop].size, 8u);
  EXPECT_EQ(base[5][BorderSet::kLeft].style, kBorderNotGiven);
  EXPECT_EQ(cell[2][BorderSet::kTop].size, 24u);
  EXPECT_EQ(cell[5][BorderSet::kLeft].size, 4u);
  // The saved properties changing later leave the copies made before as they were.
  base.Mutable(2)[BorderSet::kTop].size = 12;
  EXPECT_EQ(next[2][BorderSet::kTop].size, 8u);
  EXPECT_EQ(cell[2][BorderSet::kTop].size, 24u);
  CellProperties props;
  props.conditionalBorders = cell;
  // The same must hold when the sets are copied as part of CellProperties: the later write of 1
  // goes to props, and copy still reads 4.
  const CellProperties copy = props;
  props.conditionalBorders.Mutable(5)[BorderSet::kLeft].size = 1;
  EXPECT_EQ(copy.conditionalBorders[5][BorderSet::kLeft].size, 4u);
}

// Header text is kept in blocks of its own under the section, so this test reads the importer's
// section data instead of the body stream. The record layout is the same: a 12-byte header, then
// the two cells at offsets 12 and 30.
TEST(TableImport, AHeaderTableReachesTheHeaderBlock) {
  PackageBuilder p;
  p.Header("rH", "header1.xml", Tbl(Tr(Tc(P("h1")) + Tc(P("h2"))), "", Grid({1000, 1000})) + "<w:p/>");
  p.body = P("body") + "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rH\"/></w:sectPr>";
  ImportRun run(p);
  const auto& blocks = run.Importer().m_sections.at(0).slotBlocks[kDefaultHeader];
  ASSERT_EQ(blocks.size(), 1u);
  const auto view = MakeTextBlockView({blocks[0]->m_bytes.Data(), blocks[0]->m_bytes.Size()});
  ASSERT_TRUE(view);
  const std::u16string text(view->Text());
  const auto t = view->Records(BlockSection::kTables);
  ASSERT_GE(t.size(), 12u + 2 * 18u);
  EXPECT_EQ(le::U16(t, 0), 1u);
  EXPECT_EQ(le::U16(t, 2), 2u);
  const char16_t* expected[] = {u"h1\n", u"h2\n"};
  for (std::size_t c = 0; c < 2; ++c) {
    const std::uint16_t first = le::U16(t, 12 + 18 * c), last = le::U16(t, 14 + 18 * c);
    // Checked before the text is cut, because first - 1 would wrap for a position of 0.
    ASSERT_GE(first, 1u);
    ASSERT_LE(last, text.size());
    EXPECT_EQ(text.substr(first - 1u, last - first + 1u), expected[c]) << c;
  }
}

TEST(TableImport, TheSettingsSeparatorsAreTheDocuments) {
  PackageBuilder p;
  p.body = P("x");
  p.DocumentPart("settings", "settings.xml", "settings", "<w:decimalSymbol w:val=\",\"/><w:listSeparator w:val=\";\"/>", "settings");
  ImportRun run(p);
  const CWpxImporter& importer = run.Importer();
  EXPECT_EQ(importer.m_decimalSymbol, u',');
  EXPECT_EQ(importer.m_listSeparator, u';');
  // The document names no thousands separator, so it follows from the decimal symbol: a decimal
  // comma leaves the point for thousands. As these differ from the point and comma form,
  // normalising is switched on.
  EXPECT_EQ(importer.m_thousandsSeparator, u'.');
  EXPECT_TRUE(importer.m_normalizeSeparators);
}

// Every block of the body, with its tables.
std::vector<std::pair<std::u16string, std::vector<Table>>> ImportBlocks(const std::string& body, std::uint32_t* result) {
  // Unlike Imported, this goes through ImportPackage and hands back its result code, so a caller
  // can tell a failed import from an empty one. Of each cell only the positions are kept.
  PackageBuilder p;
  p.body = body;
  HostBlock block(p.Build());
  std::uint64_t slot = 1800;
  *result = ImportPackage(block.Get(), QM_INVALID_HANDLE_VALUE, nullptr, &slot, nullptr, 0);
  std::vector<std::pair<std::u16string, std::vector<Table>>> out;
  // A failed import returns here with no blocks, and the slot is not read as a stream.
  if (*result != 0) return out;
  std::vector<std::uint8_t> stream = TakeStream(slot);
  HostStreamView view;
  ReadHostStream(stream, &view);
  for (const auto& b : view.blocks.Views()) {
    std::vector<Table> tables;
    const auto t = b->Records(BlockSection::kTables);
    for (std::size_t at = 0; at + 12 <= t.size();) {
      Table table{le::U16(t, at), le::U16(t, at + 2), {}};
      at += 12;
      for (std::size_t c = 0; c < std::size_t(table.rows) * table.columns && at + 18 <= t.size(); ++c, at += 18)
        table.cells.push_back({le::U16(t, at), le::U16(t, at + 2), 0, 0, 0, 0});
      tables.push_back(table);
    }
    out.emplace_back(std::u16string(b->Text()), tables);
  }
  return out;
}

// The rows hold 116 to 118 characters each with their marks, about 23,500 in all, which is too
// much for one block. The cut has to fall between rows, and the row counts over all blocks must
// still add up to 200.
TEST(TableBlocks, ALongTableIsCutBetweenRowsAndEveryBlockKeepsItsRows) {
  std::string rows;
  for (int r = 0; r < 200; ++r)
    rows += Tr(Tc(P("row" + std::to_string(r) + std::string(50, 'a'))) + Tc(P(std::string(60, 'b'))));
  std::uint32_t result = 1;
  const auto blocks = ImportBlocks(P("start") + Tbl(rows, "", Grid({3000, 3000})) + P("end"), &result);
  ASSERT_EQ(result, 0u);
  ASSERT_GE(blocks.size(), 2u);
  std::size_t rowsSeen = 0;
  for (const auto& [text, tables] : blocks)
    for (const Table& t : tables) {
      rowsSeen += t.rows;
      for (const Cell& c : t.cells) {
        // Positions count from the start of the block that holds the row. A row moved to a new
        // block with its old positions would point past that block's text, or at a character other
        // than its closing mark.
        ASSERT_GE(c.first, 1u);
        ASSERT_LE(c.last, text.size());
        EXPECT_EQ(text[c.last - 1u], u'\n');
      }
    }
  EXPECT_EQ(rowsSeen, 200u);
}

TEST(TableBlocks, ATableHoldingNestedTablesPastABlockKeepsItsTextWithoutRecords) {
  const std::string inner = Tbl(Tr(Tc(P("in"))), "", Grid({1000}));
  // Cell records hold 16-bit positions, so 70,000 characters in one cell are more than a record
  // can describe.
  const std::string big = P(std::string(70000, 'x'));
  std::uint32_t result = 1;
  const auto blocks = ImportBlocks(Tbl(Tr(Tc(inner + big)) + Tr(Tc(P("second")))) + P("after") +
                                       Tbl(Tr(Tc(P("small")))) + P("end"),
                                   &result);
  ASSERT_EQ(result, 0u);
  std::u16string all;
  std::size_t tables = 0;
  // The text is joined over all blocks, since a paragraph may have moved to any of them. What
  // counts is that the outer and nested tables lose their records and not their words.
  for (const auto& [text, t] : blocks) {
    all += text;
    tables += t.size();
  }
  EXPECT_NE(all.find(u"second\n"), std::u16string::npos);
  EXPECT_NE(all.find(u"in\n"), std::u16string::npos);
  // Only the small table after it keeps its record.
  EXPECT_EQ(tables, 1u);
}

// Each row fits a block by itself, but 40,000 and 30,000 characters together pass what 16-bit
// positions reach. The merge is given up, so the continuation keeps its 30,000 characters, which a
// completed merge would have deleted, and both rows remain records of one row.
TEST(TableBlocks, RowsWhoseJoinedTextWouldPassABlockAreNotJoined) {
  std::uint32_t result = 1;
  const auto blocks = ImportBlocks(Tbl(Tr(Tc(P(std::string(40000, 'x')), "<w:vMerge w:val=\"restart\"/>") + Tc(P("b"))) +
                                           Tr(Tc(P(std::string(30000, 'y')), "<w:vMerge/>") + Tc(P("d"))),
                                       "", Grid({1000, 1000})) +
                                       P("end"),
                                   &result);
  ASSERT_EQ(result, 0u);
  std::u16string all;
  std::size_t records = 0;
  for (const auto& [text, tables] : blocks) {
    all += text;
    for (const Table& t : tables) {
      EXPECT_EQ(t.rows, 1u);
      ++records;
    }
  }
  EXPECT_EQ(records, 2u);
  EXPECT_NE(all.find(std::u16string(30000, u'y')), std::u16string::npos);
}

// The property readers on a table being read.
class TableReaderTest : public ::testing::Test {
protected:
  TableReaderTest() {
    importer.m_story = std::make_unique<CStory>(&importer);
    table = std::make_shared<CTable>(&importer, importer.m_story.get(), nullptr, 0, 0, 9000);
    importer.m_story->m_tables.current = table.get();
  }
  ~TableReaderTest() override { importer.m_story->m_tables.current = nullptr; }
  // Wraps the children in tblPr and starts at the table's own child handler, so the step down into
  // the property element is covered too. The method hides the type of the same name, which is why
  // the tests in this fixture write ql::TableProperties.
  void TableProperties(const std::string& children) {
    test::WalkFragment(importer, "<w:tblPr>" + children + "</w:tblPr>", TableChildHandler);
  }
  CWpxImporter importer;
  std::shared_ptr<CTable> table;
};

TEST_F(TableReaderTest, TableBordersAndMargins) {
  TableProperties("<w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/></w:tblBorders>"
                  "<w:tblCellMar><w:left w:w=\"50\"/></w:tblCellMar><w:tblInd w:w=\"120\" w:type=\"dxa\"/>"
                  "<w:tblStyleRowBandSize w:val=\"7\"/><w:tblStyleColBandSize w:val=\"-2\"/><w:jc w:val=\"center\"/>"
                  "<w:tblLayout w:type=\"fixed\"/><w:tblLook w:val=\"0020\"/>");
  const ql::TableProperties& p = table->m_tableProps;
  // Once tblBorders is present, the sides it does not name become none. A table without that
  // element keeps them as not given, so a style can still supply them.
  EXPECT_NE(p.borders[BorderSet::kTop].style, kBorderStyleNone);
  for (std::size_t s : {BorderSet::kLeft, BorderSet::kBottom, BorderSet::kRight, BorderSet::kBetween, BorderSet::kBar})
    EXPECT_EQ(p.borders[s].style, kBorderStyleNone) << s;
  // A margin without a type counts as twips; the other sides keep theirs.
  EXPECT_EQ(p.margins, (Margins{50, 0, 108, 0}));
  EXPECT_EQ(p.indent, 120);
  // Band sizes are kept between 0 and 3: 7 becomes 3 and -2 becomes 0.
  EXPECT_EQ(p.rowBandSize, 3u);
  EXPECT_EQ(p.columnBandSize, 0u);
  EXPECT_EQ(p.alignment, kTableCenter);
  EXPECT_EQ(p.fixedLayout, 1u);
  EXPECT_EQ(p.look, 0x20u);
}

TEST_F(TableReaderTest, ANewTableHasItsDefaults) {
  const ql::TableProperties& p = table->m_tableProps;
  EXPECT_EQ(p.look, 0x4A0u);
  EXPECT_EQ(p.alignment, kTableStart);
  EXPECT_EQ(p.margins, (Margins{108, 0, 108, 0}));
  EXPECT_EQ(p.borders[BorderSet::kTop].style, kBorderNotGiven);
  EXPECT_EQ(p.preferredWidth, (WidthValue{kWidthDxa, 0}));
}

struct TableWidthReadCase {
  const char* name;
  const char* element;
  WidthValue preferred;
  std::uint32_t width;
};
// Joins the table fixture with test parameters, so each case starts with a new importer and a new
// table of available width 9000.
class TableWidthReadTest : public TableReaderTest, public ::testing::WithParamInterface<TableWidthReadCase> {};
TEST_P(TableWidthReadTest, ResolvesAgainstTheAvailableWidth) {
  TableProperties(GetParam().element);
  EXPECT_EQ(table->m_tableProps.preferredWidth, GetParam().preferred);
  EXPECT_EQ(table->m_tableProps.width, GetParam().width);
}
// A percentage is resolved at once, 2500 / 5000 * 9000 = 4500, while the preferred width keeps the
// raw 2500. Zero percent, nil and a negative width all fall back to automatic with a width of 0,
// whatever number was written.
const TableWidthReadCase kTableWidthReadCases[] = {
    {"Dxa", "<w:tblW w:w=\"4000\" w:type=\"dxa\"/>", {kWidthDxa, 4000}, 4000},
    {"Pct", "<w:tblW w:w=\"2500\" w:type=\"pct\"/>", {kWidthPct, 2500}, 4500},
    {"PctZeroIsAuto", "<w:tblW w:w=\"0\" w:type=\"pct\"/>", {kWidthAuto, 0}, 0},
    {"NilIsAuto", "<w:tblW w:w=\"300\" w:type=\"nil\"/>", {kWidthAuto, 0}, 0},
    {"NegativeDxaIsAuto", "<w:tblW w:w=\"-5\" w:type=\"dxa\"/>", {kWidthAuto, 0}, 0},
    {"NoTypeIsDxa", "<w:tblW w:w=\"700\"/>", {kWidthDxa, 700}, 700},
};
INSTANTIATE_TEST_SUITE_P(Rows, TableWidthReadTest, ::testing::ValuesIn(kTableWidthReadCases),
                         [](const auto& i) { return std::string(i.param.name); });

// A unit is converted to twips, 1.5in * 1440 = 2160. Text without a number and negative widths
// give 0, so a damaged grid never turns into a huge unsigned width.
TEST(TableReaders, GridColumnWidths) {
  const std::pair<const char16_t*, std::uint32_t> cases[] = {
      {u"2000", 2000}, {u"+15", 15}, {u"1.5in", 2160}, {u"letters", 0}, {u"", 0}, {u"-3in", 0}};
  // The text's length is printed to name the failing case, since a char16_t string does not print
  // as text on a narrow stream.
  for (const auto& [text, want] : cases) EXPECT_EQ(ReadGridColumnWidth(text), want) << std::u16string(text).size();
}

TEST(TableReaders, TableAlignmentList) {
  EXPECT_EQ(TableAlignmentIndex(u"center"), kTableCenter);
  EXPECT_EQ(TableAlignmentIndex(u"right"), kTableRight);
  EXPECT_EQ(TableAlignmentIndex(u"start"), kTableStart);
  // "both" is an alignment for paragraphs, not tables. An unknown name gives all bits set, so a
  // caller can tell it from index 0.
  EXPECT_EQ(TableAlignmentIndex(u"both"), 0xFFFFFFFFu);
}

TEST_F(TableReaderTest, RowAndCellProperties) {
  // BeginRow has to come first: it gives the row its starting properties from the table, and the
  // handlers then change those. BeginCell below does the same for the cell, so the order is table,
  // row, cell.
  BeginRow(*table, 0);
  test::WalkFragment(importer,
                     "<w:trPr><w:trHeight w:val=\"400\" w:hRule=\"exact\"/><w:gridBefore w:val=\"-2\"/>"
                     "<w:tblHeader/><w:cantSplit w:val=\"0\"/></w:trPr>"
                     "<w:tblPrEx><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPrEx>",
                     RowChildHandler);
  const RowProperties& r = table->m_rowProps;
  EXPECT_EQ(r.height, -400);
  EXPECT_EQ(r.gridBefore, 0u);
  EXPECT_EQ(r.headerRow, 1u);
  EXPECT_EQ(r.cannotSplit, 0u);
  // Only the given side changes; the others keep what the row took from the table.
  EXPECT_NE(r.borders[BorderSet::kTop].style, kBorderNotGiven);
  EXPECT_EQ(r.borders[BorderSet::kLeft].style, kBorderNotGiven);

  BeginCell(*table, 0);
  test::WalkFragment(importer,
                     "<w:tcPr><w:gridSpan w:val=\"0\"/><w:vMerge/><w:hMerge w:val=\"restart\"/>"
                     "<w:vAlign w:val=\"sideways\"/><w:tcMar><w:left w:w=\"30\" w:type=\"dxa\"/></w:tcMar>"
                     "<w:tcW w:w=\"0\" w:type=\"pct\"/></w:tcPr>",
                     CellChildHandler);
  const CellProperties& c = table->m_cellProps;
  EXPECT_EQ(c.gridSpan, 1u);
  // A vMerge without a value continues a merge, while hMerge says that it starts one. The two are
  // kept as separate bits in one field, so a cell can do both at once.
  EXPECT_EQ(c.mergeBits, tbl::kVMergeContinue | tbl::kHMergeStart);
  // An unknown alignment is stored as all bits set and not as top, so it can be told from a valid
  // value later on.
  EXPECT_EQ(c.verticalAlignment, 0xFFFFFFFFu);
  EXPECT_EQ(c.margins, (Margins{30, 0, 108, 0}));
  EXPECT_EQ(c.preferredWidth, (WidthValue{kWidthAuto, 0}));
}

TEST_F(TableReaderTest, TrHeightWithoutRuleIsAtLeast) {
  BeginRow(*table, 0);
  test::WalkFragment(importer, "<w:trPr><w:trHeight w:val=\"400\"/></w:trPr>", RowChildHandler);
  // The sign carries the rule: 400 is a minimum, whereas the exact height in the test before is
  // saved as -400.
  EXPECT_EQ(table->m_rowProps.height, 400);
}

// The cell extension of the filter's own namespace.
constexpr const char* kQm26 = "http://schemas.qm34.org/wpx/2026/main";
// The prefix is bound on the extension's own element, so both the child elements and the qm26:val
// attribute resolve to the filter's namespace without help from the surrounding fragment.
std::string Extension(const std::string& children) {
  return std::string("<w:tcPr><qm26:tcPr xmlns:qm26=\"") + kQm26 + "\">" + children + "</qm26:tcPr></w:tcPr>";
}

// Strings 0, 1 and 2 are the name, the formula and the number format. Equal text gives the same
// number in both cells, so the second formula must match the first. The second cell has no name
// and must read 0 there, not the name of the cell before it.
TEST_F(TableReaderTest, CellExtensionStringsGoToTheTitleAtoms) {
  BeginRow(*table, 0);
  BeginCell(*table, 0);
  test::WalkFragment(importer, Extension("<qm26:name>A1</qm26:name><qm26:f>=SUM(ABOVE)</qm26:f><qm26:numFmt></qm26:numFmt>"),
                     CellChildHandler);
  const CellRecord first = table->CurrentCell()->record;
  EXPECT_NE(first.ImporterString(0), 0u);
  EXPECT_NE(first.ImporterString(1), 0u);
  EXPECT_EQ(first.ImporterString(2), 0u);  // empty text leaves the field 0
  BeginCell(*table, 0);
  test::WalkFragment(importer, Extension("<qm26:f>=SUM(ABOVE)</qm26:f>"), CellChildHandler);
  EXPECT_EQ(table->CurrentCell()->record.ImporterString(1), first.ImporterString(1));
  EXPECT_EQ(table->CurrentCell()->record.ImporterString(0), 0u);
  // The collected text has to be empty after each element; leftovers would run into the next
  // string that is read.
  EXPECT_TRUE(importer.m_collectedText.empty());
}

// The value goes into one byte, so 0 to 255 with an optional sign is accepted. The field is set to
// 99 beforehand and a wanted -1 means it must still be 99: 256 has to be refused, not wrapped to
// 0.
TEST_F(TableReaderTest, CellExtensionValueType) {
  const std::pair<const char*, int> cases[] = {{"7", 7}, {"+255", 255}, {"-0", 0}, {"256", -1}, {"-1", -1},
                                               {"1a", -1}, {"", -1}};
  BeginRow(*table, 0);
  for (const auto& [value, want] : cases) {
    BeginCell(*table, 0);
    table->CurrentCell()->record.bytes[CellRecord::kFlag] = 99;
    test::WalkFragment(importer, Extension(std::string("<qm26:t qm26:val=\"") + value + "\"/>"), CellChildHandler);
    EXPECT_EQ(table->CurrentCell()->record.bytes[CellRecord::kFlag], want < 0 ? 99 : want) << value;
  }
}

// Number cells for formulas by direction, on a table whose cells hold the given texts.
class NumericCellsTest : public TableReaderTest {
protected:
  // The separators must be settled before any cell is scanned, since they decide which character
  // counts as a decimal point.
  NumericCellsTest() { ReadLocaleSeparators(importer); }
  // rows of cell texts; each cell's text is followed by its end mark.
  void Build(const std::vector<std::vector<std::u16string>>& rows) {
    // Appends each cell's text to the story and sets the range from the story's length before and
    // after, so the ranges are consecutive. A first cell "10" takes positions 1 to 3 with its
    // mark, and the next one begins at 4.
    CStory& story = *importer.m_story;
    for (const auto& cells : rows) {
      TableRow row;
      for (const std::u16string& text : cells) {
        TableCell cell;
        cell.SetFirst(story.TextLength() + 1);
        story.m_text += text + u"\n";
        cell.SetLast(story.TextLength());
        row.cells.push_back(cell);
      }
      table->m_rows.push_back(row);
    }
  }
  // Sets the direction bit on the cell, its row and the table alike, so that it is found at
  // whichever of these levels a scan tests. The tests use 0x400000 for cells to the left and
  // 0x100000 for cells above.
  void Formula(std::size_t r, std::size_t c, std::uint32_t bit) {
    table->m_rows[r].cells[c].flags |= bit;
    table->m_rows[r].flags |= bit;
    table->m_flags |= bit;
  }
  std::uint8_t Type(std::size_t r, std::size_t c) { return table->m_rows[r].cells[c].record.bytes[CellRecord::kFlag]; }
};

// Blanks, tabs and a sign may stand before the number, and ".5" counts as one. A sign alone or a
// leading letter does not, but an empty cell is marked as a number too. The formula's own cell
// stays unmarked.
TEST_F(NumericCellsTest, LeftMarksTheCellsThatStartLikeANumber) {
  Build({{u"10", u" - 3", u"-", u"a1", u"", u"\t.5", u"SUM"}});
  Formula(0, 6, 0x400000);
  MarkNumericCells(*table);
  const int want[] = {1, 1, 0, 0, 1, 1, 0};
  for (std::size_t c = 0; c < 7; ++c) EXPECT_EQ(Type(0, c), want[c]) << c;
}

// The scan goes up from the last row and meets a row of two cells first. It ends there, so the
// equal rows further up stay unmarked although their third cells hold numbers.
TEST_F(NumericCellsTest, AboveStopsAtARowWithAnotherCellCount) {
  Build({{u"1", u"2", u"3"}, {u"4", u"5", u"6"}, {u"7", u"8"}, {u"9", u"0", u"=f"}});
  Formula(3, 2, 0x100000);
  MarkNumericCells(*table);
  for (std::size_t r = 0; r < 3; ++r)
    for (std::size_t c = 0; c < table->m_rows[r].cells.size(); ++c) EXPECT_EQ(Type(r, c), 0u) << r << c;
}

TEST_F(NumericCellsTest, AboveMarksTheColumnOfEqualRows) {
  Build({{u"1", u"2", u"3"}, {u"4", u"5", u"6"}, {u"7", u"8", u"=f"}});
  Formula(2, 2, 0x100000);
  MarkNumericCells(*table);
  EXPECT_EQ(Type(0, 2), 1u);
  EXPECT_EQ(Type(1, 2), 1u);
  // A number in the neighbouring column stays unmarked: the formula looks up its own column alone.
  EXPECT_EQ(Type(1, 1), 0u);
}

TEST_F(NumericCellsTest, SeparatorsAreNormalisedInPlace) {
  importer.m_decimalSymbol = u',';
  importer.m_thousandsSeparator = u'.';
  importer.m_listSeparator = u';';
  importer.m_normalizeSeparators = true;
  Build({{u"1.234,5", u"=f"}});
  table->m_rows[0].cells[0].SetMergeBits(0);
  Formula(0, 1, 0x400000);
  MarkNumericCells(*table);
  EXPECT_EQ(Type(0, 0), 1u);
  // The swap replaces one character with one other, so the text keeps its seven characters and the
  // cell ranges stay valid without being moved.
  EXPECT_EQ(importer.m_story->m_text.substr(0, 7), u"1,234.5");
}

// The scan passes over the merged cell instead of ending there, so the cell further left is still
// marked.
TEST_F(NumericCellsTest, ACellMergedIntoItsLeftNeighbourIsNeverMarked) {
  Build({{u"1", u"2", u"=f"}});
  table->m_rows[0].cells[1].SetMergeBits(0x1);
  Formula(0, 2, 0x400000);
  MarkNumericCells(*table);
  EXPECT_EQ(Type(0, 0), 1u);
  EXPECT_EQ(Type(0, 1), 0u);
}

struct SeparatorCase {
  const char* name;
  std::uint32_t lcid;
  char16_t documentDecimal, documentList;
  char16_t decimal, thousands, list;
  bool normalize;
};
class LocaleSeparatorsTest : public ::testing::TestWithParam<SeparatorCase> {
protected:
  // The locale belongs to the thread and would outlast the test; setting it back to 0 keeps later
  // tests on the default.
  ~LocaleSeparatorsTest() override { platform::ScriptThreadLocale(0); }
};
TEST_P(LocaleSeparatorsTest, DocumentAndLocaleSettleTheSeparators) {
  const SeparatorCase& c = GetParam();
  platform::ScriptThreadLocale(c.lcid);
  CWpxImporter importer;
  // What the document gives must be in place before the locale is read, because
  // ReadLocaleSeparators fills in the rest. A 0 means the document gave nothing.
  importer.m_decimalSymbol = c.documentDecimal;
  importer.m_listSeparator = c.documentList;
  ReadLocaleSeparators(importer);
  EXPECT_EQ(importer.m_decimalSymbol, c.decimal);
  EXPECT_EQ(importer.m_thousandsSeparator, c.thousands);
  EXPECT_EQ(importer.m_listSeparator, c.list);
  EXPECT_EQ(importer.m_normalizeSeparators, c.normalize);
}
// A separator from the document wins over the locale, in both directions: a document comma under
// English and a document point under German. The thousands separator is then the opposite of the
// decimal symbol, and normalising is on in the two cases with a decimal comma. An unknown locale
// gives the same result as the default one.
const SeparatorCase kSeparatorCases[] = {
    {"DefaultLocale", 0, 0, 0, u'.', u',', u',', false},
    {"GermanLocale", 0x0407, 0, 0, u',', u'.', u';', true},
    {"DocumentCommaSemicolonUnderEnglish", 0, u',', u';', u',', u'.', u';', true},
    {"DocumentPointCommaUnderGerman", 0x0407, u'.', u',', u'.', u',', u',', false},
    {"UnknownLocaleFallsBack", 0x7777, 0, 0, u'.', u',', u',', false},
};
INSTANTIATE_TEST_SUITE_P(Rows, LocaleSeparatorsTest, ::testing::ValuesIn(kSeparatorCases),
                         [](const auto& i) { return std::string(i.param.name); });

// All three separators must be exchanged in one pass over the text. Turning points into commas
// first and commas into points afterwards would change the same character twice, and 1.234,5;6
// would lose the difference between its separators.
TEST(FormulaSeparators, RewritingKeepsTheLengthAndNeverRewritesTwice) {
  CWpxImporter importer;
  importer.m_decimalSymbol = u',';
  importer.m_thousandsSeparator = u'.';
  importer.m_listSeparator = u';';
  importer.m_normalizeSeparators = true;
  std::u16string text = u"1.234,5;6";
  NormalizeFormulaSeparators(importer, text);
  EXPECT_EQ(text, u"1,234.5,6");
  importer.m_normalizeSeparators = false;
  // With the switch off the call leaves the text alone, so a formula that is already in normal
  // form can pass through again.
  NormalizeFormulaSeparators(importer, text);
  EXPECT_EQ(text, u"1,234.5,6");
}

// Deleting characters of a table being read.
TEST(TableDeletion, AWholeRowIsMarkedAndKeptAndLaterRowsMoveDown) {
  CTable t;
  t.m_first = 1;
  for (std::uint32_t r = 0; r < 3; ++r) {
    TableRow row;
    for (std::uint32_t c = 0; c < 2; ++c) {
      TableCell cell;
      // Each row takes four characters, two for each cell, so the rows cover 1-4, 5-8 and 9-12.
      cell.SetFirst(1 + r * 4 + c * 2);
      cell.SetLast(2 + r * 4 + c * 2);
      row.cells.push_back(cell);
    }
    t.m_rows.push_back(row);
  }
  // Removes exactly the second row's text. The row is flagged and keeps both its cells, so row
  // indexes held elsewhere stay right, while the third row moves from 9-12 to 5-8.
  AdjustForDeletedRange(t, 5, 8, 0);
  EXPECT_TRUE(t.m_rows[1].flags & tbl::kRowDeleted);
  EXPECT_EQ(t.m_rows[1].cells.size(), 2u);
  EXPECT_EQ(t.m_rows[0].cells[1].Last(), 4u);
  EXPECT_EQ(t.m_rows[2].cells[0].First(), 5u);
  EXPECT_EQ(t.m_rows[2].cells[1].Last(), 8u);
}

TEST(TableDeletion, ANestedTableInsideTheRangeIsDropped) {
  CTable t;
  t.m_first = 1;
  TableRow row;
  TableCell cell;
  // The cell gets no last position and the table none either, as is the case while a table is
  // still being read. The nested table is closed and covers 2 to 4.
  cell.SetFirst(1);
  row.cells.push_back(cell);
  t.m_rows.push_back(row);
  auto nested = std::make_shared<CTable>();
  nested->m_first = 2;
  nested->m_last = 4;
  t.m_nested.push_back(nested);
  // The range covers the nested table from its first to its last character, so nothing is left for
  // it to describe and the outer table lets go of its share of it.
  AdjustForDeletedRange(t, 2, 4, 0);
  EXPECT_TRUE(t.m_nested.empty());
}

}  // namespace
}  // namespace ql
