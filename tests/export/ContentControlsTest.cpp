// ContentControlsTest.cpp - content controls on export: the markup's properties through the
// token stream (which elements, attributes and values survive), where each control's w:sdt
// stands (run, paragraphs, table, row, cell) and what it holds, and form fields written as
// controls when their range fits a level.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ExportFixture.h"
#include "FieldRecords.h"
#include "export/drawing/ContentControls.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/generated/OoxmlNames.h"

namespace ql::test {
namespace {

using ::test::Cat;
using ::test::Rec;
using ::test::U16Text;
using exp::ContentControlState;

constexpr char16_t kW[] = u"http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr char16_t kW14[] = u"http://schemas.microsoft.com/office/word/2010/wordml";
constexpr char16_t kW15[] = u"http://schemas.microsoft.com/office/word/2012/wordml";
// The strict form of the main namespace, used to check that such markup is written back in the
// transitional one.
constexpr char16_t kWStrict[] = u"http://purl.oclc.org/ooxml/wordprocessingml/main";

// A w:sdt root declaring the three namespaces, holding `inner`.
std::u16string Sdt(const std::u16string& inner, const char16_t* w = kW) {
  // Only the URI bound to the w prefix can be changed, so the same inner markup can be read as
  // transitional or strict.
  return std::u16string(u"<w:sdt xmlns:w=\"") + w + u"\" xmlns:w14=\"" + kW14 + u"\" xmlns:w15=\"" + kW15 + u"\">" +
         inner + u"</w:sdt>";
}
std::u16string SdtPr(const std::u16string& inner) { return Sdt(u"<w:sdtPr>" + inner + u"</w:sdtPr>"); }

// The data of a control kept as markup: the level's name, then the markup.
Bytes ControlData(const std::u16string& markup, const char16_t* level = u"SDTRUN") {
  // The level name in front decides which kind of control the writer tries first; the range of the
  // field can still change it.
  return Cat({U16Text(level), U16Text(markup), Bytes{0, 0}});
}

// The constructor lets a test give only the leading values: {4, 5, 16} is a field over positions 4
// to 5 with no data, flags 0x10 and value 0.
struct Field {
  Field(std::uint16_t f, std::uint16_t l, std::uint8_t k = 7, Bytes d = {}, std::uint8_t fl = 0x10, std::uint32_t v = 0)
      : first(f), last(l), kind(k), data(std::move(d)), flags(fl), value(v) {}
  std::uint16_t first = 0, last = 0;  // 1-based block positions
  // The tests use 7 for kept control markup and for an index entry, 8 for a DATE field, 1 for a
  // hyperlink, and 14, 15, 16 and 17 for check box, list, text and date form fields.
  std::uint8_t kind = 7;
  Bytes data;                  // its mark's data; none for kind 16
  // With 0x02 alone the field stays a form field. 0x13 gives a locked control: sdtContentLocked
  // for a text field, sdtLocked for a list.
  std::uint8_t flags = 0x10;   // the run's field flags: 0x10 made from a content control
  // For a check box this packs two symbols, the unchecked one in the high 16 bits and the checked
  // one in the low 16.
  std::uint32_t value = 0;
};

// Cells are listed row by row, and each range includes the cell's last paragraph mark. A nested
// table is an entry of its own, listed after the table around it.
struct HostTable {
  std::uint16_t rows = 0, columns = 0;
  std::vector<std::array<std::uint16_t, 2>> cells;  // first, last
};

// One block: paragraphs (each but the last ends with a mark), fields over ranges of it
// (ids 1, 2, ... in order; ranges in text order, not overlapping) and tables.
struct Doc {
  std::vector<std::u16string> paragraphs;
  std::vector<Field> fields;
  std::vector<HostTable> tables;
  std::uint16_t sectionEnd = 0;  // a first section ending at this position, when not 0

  std::u16string Text() const {
    std::u16string t;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
      t += paragraphs[i];
      // The last paragraph gets no line feed, yet Span still counts a position for its mark, so
      // its range ends one past the text.
      if (i + 1 < paragraphs.size()) t += u'\n';
    }
    return t;
  }
  // The first character of paragraph i and the last (its mark) of paragraph j.
  std::pair<std::uint16_t, std::uint16_t> Span(std::size_t i, std::size_t j) const {
    // Positions are 1-based and each paragraph takes its length plus one for the mark. With "ab",
    // "cd", "ef", Span(1, 1) skips 1 to 3 and gives {4, 6}. It needs i <= j; otherwise `first`
    // stays 0.
    std::uint16_t at = 1, first = 0;
    for (std::size_t k = 0; k <= j; ++k) {
      if (k == i) first = at;
      at = static_cast<std::uint16_t>(at + paragraphs[k].size() + 1);
    }
    return {first, static_cast<std::uint16_t>(at - 1)};
  }
  // Builds the whole input from the lists: one paragraph run per paragraph, character runs that
  // cover the text without gaps, a mark for each field that has one, then tables and section
  // ranges.
  Bytes Stream() const {
    const std::u16string text = Text();
    const auto n = static_cast<std::uint16_t>(text.size());
    BlockBuilder b(text);
    Bytes paras, runs, exts, marks;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
      const auto [first, last] = Span(i, i);
      paras = Cat({paras, ::test::ParaRun(1, first, last)});
    }
    std::uint32_t runCount = 0;
    // Each run gets one entry in both lists, so a single count serves the two tables. An empty
    // range is skipped, as happens before a field that starts at position 1 or between two fields
    // that touch.
    auto run = [&](std::uint16_t first, std::uint16_t last, std::uint16_t id, std::uint8_t kind, std::uint8_t flags) {
      if (last < first) return;
      runs = Cat({runs, FieldRun(1, first, static_cast<std::uint16_t>(last - first + 1), id, kind)});
      exts = Cat({exts, Rec(18).U8(2, flags).bytes()});
      ++runCount;
    };
    std::uint16_t at = 1;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const Field& f = fields[k];
      const auto id = static_cast<std::uint16_t>(k + 1);
      // The text before a field becomes a plain run with id 0. For a field over 4 to 5 in "ab cd
      // ef" the runs are 1-3, 4-5 and 6-8, the last one added after the loop. A field starting
      // before the previous one ends would break this tiling.
      run(at, static_cast<std::uint16_t>(f.first - 1), 0, 0, 0);
      run(f.first, f.last, id, f.kind, f.flags);
      at = static_cast<std::uint16_t>(f.last + 1);
      // The mark's id is the same number as in the field's run, which is how the two are matched.
      // Kind 16 has no mark, so any data given for it is not written.
      if (f.kind != 16) marks = Cat({marks, Mark(id, f.kind, f.data, 0, f.value)});
    }
    run(at, n, 0, 0, 0);
    b.Fixed(S::kParaRuns, static_cast<std::uint32_t>(paragraphs.size()), paras);
    b.Fixed(S::kCharRuns, runCount, runs);
    b.Fixed(S::kCharRunExt, runCount, exts);
    if (!marks.empty()) b.Fixed(S::kMarks, static_cast<std::uint32_t>(fields.size()), marks);
    if (!tables.empty()) {
      Bytes tableBytes;
      for (const HostTable& t : tables) {
        // Each table is a 12-byte header with its size, followed directly by one 18-byte record
        // per cell.
        tableBytes = Cat({tableBytes, Rec(12).U16(0, t.rows).U16(2, t.columns).bytes()});
        std::int32_t left = 0;
        for (std::size_t c = 0; c < t.cells.size(); ++c) {
          // Cells are 1000 wide and the offset starts again on each row: with two columns the four
          // cells of two rows get 0, 1000, 0, 1000.
          left = static_cast<std::int32_t>((c % t.columns) * 1000);
          tableBytes = Cat({tableBytes, Rec(18).U16(0, t.cells[c][0]).U16(2, t.cells[c][1])
                                            .U32(4, static_cast<std::uint32_t>(left)).U32(8, 1000).U16(12, 1).bytes()});
        }
      }
      b.Fixed(S::kTableProps, 1, Rec(28).U32(16, 0x50000000).bytes())
          .Fixed(S::kTablePropsExt, 0, Rec(52).U32(4, 0x40000000).U32(8, 0x40000000).U32(12, 0x40000000).U32(16, 0x40000000).bytes())
          .Counted(S::kTables, static_cast<std::uint32_t>(tables.size()), tableBytes);
    }
    StreamSpec s;
    if (sectionEnd != 0) {
      // The two ranges meet without a gap and the second ends one past the text. For "ab", "cd",
      // "ef" with sectionEnd 3 they are 1-3 and 4-9. Each range needs its own entry in `sections`,
      // hence the extra one added here.
      b.Counted(S::kSectionRanges, 2,
                SectionRanges({{1, 1, sectionEnd}, {2, static_cast<std::uint16_t>(sectionEnd + 1), static_cast<std::uint16_t>(n + 1)}}));
      s.sections.emplace_back();
    } else {
      b.Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, static_cast<std::uint16_t>(n + 1)}}));
    }
    s.blocks.push_back(b.Build());
    s.sections.emplace_back();
    return s.Build();
  }
  // A failing export is reported here but does not end the test; the caller goes on with whatever
  // document part there is.
  std::string Export() const {
    const ExportResult r = ExportToMemory(Stream());
    EXPECT_EQ(r.code, 0);
    return r.Part("word/document.xml");
  }
};

// The markup without layout, without namespace declarations, empty elements closed in
// their tag (by hand: a regular expression recurses once per character of a long value).
std::string Compact(const std::string& xml) {
  std::string flat;
  for (std::size_t i = 0; i < xml.size(); ++i) {
    const char c = xml[i];
    // Line feeds and TABs are removed everywhere, also inside text, so the texts compared through
    // this function must not depend on them.
    if (c == '\n' || c == '\t') continue;
    // Skips from the blank before the declaration to its closing quote; the loop's own step then
    // passes the quote. A test that checks declarations has to search the raw XML instead.
    if (xml.compare(i, 7, " xmlns:") == 0) {
      const std::size_t open = xml.find('"', i);
      i = xml.find('"', open + 1);
      continue;
    }
    flat.push_back(c);
  }
  std::string out;
  for (std::size_t i = 0; i < flat.size(); ++i) {
    out.push_back(flat[i]);
    // Only a tag that has just ended and is not already closed in itself can be shortened. The tag
    // is looked up in `out`, where the last '<' is its start.
    if (flat[i] != '>' || out.size() < 2 || out[out.size() - 2] == '/') continue;
    const std::size_t tag = out.rfind('<');
    if (tag == std::string::npos || out[tag + 1] == '/' || out[tag + 1] == '?') continue;
    const std::string name = out.substr(tag + 1, out.find_first_of(" >", tag + 1) - tag - 1);
    const std::string closing = "</" + name + ">";
    // When the end tag follows at once, the '>' already copied becomes "/>" and the end tag is
    // jumped over, so <w:id></w:id> turns into <w:id/>.
    if (flat.compare(i + 1, closing.size(), closing) == 0) {
      out.back() = '/';
      out.push_back('>');
      i += closing.size();
    }
  }
  return out;
}

// Every w:sdtPr of the body, compacted.
std::vector<std::string> Properties(const std::string& xml) {
  std::vector<std::string> out;
  const std::string flat = Compact(xml);
  for (std::size_t at = flat.find("<w:sdtPr"); at != std::string::npos; at = flat.find("<w:sdtPr", at + 1)) {
    const std::size_t end = flat.find("</w:sdtPr>", at);
    // No closing tag anywhere after this point means the element was closed in its own tag.
    if (end == std::string::npos) {
      out.push_back(flat.substr(at, flat.find('>', at) + 1 - at));  // an empty one
      continue;
    }
    // The 10 is the length of the closing tag, so the piece includes it.
    out.push_back(flat.substr(at, end + 10 - at));
  }
  return out;
}

// Where each w:sdt stands: its parent element, the first element of its content, and the
// text of its content.
struct Placement {
  // The text is that of all w:t elements inside the content, joined without paragraph breaks: two
  // paragraphs "ab cd" and "ef gh" read "ab cdef gh".
  std::string parent, first, text;
};
// Walks the tags once, with a stack of the open elements. Controls are listed in the order their
// w:sdt opens, so an outer control comes before the ones inside it.
std::vector<Placement> Placements(const std::string& xml) {
  const std::string flat = Compact(xml);
  std::vector<Placement> out;
  std::vector<std::string> stack;
  std::vector<std::size_t> open;  // indexes into out for each w:sdtContent being read
  bool wantFirst = false;
  for (std::size_t at = flat.find('<'); at != std::string::npos; at = flat.find('<', at + 1)) {
    if (flat.compare(at, 2, "<?") == 0) continue;
    const std::size_t end = flat.find('>', at);
    const bool closing = flat[at + 1] == '/';
    const bool empty = flat[end - 1] == '/';
    const std::size_t nameAt = at + (closing ? 2 : 1);
    const std::string name = flat.substr(nameAt, flat.find_first_of(" />", nameAt) - nameAt);
    if (closing) {
      if (name == "w:sdtContent" && !open.empty()) open.pop_back();
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    // The flag is set when a w:sdtContent opens, so the next start tag is the content's first
    // element. This shows the level written: w:r for a run, w:p or w:tbl for a block, w:tr for a
    // row, w:tc for a cell.
    if (wantFirst && name != "w:sdtContent") {
      out[open.back()].first = name;
      wantFirst = false;
    }
    // The parent is read before this element goes on the stack; afterwards the top would be the
    // control itself.
    if (name == "w:sdt") out.push_back({stack.empty() ? "" : stack.back(), "", ""});
    if (name == "w:sdtContent") {
      // The content belongs to the w:sdt listed last, since its properties come between the two
      // and hold no other control.
      open.push_back(out.size() - 1);
      wantFirst = true;
    }
    if (name == "w:t" && !open.empty()) {
      const std::size_t textEnd = flat.find("</w:t>", end);
      // Each control open at this point gets the text, so an outer control also shows what its
      // inner ones hold.
      for (std::size_t k : open) out[k].text += flat.substr(end + 1, textEnd - end - 1);
    }
    // An element closed in its own tag has no end tag to pop it and must not be pushed.
    if (!empty) stack.push_back(name);
  }
  return out;
}

// One paragraph "ab cd ef" with a run control over "cd" carrying the markup.
std::string ExportRunControl(const std::u16string& markup) {
  // Counting from 1, "cd" is at 4 and 5, so plain text stays on both sides of the control.
  Doc d;
  d.paragraphs = {u"ab cd ef"};
  d.fields = {{4, 5, 7, ControlData(markup)}};
  return d.Export();
}

struct PropertyCase {
  const char* name;
  std::u16string properties;  // inside w:sdtPr
  std::string written;        // the w:sdtPr written
};

// A value outside the rules costs only its attribute and the element stays, while an unknown
// element goes altogether. Attributes are not written in the order of the input: w:sz before
// w:color comes out as w:color, then w:sz.
TEST(ContentControlTokens, ValueRulesKeepDropAndNormalise) {
  const std::vector<PropertyCase> cases = {
      {"on becomes true", u"<w:showingPlcHdr w:val=\"on\"/>", "<w:sdtPr><w:showingPlcHdr w:val=\"true\"/></w:sdtPr>"},
      {"yes is no on/off word", u"<w:showingPlcHdr w:val=\"yes\"/>", "<w:sdtPr><w:showingPlcHdr/></w:sdtPr>"},
      {"checked takes no on", u"<w14:checkbox><w14:checked w14:val=\"on\"/></w14:checkbox>",
       "<w:sdtPr><w14:checkbox><w14:checked/></w14:checkbox></w:sdtPr>"},
      {"checked keeps true", u"<w14:checkbox><w14:checked w14:val=\"true\"/></w14:checkbox>",
       "<w:sdtPr><w14:checkbox><w14:checked w14:val=\"true\"/></w14:checkbox></w:sdtPr>"},
      {"a border of none loses its style only", u"<w:rPr><w:bdr w:val=\"none\" w:sz=\"4\" w:color=\"FF0000\"/></w:rPr>",
       "<w:sdtPr><w:rPr><w:bdr w:color=\"FF0000\" w:sz=\"4\"/></w:rPr></w:sdtPr>"},
      {"a line border is kept", u"<w:rPr><w:bdr w:val=\"double\"/></w:rPr>",
       "<w:sdtPr><w:rPr><w:bdr w:val=\"double\"/></w:rPr></w:sdtPr>"},
      {"an empty alias stays", u"<w:alias w:val=\"\"/>", "<w:sdtPr><w:alias w:val=\"\"/></w:sdtPr>"},
      {"an empty id goes", u"<w:id w:val=\"\"/>", "<w:sdtPr><w:id/></w:sdtPr>"},
      {"temporary is written empty", u"<w:temporary w:val=\"false\"/>", "<w:sdtPr><w:temporary/></w:sdtPr>"},
      {"a lock outside its list", u"<w:lock w:val=\"locked\"/>", "<w:sdtPr><w:lock/></w:sdtPr>"},
      {"a lock of its list", u"<w:lock w:val=\"sdtContentLocked\"/>",
       "<w:sdtPr><w:lock w:val=\"sdtContentLocked\"/></w:sdtPr>"},
      {"unknown elements and attributes go", u"<w:foo w:val=\"1\"/><w:tag w:val=\"t\" w:bar=\"x\"/>",
       "<w:sdtPr><w:tag w:val=\"t\"/></w:sdtPr>"},
      {"theme fonts go", u"<w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" w:ascii=\"Arial\" w:hint=\"eastAsia\"/></w:rPr>",
       "<w:sdtPr><w:rPr><w:rFonts w:ascii=\"Arial\" w:hint=\"eastAsia\"/></w:rPr></w:sdtPr>"},
      {"list words compare exactly", u"<w:rPr><w:highlight w:val=\"Yellow\"/><w:u w:val=\"wavyDouble\"/></w:rPr>",
       "<w:sdtPr><w:rPr><w:highlight/><w:u w:val=\"wavyDouble\"/></w:rPr></w:sdtPr>"},
      {"a change inside a change goes",
       u"<w:rPr><w:rPrChange w:id=\"5\" w:author=\"A\"><w:rPr><w:b/><w:rPrChange w:id=\"6\"/></w:rPr></w:rPrChange></w:rPr>",
       "<w:sdtPr><w:rPr><w:rPrChange w:author=\"A\" w:id=\"5\"><w:rPr><w:b/></w:rPr></w:rPrChange></w:rPr></w:sdtPr>"},
      {"the first type element wins",
       u"<w:text/><w:date w:fullDate=\"2020-01-01T00:00:00Z\"><w:lid w:val=\"en-US\"/></w:date>",
       "<w:sdtPr><w:text/></w:sdtPr>"},
      {"a type element is written empty", u"<w:text w:multiLine=\"1\"/>", "<w:sdtPr><w:text/></w:sdtPr>"},
      {"date children", u"<w:date w:fullDate=\"\"><w:dateFormat w:val=\"d.M.yyyy\"/><w:calendar w:val=\"hijri\"/>"
                        u"<w:storeMappedDataAs w:val=\"time\"/></w:date>",
       "<w:sdtPr><w:date><w:dateFormat w:val=\"d.M.yyyy\"/><w:calendar w:val=\"hijri\"/><w:storeMappedDataAs/></w:date></w:sdtPr>"},
      {"list items", u"<w:dropDownList w:lastValue=\"b\"><w:listItem w:displayText=\"A\" w:value=\"a\"/><w:other/></w:dropDownList>",
       "<w:sdtPr><w:dropDownList w:lastValue=\"b\"><w:listItem w:displayText=\"A\" w:value=\"a\"/></w:dropDownList></w:sdtPr>"},
      {"w15 colour carries w attributes", u"<w15:color w:val=\"FF0000\"/><w15:appearance w15:val=\"tags\"/>",
       "<w:sdtPr><w15:color w:val=\"FF0000\"/><w15:appearance w15:val=\"tags\"/></w:sdtPr>"},
  };
  for (const PropertyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> props = Properties(ExportRunControl(SdtPr(c.properties)));
    ASSERT_EQ(props.size(), 1u);
    EXPECT_EQ(props[0], c.written);
  }
}

TEST(ContentControlTokens, EndPropertiesAndEveryElementDeclaresItsPrefix) {
  const std::string xml = ExportRunControl(Sdt(u"<w:sdtPr><w:tag w:val=\"x\"/></w:sdtPr>"
                                               u"<w:sdtEndPr><w:rPr><w:i w:val=\"off\"/></w:rPr></w:sdtEndPr>"));
  EXPECT_NE(Compact(xml).find("<w:sdtEndPr><w:rPr><w:i w:val=\"false\"/></w:rPr></w:sdtEndPr>"), std::string::npos);
  // Looks at the raw XML because Compact removes the declarations. The element is a child of w:sdt
  // and still has to declare its prefix itself.
  EXPECT_NE(xml.find("<w:sdtPr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"),
            std::string::npos);
}

TEST(ContentControlTokens, MarkupThatDoesNotEncodeLeavesItsTextWithoutControl) {
  const std::vector<std::pair<const char*, std::u16string>> cases = {
      {"only content", Sdt(u"<w:sdtContent><w:r><w:t>x</w:t></w:r></w:sdtContent>")},
      {"no markup", u"just text"},
      {"not XML", u"<w:sdt <<"},
      {"another root", std::u16string(u"<w:p xmlns:w=\"") + kW + u"\"><w:sdtPr/></w:p>"},
      {"a root in no namespace", u"<sdt><sdtPr><tag val=\"x\"/></sdtPr></sdt>"},
  };
  for (const auto& [name, markup] : cases) {
    SCOPED_TRACE(name);
    const std::string xml = ExportRunControl(markup);
    EXPECT_EQ(Count(xml, "<w:sdt"), 0u);
    // A refused markup costs only the control; the characters under the field are still written.
    EXPECT_EQ(TextOf(xml), "ab cd ef");
  }
}

TEST(ContentControlTokens, LeadingTextAndStrictRoot) {
  // Text before the first '<' is dropped; a strict root comes out in the transitional
  // namespace with everything below it.
  const std::string xml =
      ExportRunControl(u"junk " + Sdt(u"<w:sdtPr><w:tag w:val=\"s\"/></w:sdtPr>", kWStrict));
  EXPECT_NE(xml.find("<w:sdt xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"),
            std::string::npos);
  EXPECT_EQ(xml.find("purl.oclc.org"), std::string::npos);
  ASSERT_EQ(Properties(xml).size(), 1u);
  EXPECT_EQ(Properties(xml)[0], "<w:sdtPr><w:tag w:val=\"s\"/></w:sdtPr>");
}

TEST(ContentControlTokens, LongValuesAreDroppedWithTheirAttribute) {
  // The limit lies between the first two lengths: 65533 characters are kept, and from 65534 on the
  // attribute goes while w:tag stays.
  for (const std::size_t length : {std::size_t{65533}, std::size_t{65534}, std::size_t{70000}}) {
    SCOPED_TRACE(length);
    const std::string xml = ExportRunControl(SdtPr(u"<w:tag w:val=\"" + std::u16string(length, u'x') + u"\"/>"));
    const std::vector<std::string> props = Properties(xml);
    ASSERT_EQ(props.size(), 1u);
    // The written size has to be that of the element with an empty value plus the length, so a
    // shortened value would fail here too.
    if (length < 65534) EXPECT_EQ(props[0].size(), std::string("<w:sdtPr><w:tag w:val=\"\"/></w:sdtPr>").size() + length);
    else EXPECT_EQ(props[0], "<w:sdtPr><w:tag/></w:sdtPr>");
  }
}

TEST(ContentControlTokens, StreamReaderStopsAtTheEnd) {
  // A stream cut anywhere is refused rather than read past.
  ContentControlState full;
  // The encoder is given the markup between two zero characters, and the offset 0 points at the
  // first of them.
  ASSERT_TRUE(exp::EncodeSdtXml(full, u'\0' + SdtPr(u"<w:alias w:val=\"abc\"/><w:text/>") + u'\0', 0));
  EXPECT_EQ(full.typeElement, static_cast<std::uint32_t>(kEl_text));
  // Tries each shorter prefix, from the empty stream to the one that lacks just its last unit.
  // Each try gets a new tree, so nodes from a refused stream cannot affect the next.
  for (std::size_t cut = 0; cut < full.stream.size(); ++cut) {
    ContentControlState s;
    s.stream.assign(full.stream.begin(), full.stream.begin() + static_cast<std::ptrdiff_t>(cut));
    auto tree = CWpxDomTree::Create(nullptr);
    EXPECT_FALSE(exp::WriteTokenStreamElements(s, tree.get(), nullptr)) << cut;
  }
  ContentControlState s = full;
  auto tree = CWpxDomTree::Create(nullptr);
  CWpxDomNode* first = nullptr;
  EXPECT_TRUE(exp::WriteTokenStreamElements(s, tree.get(), &first));
  // The node handed back is the top of what was written, the w:sdt itself, and not its first
  // child.
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ElementIndex(), static_cast<std::uint32_t>(kEl_sdt));
}

TEST(ContentControlTokens, NoTypeElementMeansRichTextWithoutTheElement) {
  ContentControlState s;
  ASSERT_TRUE(exp::EncodeSdtXml(s, u'\0' + SdtPr(u"<w:tag w:val=\"t\"/>") + u'\0', 0));
  // The type is recorded in the state only. Writing it as an element too would add something the
  // markup did not have, so the stream must not contain its index.
  EXPECT_EQ(s.typeElement, static_cast<std::uint32_t>(kEl_richText));
  EXPECT_EQ(std::count(s.stream.begin(), s.stream.end(), static_cast<std::uint16_t>(kEl_richText)), 0);
}

// Where controls of each level stand, and what they hold.
struct RangeCase {
  const char* name;
  Doc doc;
  std::vector<Placement> expected;
};

Doc Paragraphs(std::vector<std::u16string> paragraphs) {
  Doc d;
  d.paragraphs = std::move(paragraphs);
  return d;
}

TEST(ContentControlWriter, RangesAndLevels) {
  const std::u16string markup = SdtPr(u"<w:tag w:val=\"t\"/>");
  std::vector<RangeCase> cases;
  {
    // "ab cd\nef gh\nij": positions a=1 .. d=5, mark 6, e=7 .. h=11, mark 12, i=13, j=14.
    Doc d = Paragraphs({u"ab cd", u"ef gh", u"ij"});
    // The range runs over the mark at 6 into "ef", but a run control cannot leave its paragraph,
    // so only "cd" is inside.
    d.fields = {{4, 8, 7, ControlData(markup, u"SDTRUN")}};
    cases.push_back({"a run control is clipped to its paragraph", d, {{"w:p", "w:r", "cd"}}});
    // The stored level says block, but 4 to 5 covers neither the start nor the mark of the
    // paragraph, so the control moves down to run level.
    d.fields = {{4, 5, 7, ControlData(markup, u"SDTBLOCK")}};
    cases.push_back({"a block control within a paragraph becomes a run control", d, {{"w:p", "w:r", "cd"}}});
    // The range starts at "cd" and ends with the second paragraph's mark. The part in the first
    // paragraph is left outside, because a block control can only begin where a paragraph does.
    d.fields = {{4, 12, 7, ControlData(markup, u"SDTBLOCK")}};
    cases.push_back({"a block control from inside a paragraph starts at the next", d, {{"w:body", "w:p", "ef gh"}}});
    d.fields = {{7, 12, 7, ControlData(markup, u"SDTBLOCK")}};
    cases.push_back({"a whole paragraph", d, {{"w:body", "w:p", "ef gh"}}});
    d.fields = {{1, 12, 7, ControlData(markup, u"SDTBLOCK")}, {13, 14, 7, ControlData(markup, u"SDTRUN")}};
    cases.push_back({"two paragraphs, then a run", d, {{"w:body", "w:p", "ab cdef gh"}, {"w:p", "w:r", "ij"}}});
    // The first field's markup is cut off and gives no control. The second must still be matched
    // with its own mark and not with the one that failed.
    d.fields = {{1, 2, 7, ControlData(u"<w:sdt", u"SDTRUN")}, {4, 5, 7, ControlData(markup, u"SDTRUN")}};
    cases.push_back({"a control that does not encode leaves the next its own", d, {{"w:p", "w:r", "cd"}}});
  }
  {
    // A 1x2 table over "ab" and "cd", then "ef": a=1, b=2, mark 3, c=4, d=5, mark 6.
    Doc d = Paragraphs({u"ab", u"cd", u"ef"});
    d.tables = {{1, 2, {{1, 3}, {4, 6}}}};
    d.fields = {{4, 6, 7, ControlData(markup, u"SDTCELL")}};
    cases.push_back({"a whole cell", d, {{"w:tr", "w:tc", "cd"}}});
    // Without the mark at 6 the range is not the whole cell, so the control goes inside the
    // paragraph.
    d.fields = {{4, 5, 7, ControlData(markup, u"SDTCELL")}};
    cases.push_back({"a partial cell within one paragraph becomes a run control", d, {{"w:p", "w:r", "cd"}}});
    d.fields = {{1, 6, 7, ControlData(markup, u"SDTROW")}};
    cases.push_back({"a whole row", d, {{"w:tbl", "w:tr", "abcd"}}});
    // The same range as the row control before it; here the stored level alone puts the control
    // around w:tbl and not around w:tr.
    d.fields = {{1, 6, 7, ControlData(markup, u"SDTBLOCK")}};
    cases.push_back({"a block control around the table at depth 0", d, {{"w:body", "w:tbl", "abcd"}}});
    // This range equals that of the whole cell above, but the block level puts the control inside
    // w:tc, around the paragraph.
    d.fields = {{4, 6, 7, ControlData(markup, u"SDTBLOCK")}};
    cases.push_back({"a block control in a cell", d, {{"w:tc", "w:p", "cd"}}});
  }
  {
    // A block control holding a table and the paragraphs after it stays open past the
    // table's end. "ab" | "cd" | "ef" | "gh": mark of "ef" at 9.
    Doc d = Paragraphs({u"ab", u"cd", u"ef", u"gh"});
    d.tables = {{1, 2, {{1, 3}, {4, 6}}}};
    // The table ends at 6 and the control at 9, so closing it together with the table would lose
    // "ef" from it.
    d.fields = {{1, 9, 7, ControlData(markup, u"SDTBLOCK")}};
    cases.push_back({"a block control opening at a table goes on after it", d, {{"w:body", "w:tbl", "abcdef"}}});
    // The fields stay as set before; only the table changes, to a single cell around "cd". The
    // control now begins at a paragraph and has the table in its middle.
    d.tables = {{1, 1, {{4, 6}}}};
    cases.push_back({"a block control from a paragraph over a table to the one after it", d,
                     {{"w:body", "w:p", "abcdef"}}});
    d.tables = {{1, 2, {{1, 3}, {4, 6}}}};
    // The two ranges touch at 6 and 7. The first control has to close with the table before the
    // second opens, or the second would end up nested in it.
    d.fields = {{1, 6, 7, ControlData(markup, u"SDTBLOCK")}, {7, 9, 7, ControlData(markup, u"SDTBLOCK")}};
    cases.push_back({"a block control ending with its table, then the next", d,
                     {{"w:body", "w:tbl", "abcd"}, {"w:body", "w:p", "ef"}}});
  }
  {
    // A cell control in a table nested in the only cell of another: "ab" | "cd" nested,
    // then "ef" in the outer cell, then "gh".
    Doc d = Paragraphs({u"ab", u"cd", u"ef", u"gh"});
    // Both tables begin at position 1, so the first position opens an outer and an inner cell at
    // once. Their ends, 9 and 6, tell them apart.
    d.tables = {{1, 1, {{1, 9}}}, {1, 2, {{1, 3}, {4, 6}}}};
    d.fields = {{4, 6, 7, ControlData(markup, u"SDTCELL")}};
    cases.push_back({"a cell control in a nested table", d, {{"w:tr", "w:tc", "cd"}}});
    // Only the outer cell spans 1 to 9, so the control goes around that one and holds the nested
    // table with the text after it.
    d.fields = {{1, 9, 7, ControlData(markup, u"SDTCELL")}};
    cases.push_back({"a cell control around the outer cell", d, {{"w:tr", "w:tc", "abcdef"}}});
  }
  {
    // A section ending inside a block control: the break stays inside it and so does the text
    // after it. "ab" ends the first section (its mark at 3).
    Doc d = Paragraphs({u"ab", u"cd", u"ef"});
    d.sectionEnd = 3;
    // The control starts in the first section, 1 to 3, and ends in the second, which begins at 4.
    d.fields = {{1, 8, 7, ControlData(markup, u"SDTBLOCK")}};
    cases.push_back({"a block control over a section break", d, {{"w:body", "w:p", "abcdef"}}});
    const std::string flat = Compact(d.Export());
    // A Placement does not show section breaks, so their position is checked on the flat markup:
    // content start, break, content end.
    const std::size_t content = flat.find("<w:sdtContent>"), br = flat.find("<w:sectPr"), end = flat.find("</w:sdtContent>");
    EXPECT_TRUE(content < br && br < end) << "the section break lies inside the control: " << flat;
  }
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string xml = c.doc.Export();
    const std::vector<Placement> got = Placements(xml);
    ASSERT_EQ(got.size(), c.expected.size()) << Compact(xml);
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].parent, c.expected[i].parent) << i;
      EXPECT_EQ(got[i].first, c.expected[i].first) << i;
      EXPECT_EQ(got[i].text, c.expected[i].text) << i;
    }
    // The text itself is all there, in order, whatever the controls.
    EXPECT_EQ(TextOf(xml), [&] {
      std::string all;
      for (const std::u16string& p : c.doc.paragraphs)
        for (char16_t ch : p) all.push_back(static_cast<char>(ch));
      return all;
    }());
  }
}

// A control over all of a block "abcd" whose field goes on in the next block "ef": a block
// control stays open across the boundary, a run control closes with its paragraph.
TEST(ContentControlWriter, ABlockControlContinuesIntoTheNextBlock) {
  const std::u16string markup = SdtPr(u"<w:tag w:val=\"t\"/>");
  for (const char16_t* level : {u"SDTBLOCK", u"SDTRUN"}) {
    // The character at index 3 tells the levels apart: 'B' in SDTBLOCK, 'R' in SDTRUN.
    SCOPED_TRACE(std::string(level[3] == u'B' ? "block" : "run"));
    StreamSpec s;
    BlockBuilder first(u"abcd");
    first.Fixed(S::kCharRuns, 1, FieldRun(1, 1, 4, 1, 7))
        .Fixed(S::kParaRuns, 2, Cat({::test::ParaRun(1, 1, 4), ::test::ParaRun(1, 5, 5)}))
        .Fixed(S::kMarks, 1, Mark(1, 7, ControlData(markup, level)))
        .Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, 5}}));
    BlockBuilder second(u"ef");
    // The run has id 1 again but this block has no mark of its own, so the control can only go on
    // from the state kept from the first block.
    second.Fixed(S::kCharRuns, 1, FieldRun(1, 1, 2, 1, 7)).Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, 3}}));
    s.blocks = {first.Build(), second.Build()};
    s.sections.emplace_back();
    const ExportResult r = ExportToMemory(s.Build());
    ASSERT_EQ(r.code, 0);
    const std::string xml = r.Part("word/document.xml");
    const std::vector<Placement> got = Placements(xml);
    ASSERT_EQ(got.size(), 1u) << Compact(xml);
    EXPECT_EQ(TextOf(xml), "abcdef");
    if (level[3] == u'B') {
      EXPECT_EQ(got[0].parent, "w:body");
      EXPECT_EQ(got[0].text, "abcdef");
    } else {
      EXPECT_EQ(got[0].parent, "w:p");
      // The run control ended with the first block's paragraph; "ef" is still written, as the
      // check of the whole text shows, but outside of it.
      EXPECT_EQ(got[0].text, "abcd");
    }
  }
}

// A block control holding the whole of a cell ends the cell: no empty paragraph follows it
// (one would be added again on every round trip).
TEST(ContentControlWriter, ABlockControlEndingACellIsItsLastChild) {
  Doc d = Paragraphs({u"ab", u"cd", u"ef"});
  d.tables = {{1, 2, {{1, 3}, {4, 6}}}};
  d.fields = {{4, 6, 7, ControlData(SdtPr(u"<w:tag w:val=\"t\"/>"), u"SDTBLOCK")}};
  const std::string flat = Compact(d.Export());
  const std::size_t end = flat.find("</w:sdt>");
  ASSERT_NE(end, std::string::npos) << flat;
  // 15 is the length of both end tags together; anything written between the control and the
  // cell's end would make the comparison fail.
  EXPECT_EQ(flat.compare(end, 15, "</w:sdt></w:tc>"), 0) << flat.substr(end, 80);
  EXPECT_EQ(TextOf(flat), "abcdef");
}

// A block control carried into the next block closes at that block's start when it covers
// only part of the block's first paragraph there: "abcd" stays in it, "ef" follows outside.
TEST(ContentControlWriter, ACarriedBlockControlClosesWhereItIsNoLongerABlock) {
  const std::u16string markup = SdtPr(u"<w:tag w:val=\"t\"/>");
  StreamSpec s;
  BlockBuilder first(u"abcd");
  first.Fixed(S::kCharRuns, 1, FieldRun(1, 1, 4, 1, 7))
      .Fixed(S::kParaRuns, 2, Cat({::test::ParaRun(1, 1, 4), ::test::ParaRun(1, 5, 5)}))
      .Fixed(S::kMarks, 1, Mark(1, 7, ControlData(markup, u"SDTBLOCK")))
      .Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, 5}}));
  BlockBuilder second(u"ef");
  // The field covers "e" but not "f". As it no longer holds the whole paragraph it cannot be a
  // block there, so it ends before "e" and does not split the word.
  second.Fixed(S::kCharRuns, 2, Cat({FieldRun(1, 1, 1, 1, 7), FieldRun(1, 2, 1, 0, 0)}))
      .Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, 3}}));
  s.blocks = {first.Build(), second.Build()};
  s.sections.emplace_back();
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  const std::string xml = r.Part("word/document.xml");
  const std::vector<Placement> got = Placements(xml);
  ASSERT_EQ(got.size(), 1u) << Compact(xml);
  EXPECT_EQ(got[0].parent, "w:body");
  EXPECT_EQ(got[0].text, "abcd");
  EXPECT_EQ(TextOf(xml), "abcdef");
}

// A field whose runs go on in the next paragraph without being carried there (a block
// control, an index entry) meets its id again at that paragraph's start; the fields after it
// in the block still find their records and keep their instructions.
TEST(ContentControlWriter, FieldsAfterAFieldOverParagraphsKeepTheirInstructions) {
  // Both cases have the same range and kind 7 and differ only in their data: one becomes a
  // control, the other an index entry.
  struct Case {
    const char* name;
    Field over;  // over "ab" and "cd" with their marks
  };
  const Case cases[] = {
      {"a block control", {1, 6, 7, ControlData(SdtPr(u"<w:tag w:val=\"t\"/>"), u"SDTBLOCK")}},
      {"an index entry", {1, 6, 7, Cat({U16Text(u"XE"), U16Text(u"\"x\""), Bytes{0, 0}})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "ab" | "cd" | "ef" | "gh": e=7, f=8, mark 9, g=10, h=11.
    Doc d = Paragraphs({u"ab", u"cd", u"ef", u"gh"});
    // The first field has id 1 and its runs reach into the second paragraph, where that id turns
    // up again. Taking it for a new field would shift ids 2 and 3 to the wrong records.
    d.fields = {c.over, {7, 8, 8, U16Text(u"DATE")}, {10, 11, 1, U16Text(u"http://a.example/")}};
    const std::string xml = d.Export();
    const std::vector<std::string> got = Instructions(xml);
    // Exactly one match is asked for, so an instruction written twice fails just like a lost one.
    const auto has = [&](const std::string& instruction) { return std::count(got.begin(), got.end(), instruction) == 1; };
    EXPECT_TRUE(has(" DATE ")) << Compact(xml);
    EXPECT_TRUE(has(" HYPERLINK \"http://a.example/\" ")) << Compact(xml);
    EXPECT_EQ(TextOf(xml), "abcdefgh");
  }
}

// Form fields (made from controls by the import) written as controls.
struct FormCase {
  const char* name;
  Doc doc;
  std::vector<Placement> expected;  // empty: stays a form field
  std::string properties;           // the w:sdtPr, when given
};

// A list field's data is its entries one after another, each in the form U16Text gives it.
Bytes Entries(std::initializer_list<std::u16string> items) {
  Bytes out;
  for (const std::u16string& item : items) out = Cat({out, U16Text(item)});
  return out;
}

// These fields store no level, unlike the kept markup above. The writer has to find it from the
// range alone, and where none fits, the field stays a form field.
TEST(FormFieldControls, LevelsAndMarkup) {
  std::vector<FormCase> cases;
  {
    Doc d = Paragraphs({u"ab cd", u"ef gh", u"ij"});
    d.fields = {{4, 5, 16}};
    cases.push_back({"text within a paragraph: run", d, {{"w:p", "w:r", "cd"}}, ""});
    d.fields = {{7, 12, 16}};
    cases.push_back({"a whole paragraph: block", d, {{"w:body", "w:p", "ef gh"}}, ""});
    // The range has the paragraph's mark but not its start: too much for a run control and too
    // little for a block one.
    d.fields = {{9, 12, 16}};
    cases.push_back({"to the paragraph's end from inside it: a form field", d, {}, ""});
    d.fields = {{4, 5, 16, {}, 0x02}};
    cases.push_back({"a form field read as one stays one", d, {}, ""});
    d.fields = {{4, 5, 16, {}, 0x13}};
    cases.push_back({"a locked text control", d, {{"w:p", "w:r", "cd"}},
                     "<w:sdtPr><w:id w:val=\"1\"/><w:lock w:val=\"sdtContentLocked\"/><w:richText/></w:sdtPr>"});
  }
  {
    Doc d = Paragraphs({u"ab", u"cd", u"ef"});
    d.tables = {{1, 2, {{1, 3}, {4, 6}}}};
    d.fields = {{4, 6, 16}};
    cases.push_back({"a whole cell: cell", d, {{"w:tr", "w:tc", "cd"}}, ""});
    // The range is the table's only row and therefore also the whole table; the wider level wins
    // and the control goes around w:tbl.
    d.fields = {{1, 6, 16}};
    cases.push_back({"the one row of a table: the table", d, {{"w:body", "w:tbl", "abcd"}}, ""});
  }
  {
    // A 2x2 table over "a" "b" / "c" "d", then "e".
    Doc d = Paragraphs({u"a", u"b", u"c", u"d", u"e"});
    d.tables = {{2, 2, {{1, 2}, {3, 4}, {5, 6}, {7, 8}}}};
    d.fields = {{1, 4, 16}};
    cases.push_back({"a whole row: row", d, {{"w:tbl", "w:tr", "ab"}}, ""});
    // Positions 3 to 6 are "b" and "c", the end of one row and the start of the next, which
    // together make neither a cell nor a row.
    d.fields = {{3, 6, 16}};
    cases.push_back({"from a row's second cell: a form field", d, {}, ""});
    d.fields = {{5, 6, 16}};
    cases.push_back({"a whole cell: cell", d, {{"w:tr", "w:tc", "c"}}, ""});
  }
  {
    Doc d = Paragraphs({u"a\u0001b c"});
    // Position 2 holds the object character. It keeps a check box from becoming a control, while
    // the text field over the same range below still does, with "ab" as its text.
    d.fields = {{1, 3, 14, {}, 0x10, 0x2610u << 16 | 0x2612}};
    cases.push_back({"a check box holding an object", d, {}, ""});
    d.fields = {{1, 3, 16}};
    cases.push_back({"a text field holding an object", d, {{"w:p", "w:r", "ab"}}, ""});
  }
  {
    Doc d = Paragraphs({u"\u2612 x"});
    // The character in the text, 2612, equals the low half of the value, so the box counts as
    // checked; the high half, 2610, becomes the unchecked state.
    d.fields = {{1, 1, 14, {}, 0x10, 0x2610u << 16 | 0x2612}};
    cases.push_back({"a checked box with both symbols", d, {{"w:p", "w:r", "\xE2\x98\x92"}},
                     "<w:sdtPr><w:id w:val=\"1\"/><w14:checkbox><w14:checked w14:val=\"1\"/>"
                     "<w14:checkedState w14:val=\"2612\"/><w14:uncheckedState w14:val=\"2610\"/></w14:checkbox></w:sdtPr>"});
    // With a value of 0 there is no symbol to compare with, so the same character now gives an
    // unchecked box, and neither state element is written.
    d.fields = {{1, 1, 14, {}, 0x10, 0}};
    cases.push_back({"a box without symbols or font", d, {{"w:p", "w:r", "\xE2\x98\x92"}},
                     "<w:sdtPr><w:id w:val=\"1\"/><w14:checkbox><w14:checked w14:val=\"0\"/></w14:checkbox></w:sdtPr>"});
  }
  {
    Doc d = Paragraphs({u"pick x"});
    // Flags 0x13 give a locked drop-down list, while 0x10 in the next case gives a combo box. Each
    // entry serves as both display text and value; quotes, ampersands and angle brackets are
    // escaped, the apostrophe is not.
    d.fields = {{1, 4, 15, Entries({u"a\"&<>'b", u"c"}), 0x13}};
    cases.push_back({"a drop-down list, escaped", d, {{"w:p", "w:r", "pick"}},
                     "<w:sdtPr><w:id w:val=\"1\"/><w:lock w:val=\"sdtLocked\"/><w:dropDownList>"
                     "<w:listItem w:displayText=\"a&quot;&amp;&lt;&gt;'b\" w:value=\"a&quot;&amp;&lt;&gt;'b\"/>"
                     "<w:listItem w:displayText=\"c\" w:value=\"c\"/></w:dropDownList></w:sdtPr>"});
    // The second entry, "c", is not written either: an empty first entry drops the whole list.
    d.fields = {{1, 4, 15, Entries({u"", u"c"}), 0x10}};
    cases.push_back({"an empty first entry: no items", d, {{"w:p", "w:r", "pick"}},
                     "<w:sdtPr><w:id w:val=\"1\"/><w:comboBox/></w:sdtPr>"});
    // The data starts with an 8-byte time and the format follows. The time is zero here, so there
    // is no w:fullDate.
    d.fields = {{1, 4, 17, Cat({Rec(8).bytes(), U16Text(u"d.M.yyyy")}), 0x10}};
    cases.push_back({"a date without time", d, {{"w:p", "w:r", "pick"}},
                     "<w:sdtPr><w:id w:val=\"1\"/><w:date><w:dateFormat w:val=\"d.M.yyyy\"/></w:date></w:sdtPr>"});
    // 2020-01-02 03:04:05 UTC.
    d.fields = {{1, 4, 17, {}, 0x10}};
    const std::uint64_t ft = std::uint64_t{13222407845} * 10000000u;  // seconds since 1601, in 100 ns
    // The time is stored as two 32-bit halves, the low one first. The two zero bytes after it are
    // an empty format, so no w:dateFormat is written.
    d.fields[0].data = Cat({Rec(8).U32(0, static_cast<std::uint32_t>(ft)).U32(4, static_cast<std::uint32_t>(ft >> 32)).bytes(),
                            Bytes{0, 0}});
    cases.push_back({"a date without format", d, {{"w:p", "w:r", "pick"}},
                     "<w:sdtPr><w:id w:val=\"1\"/><w:date w:fullDate=\"2020-01-02T03:04:05Z\"/></w:sdtPr>"});
  }
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string xml = c.doc.Export();
    const std::vector<Placement> got = Placements(xml);
    ASSERT_EQ(got.size(), c.expected.size()) << Compact(xml);
    // No expected placement means the field must still be there in its old form, not merely that
    // no control was found.
    if (c.expected.empty()) {
      EXPECT_NE(xml.find("<w:ffData>"), std::string::npos);
      continue;
    }
    EXPECT_EQ(xml.find("<w:ffData>"), std::string::npos);
    EXPECT_EQ(xml.find("w:fldChar"), std::string::npos);
    // Each case expects one control at most, and the sizes were compared above, so index 0 is
    // enough.
    EXPECT_EQ(got[0].parent, c.expected[0].parent);
    EXPECT_EQ(got[0].first, c.expected[0].first);
    EXPECT_EQ(got[0].text, c.expected[0].text);
    if (!c.properties.empty()) {
      ASSERT_EQ(Properties(xml).size(), 1u);
      EXPECT_EQ(Properties(xml)[0], c.properties);
    }
  }
}

TEST(FormFieldControls, EachControlTakesTheNextId) {
  Doc d = Paragraphs({u"ab cd ef"});
  // Both fields are in one export, so the second id shows the counter moving on; the table above
  // always sees 1, as each of its cases is exported alone.
  d.fields = {{1, 2, 16}, {4, 5, 16}};
  const std::vector<std::string> props = Properties(d.Export());
  ASSERT_EQ(props.size(), 2u);
  EXPECT_EQ(props[0], "<w:sdtPr><w:id w:val=\"1\"/><w:richText/></w:sdtPr>");
  EXPECT_EQ(props[1], "<w:sdtPr><w:id w:val=\"2\"/><w:richText/></w:sdtPr>");
}

}  // namespace
}  // namespace ql::test
