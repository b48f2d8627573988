// FormFieldImportTest.cpp - legacy form fields through the whole import: the results of text,
// date, check-box and drop-down fields as the host shows them (glyphs, the chosen entry,
// U+0002 placeholders and their widths), their records' data, and the settings of w:ffData
// written as the host's form-field text when the host takes fields by instruction.
#include <gtest/gtest.h>

#include <string>

#include "FieldBlocks.h"
#include "frame/HostParameterBlock.h"

namespace ql {
namespace {

using namespace std::string_literals;
using test::FieldBlock;
using test::ImportedFields;

// Builds small WordprocessingML bodies from strings, imports them and compares the resulting block
// with what the host should be given. Tables hold the XML and the expected values, and a
// parameterized test reads each table. The block is looked at in three ways: marks are the
// records, runs carry a kind, a field id and a width, and text is the whole body. A plain text
// field leaves no record, so its test finds the field id through a run of kind 16, while the tests
// with records start from the first mark.
constexpr char16_t kMark = 0x0002, kUnchecked = 0x2610, kChecked = 0x2612;

// A form field: w:ffData with the given children, the instruction, and the result runs
// (no separator when the result is null).
std::string FormField(const std::string& code, const std::string& ffData, const char* result,
                      const std::string& runProperties = "") {
  // w:ffData must sit inside the begin character, which is why that element is not self-closing
  // like the separator and the end.
  std::string s = "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData>" + ffData + "</w:ffData></w:fldChar></w:r>"
                  "<w:r><w:instrText xml:space=\"preserve\"> " + code + " </w:instrText></w:r>";
  if (result) {
    s += "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
    // An empty result still writes the separator but no text run, so null, "" and text give three
    // different documents. The result goes in unescaped, so it must already be valid XML text.
    if (*result) s += "<w:r>" + runProperties + "<w:t xml:space=\"preserve\">" + result + "</w:t></w:r>";
  }
  return s + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}
std::string Para(const std::string& content, const std::string& properties = "") {
  return "<w:p>" + properties + content + "</w:p>";
}
// U+2002 takes three bytes in UTF-8, so EnSpaces(5) is 15 bytes long but five characters in the
// document.
std::string EnSpaces(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += "\xE2\x80\x82";
  return s;
}
// w:sz counts half-points: 20 is 10 points or 200 twips, and half of that gives the 100 twips per
// en space that the expected widths build on.
const std::string kTenPoints = "<w:rPr><w:sz w:val=\"20\"/></w:rPr>";

// The only record of the body, with the text its runs carry.
struct OneField {
  // The object returned by ImportedFields is a temporary that ends with this initializer; only the
  // block taken from it stays for the checks.
  explicit OneField(const std::string& body, std::uint32_t options = 0) : block(ImportedFields(body, options).Body()) {}
  // at(0) needs a record, so this and the helpers built on it cannot be used for a plain text form
  // field, which has none.
  const test::FieldMark& Mark() const { return block.marks.at(0); }
  std::u16string Text() const { return block.FieldText(Mark().key); }
  std::uint16_t Width() const {
    const test::FieldRun* r = block.FirstRun(Mark().key);
    return r ? r->width : 0;
  }
  FieldBlock block;
};

// --- Text form fields --------------------------------------------------------------------

struct TextResultCase {
  // A width of 0 means that the row does not check the width, not that the width must be zero. The
  // body text also holds what surrounds the field and the line feed that ends the paragraph.
  const char* name;
  std::string body;
  std::u16string fieldText;
  std::u16string bodyText;
  std::uint16_t width;
};

// Passing EnSpaces(n).c_str() is sound here because the temporary string lives to the end of the
// full expression, and FormField has copied the characters into its own string by then.
const TextResultCase kTextResults[] = {
    {"TextStaysWithoutPlaceholder", Para("<w:r><w:t>x</w:t></w:r>" + FormField("FORMTEXT", "<w:textInput/>", "abc")), u"abc",
     u"xabc\n", 0},
    {"EmptyResultIsOnePlaceholder", Para(FormField("FORMTEXT", "<w:textInput/>", "")), u"\x0002", u"\x0002\n", 567},
    {"NoSeparatorIsOnePlaceholder", Para(FormField("FORMTEXT", "<w:textInput/>", nullptr)), u"\x0002", u"\x0002\n", 567},
    // Half the height of the first run per en space: 100 twips at 10 points.
    {"FiveEnSpacesBecomeOnePlaceholderOfTheirWidth", Para(FormField("FORMTEXT", "", EnSpaces(5).c_str(), kTenPoints)),
     u"\x0002", u"\x0002\n", 500},
    // 80000 twips do not fit the host's 16 bits: the width is limited, not wrapped.
    {"EightHundredEnSpacesAreLimitedTo16Bits", Para(FormField("FORMTEXT", "", EnSpaces(800).c_str(), kTenPoints)),
     u"\x0002", u"\x0002\n", 0xFFFF},
    {"EnSpacesAmongTextStay", Para(FormField("FORMTEXT", "", ("a" + EnSpaces(2)).c_str())), u"a\x2002\x2002",
     u"a\x2002\x2002\n", 0},
};

class TextResultTest : public ::testing::TestWithParam<TextResultCase> {};
// OneField::Text goes through the record and would fail here, so the text is looked up in the
// block with the id taken from a run.
TEST_P(TextResultTest, FieldTextAndWidth) {
  const TextResultCase& c = GetParam();
  const OneField f(c.body);
  ASSERT_EQ(f.block.marks.size(), 0u) << "a text form field has no data item";
  ASSERT_FALSE(f.block.runs.empty());
  std::uint16_t id = 0;
  // The last run of kind 16 wins, which is enough because the body holds a single field.
  for (const auto& r : f.block.runs)
    if (r.kind == 16) id = r.fieldId;
  // Stops here when no run matched, since 0 stands for "not found" and the lookups below need a
  // real id.
  ASSERT_NE(id, 0) << "no run of kind 16";
  EXPECT_EQ(f.block.FieldText(id), c.fieldText);
  EXPECT_EQ(f.block.text, c.bodyText);
  if (c.width) {
    const test::FieldRun* r = f.block.FirstRun(id);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->width, c.width);
  }
}
INSTANTIATE_TEST_SUITE_P(Rows, TextResultTest, ::testing::ValuesIn(kTextResults),
                         [](const auto& info) { return std::string(info.param.name); });

// The width of a placeholder, in a one-cell table of 2000 twips, paragraph indents given.
std::uint16_t PlaceholderWidthInCell(const std::string& indent) {
  // The 800 en spaces ask for 80000 twips, far more than the 2000 of the cell, so the width that
  // comes back is set by the room available and not by the result.
  const std::string body = "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w=\"2000\" "
                           "w:type=\"dxa\"/></w:tcPr>" +
                           Para(FormField("FORMTEXT", "", EnSpaces(800).c_str(), kTenPoints),
                                indent.empty() ? "" : "<w:pPr><w:ind " + indent + "/></w:pPr>") +
                           "</w:tc></w:tr></w:tbl><w:p/>";
  const FieldBlock b = ImportedFields(body).Body();
  // Returns the width of the first field run. The 0 after the loop means that there was none, and
  // it fails the comparisons in the test below.
  for (const auto& r : b.runs)
    if (r.kind == 16) return r.width;
  return 0;
}

// The bounds leave open how much of the 2000 twips the cell keeps for itself. The indent checks
// then compare with the measured plain width, so they hold whatever that share is.
TEST(FormFieldWidths, APlaceholderKeepsInsideItsCellAndParagraph) {
  const std::uint16_t plain = PlaceholderWidthInCell("");
  EXPECT_LT(plain, 2000);
  EXPECT_GT(plain, 1500);
  // Both indents narrow the line: 300 + 200 = 500 twips less than without them.
  EXPECT_EQ(PlaceholderWidthInCell("w:left=\"300\" w:right=\"200\""), plain - 500);
  // A positive first-line indent takes its space too; a hanging one does not.
  EXPECT_EQ(PlaceholderWidthInCell("w:firstLine=\"100\""), plain - 100);
  // The left indent alone costs 100 twips. The hanging part does not give them back, although the
  // first line starts further left.
  EXPECT_EQ(PlaceholderWidthInCell("w:left=\"100\" w:hanging=\"100\""), plain - 100);
  // No room at all leaves two pixels (30 twips at 96 dpi).
  EXPECT_EQ(PlaceholderWidthInCell("w:left=\"3000\""), 30);
}

// The field begins in one paragraph and ends at the start of the next, so the paragraph break lies
// between its separator and its end. FormField cannot build this shape because it writes the whole
// field in one piece. The field text must be "ab" without the line feed.
TEST(FormFieldResults, ALineFeedEndingTheResultInACellLeavesTheField) {
  const std::string body = "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>"
                           "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:textInput/></w:ffData></w:fldChar></w:r>"
                           "<w:r><w:instrText>FORMTEXT</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
                           "<w:r><w:t>ab</w:t></w:r></w:p><w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t>c</w:t></w:r></w:p>"
                           "</w:tc></w:tr></w:tbl><w:p/>";
  const FieldBlock b = ImportedFields(body).Body();
  std::uint16_t id = 0;
  for (const auto& r : b.runs)
    if (r.kind == 16) id = r.fieldId;
  ASSERT_NE(id, 0);
  EXPECT_EQ(b.FieldText(id), u"ab");
}

// --- Date form fields --------------------------------------------------------------------

struct DateCase {
  // The time counts 100-nanosecond steps from the start of 1601. The first two rows share one
  // value because both texts mean 2 January 2020; the third is 1 February 2020 at 10:30.
  const char* name;
  std::string defaultText;
  std::string language;
  std::uint64_t fileTime;
};

const DateCase kDates[] = {
    {"EnglishMonthFirst", "1/2/2020", "en-US", 132223968000000000ull},
    {"GermanDayFirst", "2.1.2020", "de-DE", 132223968000000000ull},
    {"WithTime", "2/1/2020 10:30", "en-US", 132250266000000000ull},
    {"NoDateIsZero", "abc", "en-US", 0},
    {"NoDefaultIsZero", "", "en-US", 0},
};

class DateFieldTest : public ::testing::TestWithParam<DateCase> {};
// The default text and the shown result are different dates, so data taken from the result by
// mistake would not match. The format is d.M.yyyy in every row, yet "1/2/2020" in en-US must still
// be read month first.
TEST_P(DateFieldTest, DataHoldsTheDefaultDateAndTheFormat) {
  const DateCase& c = GetParam();
  std::string input = "<w:type w:val=\"date\"/>";
  // An empty default leaves the element out altogether, so that row tests a missing w:default and
  // not one with an empty value.
  if (!c.defaultText.empty()) input += "<w:default w:val=\"" + c.defaultText + "\"/>";
  input += "<w:format w:val=\"d.M.yyyy\"/>";
  // The row's language is set on the result run, the only place in this body that names one.
  const OneField f(Para(FormField("FORMTEXT", "<w:textInput>" + input + "</w:textInput>", "1.2.2020",
                                  "<w:rPr><w:lang w:val=\"" + c.language + "\"/></w:rPr>")));
  ASSERT_EQ(f.block.marks.size(), 1u);
  EXPECT_EQ(f.Mark().kind, 17);
  std::u16string expected;
  // Splits the 64-bit time into four 16-bit units, lowest first: 0x01D5C0FF936EC000 becomes C000,
  // 936E, C0FF, 01D5. Without a date these are four U+0000 units, and the format still starts at
  // the fifth.
  for (int i = 0; i < 4; ++i) expected.push_back(static_cast<char16_t>(c.fileTime >> (16 * i)));
  expected += u"d.M.yyyy"s + u'\0';
  EXPECT_EQ(f.Mark().data, expected);
  EXPECT_EQ(f.Text(), u"1.2.2020");
}
INSTANTIATE_TEST_SUITE_P(Rows, DateFieldTest, ::testing::ValuesIn(kDates),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Check boxes -------------------------------------------------------------------------

struct CheckBoxCase {
  // A null result writes no separator, an empty one writes the separator alone, and other text
  // becomes a result run.
  const char* name;
  std::string checkBox;
  const char* result;
  std::u16string fieldText;
  std::u16string bodyText;
};

// The last row mixes an escape with text: in u"\x2610x" the escape ends at the x because x is no
// hex digit. A following letter from a to f would be read as part of the escape.
const CheckBoxCase kCheckBoxes[] = {
    {"NothingGivenIsUnchecked", "<w:sizeAuto/>", nullptr, u"\x2610", u"\x2610\n"},
    {"DefaultChecked", "<w:sizeAuto/><w:default w:val=\"1\"/>", nullptr, u"\x2612", u"\x2612\n"},
    {"CheckedWithoutValIsTheDefault", "<w:checked/>", nullptr, u"\x2612", u"\x2612\n"},
    {"CheckedOffOverridesTheDefault", "<w:default w:val=\"1\"/><w:checked w:val=\"0\"/>", nullptr, u"\x2610", u"\x2610\n"},
    {"EmptyResultKeepsTheGlyph", "<w:default w:val=\"1\"/>", "", u"\x2612", u"\x2612\n"},
    // The check box's result is its glyph alone; a document's result text follows as text.
    {"ResultTextFollowsAsPlainText", "", "x", u"\x2610", u"\x2610x\n"},
};

class CheckBoxTest : public ::testing::TestWithParam<CheckBoxCase> {};
TEST_P(CheckBoxTest, OneGlyph) {
  const CheckBoxCase& c = GetParam();
  const OneField f(Para(FormField("FORMCHECKBOX", "<w:checkBox>" + c.checkBox + "</w:checkBox>", c.result)));
  ASSERT_EQ(f.block.marks.size(), 1u);
  EXPECT_EQ(f.Mark().kind, 14);
  // The value packs both glyphs, unchecked in the high half and checked in the low half, so it is
  // the same in every row. The state of the box shows only in the text.
  EXPECT_EQ(f.Mark().value, 0x26102612u);
  EXPECT_EQ(f.Text(), c.fieldText);
  EXPECT_EQ(f.block.text, c.bodyText);
}
INSTANTIATE_TEST_SUITE_P(Rows, CheckBoxTest, ::testing::ValuesIn(kCheckBoxes),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Drop-down lists ---------------------------------------------------------------------

struct DropDownCase {
  // The data lists the entries, each ended by U+0000, and then one more U+0000 that closes the
  // list.
  const char* name;
  std::string list;
  const char* result;
  std::u16string data;
  std::u16string fieldText;
};

// Indexes count from 0: result 1 picks "b", default 2 picks "c", and with neither given the first
// entry is taken. The s suffix keeps the embedded U+0000 units, where a plain literal would end at
// the first one. An entry starting with a digit from 0 to 7 would merge with the \0 before it.
const DropDownCase kDropDowns[] = {
    {"ResultChoosesTheEntry",
     "<w:result w:val=\"1\"/><w:listEntry w:val=\"a\"/><w:listEntry w:val=\"b\"/><w:listEntry w:val=\"c\"/>", nullptr,
     u"a\0b\0c\0\0"s, u"b"},
    {"DefaultWithoutResult", "<w:default w:val=\"2\"/><w:listEntry w:val=\"a\"/><w:listEntry w:val=\"b\"/><w:listEntry w:val=\"c\"/>",
     nullptr, u"a\0b\0c\0\0"s, u"c"},
    {"AnEmptyEntryEndsTheList", "<w:listEntry w:val=\"a\"/><w:listEntry w:val=\"\"/><w:listEntry w:val=\"c\"/>", nullptr,
     u"a\0\0"s, u"a"},
    {"NoEntriesIsAPlaceholder", "", nullptr, u"\0\0"s, u"\x0002"},
    {"AnIndexBeyondTheListIsAPlaceholder", "<w:result w:val=\"7\"/><w:listEntry w:val=\"a\"/>", nullptr, u"a\0\0"s, u"\x0002"},
    // The chosen entry stands for the result the document wrote: it is not shown twice.
    {"TheEntryStandsForTheDocumentsResult", "<w:listEntry w:val=\"a\"/><w:listEntry w:val=\"b\"/>", "a", u"a\0b\0\0"s, u"a"},
    {"ADocumentsResultStaysWhenNoEntryIsChosen", "<w:result w:val=\"5\"/><w:listEntry w:val=\"a\"/>", "z", u"a\0\0"s, u"z"},
};

class DropDownTest : public ::testing::TestWithParam<DropDownCase> {};
// The record keeps the full list even when the index picks nothing; only the shown text changes,
// to the document's own result or, without one, to the placeholder.
TEST_P(DropDownTest, EntriesAndChosenText) {
  const DropDownCase& c = GetParam();
  const OneField f(Para(FormField("FORMDROPDOWN", "<w:ddList>" + c.list + "</w:ddList>", c.result)));
  ASSERT_EQ(f.block.marks.size(), 1u);
  EXPECT_EQ(f.Mark().kind, 15);
  EXPECT_EQ(f.Mark().data, c.data);
  EXPECT_EQ(f.Text(), c.fieldText);
}
INSTANTIATE_TEST_SUITE_P(Rows, DropDownTest, ::testing::ValuesIn(kDropDowns),
                         [](const auto& info) { return std::string(info.param.name); });

// The entries run from 'A' to '^' (65 + 29 = 94), and none of these characters needs escaping in
// an XML attribute.
TEST(DropDowns, ThirtyEntriesKeepTheFirstTwentyFive) {
  std::string list;
  std::u16string data;
  for (int i = 0; i < 30; ++i) {
    const char letter = static_cast<char>('A' + i);
    list += "<w:listEntry w:val=\"" + std::string(1, letter) + "\"/>";
    // Only the entries 'A' to 'Y' are expected: 25 letters with their U+0000 make 50 units, and
    // the closing one makes 51.
    if (i < 25) data += std::u16string{static_cast<char16_t>(letter), u'\0'};
  }
  const OneField f(Para(FormField("FORMDROPDOWN", "<w:ddList>" + list + "</w:ddList>", nullptr)));
  EXPECT_EQ(f.Mark().data, data + u'\0');
}

// --- Form fields carried by their instruction -----------------------------------------

struct FormTextCase {
  // The code serves twice, as the instruction in the document and as the name that opens the
  // expected data.
  const char* name;
  std::string code;
  std::string ffData;
  std::u16string items;  // after the name and its U+0000
};

// The items do not follow the order of the document: the drop-down row writes w:result first but
// expects it last. Missing settings appear with defaults, a result of "x" that is no number
// becomes -1, and a length of 100000 is limited to 32767. Values stay escaped as XML, so &quot;
// and &amp; are expected as written.
const FormTextCase kFormTexts[] = {
    {"TextInputDefaults", "FORMTEXT", "<w:textInput/>",
     u"w:enabled w:val=\"true\"\0w:calcOnExit w:val=\"false\"\0w:type w:val=\"regular\"\0"s},
    {"TextInputSettings", "FORMTEXT",
     "<w:name w:val=\"Te&quot;xt1\"/><w:enabled w:val=\"0\"/><w:calcOnExit/><w:entryMacro w:val=\"In\"/>"
     "<w:helpText w:type=\"autoText\" w:val=\"H\"/><w:statusText w:val=\"R&amp;D\"/><w:textInput><w:default w:val=\"d\"/>"
     "<w:format w:val=\"UPPER\"/><w:maxLength w:val=\"100000\"/><w:type w:val=\"number\"/></w:textInput>",
     u"w:name w:val=\"Te&quot;xt1\"\0w:enabled w:val=\"false\"\0w:calcOnExit w:val=\"true\"\0w:entryMacro w:val=\"In\"\0"
     u"w:helpText w:type=\"autotext\" w:val=\"H\"\0w:statusText w:val=\"R&amp;D\"\0w:default w:val=\"d\"\0"
     u"w:format w:val=\"UPPER\"\0w:maxLength w:val=\"32767\"\0w:type w:val=\"number\"\0"s},
    {"HelpTextOfAnUnknownTypeIsLeftOut", "FORMTEXT", "<w:helpText w:type=\"other\" w:val=\"H\"/><w:textInput/>",
     u"w:enabled w:val=\"true\"\0w:calcOnExit w:val=\"false\"\0w:type w:val=\"regular\"\0"s},
    {"CheckBoxCheckedWithoutVal", "FORMCHECKBOX", "<w:checkBox><w:size w:val=\"24\"/><w:checked/></w:checkBox>",
     u"w:enabled w:val=\"true\"\0w:calcOnExit w:val=\"false\"\0w:default w:val=\"true\"\0w:size w:val=\"24\"\0"
     u"w:sizeAuto w:val=\"false\"\0"s},
    {"DropDownEntries", "FORMDROPDOWN",
     "<w:ddList><w:result w:val=\"x\"/><w:listEntry w:val=\"a\"/><w:listEntry w:val=\"b\"/></w:ddList>",
     u"w:enabled w:val=\"true\"\0w:calcOnExit w:val=\"false\"\0w:listEntry w:val=\"a\"\0w:listEntry w:val=\"b\"\0"
     u"w:default w:val=\"0\"\0w:result w:val=\"-1\"\0"s},
};

class FormTextTest : public ::testing::TestWithParam<FormTextCase> {};
// With kOptFieldNames the field types share one record of kind 7, including FORMTEXT, which has no
// record without the option.
TEST_P(FormTextTest, SettingsAsItems) {
  const FormTextCase& c = GetParam();
  const OneField f(Para(FormField(c.code, c.ffData, "r")), params::kOptFieldNames);
  ASSERT_EQ(f.block.marks.size(), 1u);
  EXPECT_EQ(f.Mark().kind, 7);
  // Widens the code unit by unit, which is correct only because the field codes are ASCII.
  std::u16string name(c.code.begin(), c.code.end());
  // The last item already ends in U+0000, so the one added here makes a pair that closes the list.
  EXPECT_EQ(f.Mark().data, name + u'\0' + c.items + u'\0');
  // The document's result is shown as it is, also for the check box and the drop-down, where no
  // glyph or entry takes its place.
  EXPECT_EQ(f.Text(), u"r");
}
INSTANTIATE_TEST_SUITE_P(Rows, FormTextTest, ::testing::ValuesIn(kFormTexts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ql
