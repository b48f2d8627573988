// FormFieldWriterTest.cpp - typed fields written from their type name and arguments, the
// bookmark a field run opens, and legacy form fields (check box, drop-down list, text input,
// date) written with w:ffData in the order readers validate.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "ExportFixture.h"
#include "FieldRecords.h"
#include "export/core/CWpxExporter.h"
#include "export/core/FieldCollection.h"
#include "hostdoc/FieldTypeNames.h"

namespace ql::test {
namespace {

using ::test::Cat;
using ::test::CharRun;
using ::test::Rec;
using ::test::U16Text;

// Items each ended by U+0000 (the last one too).
Bytes Items(std::initializer_list<std::u16string> items) {
  // U16Text adds the U+0000 unless told otherwise, so {"SEQ", "Table"} becomes ten units: 3 + 1
  // and 5 + 1.
  Bytes out;
  for (const std::u16string& item : items) out = Cat({out, U16Text(item)});
  return out;
}

// A character format of the height (negative twips).
Bytes Height(std::int16_t height) { return Rec(50).U16(0, static_cast<std::uint16_t>(height)).bytes(); }

// What Export() puts into a one-block document. Runs name a format, a 1-based start and a length;
// a field run adds the number and kind of the mark that holds its data. FieldRun(1, 2, 1, 3, 7)
// covers one character at position 2 and belongs to Mark(3, 7, ...).
struct Body {
  std::u16string text;
  std::vector<Bytes> runs;
  std::vector<Bytes> marks;
  std::vector<Bytes> formats = {};    // empty: one plain format
  std::vector<Bytes> extensions = {}; // run extensions, one per run when given
};

std::string Export(const Body& body, std::uint16_t* code = nullptr) {
  BlockBuilder b(body.text);
  auto cat = [](const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // The record count comes from the vector and the bytes are joined without gaps, so each entry
  // has to be exactly one record.
  b.Fixed(S::kCharRuns, static_cast<std::uint32_t>(body.runs.size()), cat(body.runs));
  // The three optional tables are written only when the test gives records for them; an empty
  // vector leaves the builder's block as it was.
  if (!body.formats.empty()) b.Fixed(S::kCharFormats, static_cast<std::uint32_t>(body.formats.size()), cat(body.formats));
  if (!body.marks.empty()) b.Fixed(S::kMarks, static_cast<std::uint32_t>(body.marks.size()), cat(body.marks));
  if (!body.extensions.empty()) b.Fixed(S::kCharRunExt, static_cast<std::uint32_t>(body.extensions.size()), cat(body.extensions));
  // The section runs from position 1 to one past the text: for "abc" that is 1 to 4.
  b.Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, static_cast<std::uint16_t>(body.text.size() + 1)}}));
  StreamSpec s;
  s.blocks.push_back(b.Build());
  s.sections.emplace_back();
  const ExportResult r = ExportToMemory(s.Build());
  // A caller that passes code checks the result itself; otherwise anything but 0 fails the test
  // here.
  if (code != nullptr) *code = r.code;
  else EXPECT_EQ(r.code, 0);
  return r.Part("word/document.xml");
}

// The markup without the layout's line breaks and tabs, empty elements closed in their tag.
std::string Compact(const std::string& xml) {
  std::string flat;
  for (char c : xml)
    if (c != '\n' && c != '\t') flat.push_back(c);
  // The back reference demands that the end tag directly follows its own start tag. The attributes
  // are kept, so <w:name w:val="A"></w:name> becomes <w:name w:val="A"/>, while elements with
  // content stay as they are.
  static const std::regex kEmpty("<(w:[A-Za-z]+)([^<>]*)></\\1>");
  return std::regex_replace(flat, kEmpty, "<$1$2/>");
}

// The first w:ffData element, compacted; "" when none.
std::string FfData(const std::string& xml) {
  const std::size_t at = xml.find("<w:ffData>");
  if (at == std::string::npos) return "";
  const std::size_t end = xml.find("</w:ffData>", at);
  // The 11 is the length of "</w:ffData>", which keeps the end tag in the result.
  return Compact(xml.substr(at, end + 11 - at));
}

// ---- typed fields ------------------------------------------------------------------------

struct TypedCase {
  const char* name;
  Bytes data;
  std::vector<std::string> instructions;  // empty: no field, the text stays
  bool separate;
};

// The data is a field name followed by arguments. The instruction joins them with single blanks,
// trims the name and puts a blank at both ends. An empty argument ends the list, and a last one
// without its U+0000 is dropped. Rows without an instruction must leave the field's text as plain
// text.
const TypedCase kTyped[] = {
    {"NameOnly", Items({u"DATE"}), {" DATE "}, true},
    {"NameWithBlanks", Items({u" REF ", u"Intro", u"\\h"}), {" REF Intro \\h "}, true},
    {"ContentsEntryHasNoSeparator", Items({u"TC", u"\"Heading\"", u"\\l 2"}), {" TC \"Heading\" \\l 2 "}, false},
    {"IndexEntryHasNoSeparator", Items({u"XE", u"\"word\""}), {" XE \"word\" "}, false},
    {"ArgumentsStopAtAnEmptyOne", Items({u"SEQ", u"Figure", u"", u"lost"}), {" SEQ Figure "}, true},
    {"UnterminatedArgumentIsDropped", Cat({Items({u"SEQ", u"Table"}), U16Text(u"\\* ARABIC", false)}), {" SEQ Table "}, true},
    {"UnknownNameWritesItsOwnName", Items({u" MyField ", u"x"}), {" MyField x "}, true},
    {"EmbedIsNotWritten", Items({u"embed", u"Package"}), {}, false},
    {"ShapeIsNotWritten", Items({u"SHAPE"}), {}, false},
    {"ContentControlIsNotAField", Items({u" sdtrun "}), {}, false},
    {"BlankNameIsRejected", Items({u"  ", u"x"}), {}, false},
    {"TooShortDataIsRejected", U16Text(u"A"), {}, false},
    {"NoTerminatorIsRejected", U16Text(u"DATE", false), {}, false},
};

class TypedFields : public ::testing::TestWithParam<TypedCase> {};
TEST_P(TypedFields, WriteTheirNameAndArguments) {
  const TypedCase& c = GetParam();
  const std::string body =
      Export({u"abc", {CharRun(1, 1, 1), FieldRun(1, 2, 1, 3, 7), CharRun(1, 3, 1)}, {Mark(3, 7, c.data)}});
  EXPECT_EQ(Instructions(body), c.instructions) << body;
  // Zero or one, as each case holds a single field. Begin and end marks have to match this number,
  // and the separator too unless the field type has none.
  const std::size_t fields = c.instructions.size();
  EXPECT_EQ(Count(body, "fldCharType=\"begin\""), fields) << body;
  EXPECT_EQ(Count(body, "fldCharType=\"separate\""), c.separate ? fields : 0);
  EXPECT_EQ(Count(body, "fldCharType=\"end\""), fields);
  // The "b" under the field appears exactly once, as the field's result or as ordinary text,
  // depending on the case.
  EXPECT_EQ(TextOf(body), "abc") << "the result is written once";
}
// The row's name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(All, TypedFields, ::testing::ValuesIn(kTyped),
                         [](const auto& info) { return std::string(info.param.name); });

// Calls the check directly, without an export. It reports through its result whether the field may
// be written and stores the type, name length and data size in the record.
TEST(TypedFieldCheck, FindsTheTypeIgnoringCaseAndGuardsContentControls) {
  struct Row {
    std::u16string name;
    std::uint32_t currentType;
    bool ok;
    std::uint32_t type;
  };
  const Row rows[] = {
      {u" sdtrun ", 0, true, kFieldSDTRUN}, {u"SdtBlock", 0, true, kFieldSDTBLOCK}, {u"page", 0, true, kFieldPAGE},
      {u"Shape", 0, false, kFieldSHAPE},     {u"EMBED", 0, false, kFieldEMBED},      {u"nosuch", 0, true, kNoSuchField},
      // Inside a content control only another one is carried.
      {u"DATE", kFieldSDTRUN, false, kFieldDATE}, {u"sdtcell", kFieldSDTROW, true, kFieldSDTCELL},
  };
  for (const Row& row : rows) {
    const Bytes data = Items({row.name, u"arg"});
    CWpxExporter e;
    // Sets the field the exporter is currently inside; 0 means none. With kFieldSDTRUN set, a DATE
    // field is refused, although it would be accepted on its own.
    e.m_fieldType = row.currentType;
    ExportFieldRecord r;
    r.data = data;
    EXPECT_EQ(e.CheckTypedField(r), row.ok) << ::testing::PrintToString(std::string(row.name.begin(), row.name.end()));
    // The type is filled in for refused names as well, for instance kFieldEMBED with a result of
    // false.
    EXPECT_EQ(r.type, row.type);
    // The length includes the blanks around the name, 8 for " sdtrun ". The data size is in 16-bit
    // units with the terminators: 9 + 4 = 13 for that row.
    EXPECT_EQ(r.nameLength, row.name.size());
    EXPECT_EQ(r.dataUnits, data.size() / 2);
  }
}

TEST(BookmarkRun, OpensABookmarkOverTheFieldText) {
  const std::string body = Export({u"abcd", {CharRun(1, 1, 1), FieldRun(1, 2, 2, 4, 4), CharRun(1, 4, 1)},
                                   {Mark(4, 4, U16Text(u"Here"))}});
  const std::size_t start = body.find("<w:bookmarkStart"), end = body.find("<w:bookmarkEnd");
  ASSERT_NE(start, std::string::npos) << body;
  ASSERT_NE(end, std::string::npos) << body;
  EXPECT_NE(body.find("w:name=\"Here\"", start), std::string::npos);
  // The start mark stands between "a" and "bc" and the end mark between "bc" and "d", so the
  // bookmark covers exactly the two characters of the run.
  EXPECT_LT(body.find(">a<"), start);
  EXPECT_LT(start, body.find(">bc<"));
  EXPECT_LT(body.find(">bc<"), end);
  EXPECT_LT(end, body.find(">d<"));
  // A run of kind 4 gives a bookmark alone, with no field characters around the text.
  EXPECT_EQ(Count(body, "fldChar"), 0u);
  // The same id on both ends.
  const std::string id = body.substr(body.find("w:id=\"", start), body.find('"', body.find("w:id=\"", start) + 6) - body.find("w:id=\"", start));
  EXPECT_NE(body.find(id, end), std::string::npos) << body;
}

TEST(BookmarkRun, WithoutANameWritesNothing) {
  // No data, a terminator alone and a name without its terminator all count as having no name. The
  // text under the run is still written.
  for (const Bytes& data : {Bytes{}, U16Text(u""), U16Text(u"Here", false)}) {
    const std::string body = Export({u"abcd", {CharRun(1, 1, 1), FieldRun(1, 2, 2, 4, 4), CharRun(1, 4, 1)}, {Mark(4, 4, data)}});
    EXPECT_EQ(Count(body, "<w:bookmark"), 0u) << body;
    EXPECT_EQ(TextOf(body), "abcd");
  }
}

TEST(EmptyFields, AFieldWithoutTextIsWrittenWhereItStands) {
  // "ab" with an index entry and a bookmark run, both empty, between the letters.
  const std::string body =
      Export({u"ab", {CharRun(1, 1, 1), FieldRun(1, 2, 0, 3, 7), FieldRun(1, 2, 0, 4, 4), CharRun(1, 2, 1)},
              {Mark(3, 7, Items({u"XE", u"\"word\""})), Mark(4, 4, U16Text(u"Spot"))}});
  EXPECT_EQ(Instructions(body), std::vector<std::string>{" XE \"word\" "}) << body;
  const std::size_t a = body.find(">a<"), b = body.find(">b<");
  for (const char* part : {"fldCharType=\"begin\"", "fldCharType=\"end\"", "<w:bookmarkStart", "<w:bookmarkEnd"}) {
    EXPECT_EQ(Count(body, part), 1u) << part << body;
    EXPECT_LT(a, body.find(part)) << part;
    EXPECT_LT(body.find(part), b) << part;
  }
  // Both empty runs stand at position 2, so only their order in the run table separates them. The
  // field has to be finished before the bookmark starts.
  EXPECT_LT(body.find("fldCharType=\"end\""), body.find("<w:bookmarkStart"));
  EXPECT_EQ(Count(body, "fldCharType=\"separate\""), 0u);
  EXPECT_EQ(TextOf(body), "ab");
}

// ---- legacy form fields --------------------------------------------------------------------

// One form field of the kind over "X" between "a" and "b"; the field's run has format 2 and
// the run before it format 1.
std::string FormField(std::uint8_t kind, const Bytes& data, std::uint32_t value = 0, std::int16_t before = -240,
                      std::int16_t field = -240, std::uint8_t runFlags = 0, const std::u16string& shown = u"X") {
  // The length of the shown text sets both the field run's length and the start of the last run:
  // "X" gives 3, and the 60-unit list entry gives 62.
  const auto n = static_cast<std::uint16_t>(shown.size());
  Body body{u"a" + shown + u"b",
            {CharRun(1, 1, 1), FieldRun(2, 2, n, 5, kind), CharRun(1, static_cast<std::uint16_t>(2 + n), 1)},
            {},
            {Height(before), Height(field)},
            {Rec(18).bytes(), Rec(18).U8(2, runFlags).bytes(), Rec(18).bytes()}};
  // A text input (kind 16) has no mark, so for it data and value are ignored. The run flags still
  // take effect, as they are in the run's extension.
  if (kind != 16) body.marks.push_back(Mark(5, kind, data, 0, value));
  return Export(body);
}

TEST(CheckBox, SizeFollowsTheTextAndTheCheckedCharacterSetsTheDefault) {
  struct Row {
    const char* name;
    std::int16_t before, field;
    std::uint32_t checkedChar;
    const char* box;
  };
  // Heights are in twips and w:size is in half-points, so -240 gives 24 and -215 gives 21.5,
  // rounded to 22. The box is automatic when the height equals that of the text before it or is 0.
  // The shown text is "X", so the box counts as checked when the mark's value is 'X' and as
  // unchecked when it is 'Y'.
  const Row rows[] = {
      {"SameSizeAsTextBefore", -240, -240, 'Y',
       "<w:checkBox><w:sizeAuto/><w:default w:val=\"0\"/></w:checkBox>"},
      {"LargerThanTextBefore", -200, -240, 'Y',
       "<w:checkBox><w:size w:val=\"24\"/><w:default w:val=\"0\"/></w:checkBox>"},
      {"RoundedAndChecked", -200, -215, 'X',
       "<w:checkBox><w:size w:val=\"22\"/><w:default w:val=\"1\"/></w:checkBox>"},
      {"NoHeightIsAutomatic", -200, 0, 'X', "<w:checkBox><w:sizeAuto/><w:default w:val=\"1\"/></w:checkBox>"},
  };
  for (const Row& row : rows) {
    const std::string body = FormField(14, {}, row.checkedChar, row.before, row.field);
    EXPECT_NE(FfData(body).find(row.box), std::string::npos) << row.name << ": " << body;
    EXPECT_EQ(Instructions(body), std::vector<std::string>{" FORMCHECKBOX "}) << row.name;
    // A check box has no result part: its state is in the form data, and the "X" that the host
    // shows is dropped.
    EXPECT_EQ(Count(body, "fldCharType=\"separate\""), 0u) << row.name;
    EXPECT_EQ(Count(body, "fldCharType=\"end\""), 1u) << row.name;
    EXPECT_EQ(TextOf(body), "ab") << row.name << ": the shown box is not written as text";
  }
}

TEST(FfData, ChildrenFollowTheSchemaOrder) {
  // name, enabled, calcOnExit, entryMacro, exitMacro, helpText, statusText, then the kind's.
  const Bytes text = Items({u"FORMTEXT", u"w:name w:val=\"Field1\"", u"w:enabled w:val=\"false\"",
                            u"w:exitMacro w:val=\"Done\"", u"w:entryMacro w:val=\"Go\"",
                            u"w:statusText w:type=\"autoText\" w:val=\"Entry\"", u"w:helpText w:val=\"Help\"",
                            u"w:format w:val=\"UPPERCASE\"", u"w:maxLength w:val=\"99999\"", u"w:type w:val=\"number\"",
                            u"w:default w:val=\"R&amp;D\""});
  const std::string body = Export({u"abc", {CharRun(1, 1, 1), FieldRun(1, 2, 1, 3, 7), CharRun(1, 3, 1)}, {Mark(3, 7, text)}});
  // The arguments come in another order than the schema wants, such as exitMacro before
  // entryMacro. The writer also fills in and adjusts values: "false" becomes 0, a missing
  // calcOnExit is written as 0, help text without a type gets "text", and 99999 is limited to
  // 32767. The default's "&amp;" arrives escaped and must not be escaped again.
  EXPECT_EQ(FfData(body),
            "<w:ffData><w:name w:val=\"Field1\"/><w:enabled w:val=\"0\"/><w:calcOnExit w:val=\"0\"/>"
            "<w:entryMacro w:val=\"Go\"/><w:exitMacro w:val=\"Done\"/>"
            "<w:helpText w:type=\"text\" w:val=\"Help\"/><w:statusText w:type=\"autoText\" w:val=\"Entry\"/>"
            "<w:textInput><w:type w:val=\"number\"/><w:default w:val=\"R&amp;D\"/><w:maxLength w:val=\"32767\"/>"
            "<w:format w:val=\"UPPERCASE\"/></w:textInput></w:ffData>")
      << body;
  EXPECT_EQ(Instructions(body), std::vector<std::string>{" FORMTEXT "});
  EXPECT_EQ(Count(body, "fldCharType=\"separate\""), 1u) << "a text field keeps its result";
  EXPECT_EQ(TextOf(body), "abc");
}

// These fields have kind 7, like the typed fields, and are recognised as form fields by the name
// in their data rather than by the run's kind.
TEST(HostFormFields, CheckBoxAndListFromTheHostText) {
  // A check box from the host text: a fixed size given, checked.
  std::string body = Export({u"aXb", {CharRun(1, 1, 1), FieldRun(1, 2, 1, 3, 7), CharRun(1, 3, 1)},
                             {Mark(3, 7, Items({u"FORMCHECKBOX", u"\\size 20", u"\\checked"}))}});
  EXPECT_NE(FfData(body).find("<w:checkBox><w:size w:val=\"20\"/><w:default w:val=\"1\"/></w:checkBox>"),
            std::string::npos)
      << body;
  EXPECT_EQ(TextOf(body), "ab");
  // A list whose shown text picks its entry; result and default before the entries.
  body = Export({u"aBetab", {CharRun(1, 1, 1), FieldRun(1, 2, 4, 3, 7), CharRun(1, 6, 1)},
                 {Mark(3, 7, Items({u"FORMDROPDOWN", u"w:listEntry w:val=\"Alpha\"", u"w:listEntry w:val=\"Beta\"",
                                    u"w:default w:val=\"0\""}))}});
  // The shown "Beta" is the second entry, so the zero-based result is 1. The default of 0 from the
  // host text does not appear in the list.
  EXPECT_NE(FfData(body).find("<w:ddList><w:result w:val=\"1\"/><w:listEntry w:val=\"Alpha\"/>"
                              "<w:listEntry w:val=\"Beta\"/></w:ddList>"),
            std::string::npos)
      << body;
  EXPECT_EQ(TextOf(body), "ab");
}

TEST(DropDown, EntriesAreCutAndCountedAndEmptyListsGetNames) {
  std::vector<std::u16string> entries;
  // Thirty distinct entries, "EA" onwards. The last ones run past "Z" into punctuation, but none
  // of those characters needs escaping in XML.
  for (int i = 0; i < 30; ++i) entries.push_back(u"E" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
  const std::u16string longEntry(60, u'L');
  entries[2] = longEntry;
  Bytes data;
  // The data of a kind 15 mark consists of entries alone, without a leading field name.
  for (const auto& e : entries) data = Cat({data, U16Text(e)});
  // The shown text is the 60-unit entry in full: it is matched before the cut.
  const std::string body = FormField(15, data, 0, -240, -240, 0, longEntry);
  const std::string ff = FfData(body);
  // A list is limited to 25 entries and an entry to 50 characters. The 60-unit entry is the third,
  // so the result is 2; comparing the shown text with the shortened entry would not find it.
  EXPECT_EQ(Count(ff, "<w:listEntry"), 25u) << ff;
  EXPECT_NE(ff.find("<w:listEntry w:val=\"" + std::string(50, 'L') + "\"/>"), std::string::npos) << ff;
  EXPECT_EQ(ff.find(std::string(51, 'L')), std::string::npos);
  EXPECT_NE(ff.find("<w:ddList><w:result w:val=\"2\"/><w:listEntry"), std::string::npos) << ff;
  EXPECT_EQ(TextOf(body), "ab");

  // Two lists without entries in one document get names of their own.
  BlockBuilder b(u"aXbYc");
  b.Fixed(S::kCharRuns, 5,
          Cat({CharRun(1, 1, 1), FieldRun(1, 2, 1, 1, 15), CharRun(1, 3, 1), FieldRun(1, 4, 1, 2, 15), CharRun(1, 5, 1)}));
  // The first list has no data at all and the second a lone terminator. Both count as empty, and
  // the numbers 1 and 2 in the names keep them apart.
  b.Fixed(S::kMarks, 2, Cat({Mark(1, 15, {}), Mark(2, 15, U16Text(u""))}));
  b.Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, 6}}));
  StreamSpec s;
  s.blocks.push_back(b.Build());
  s.sections.emplace_back();
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  const std::string two = Compact(r.Part("word/document.xml"));
  EXPECT_NE(two.find("<w:name w:val=\"QMDDEmpty1\"/>"), std::string::npos) << two;
  EXPECT_NE(two.find("<w:name w:val=\"QMDDEmpty2\"/>"), std::string::npos) << two;
  EXPECT_EQ(TextOf(two), "abc");
}

TEST(FormFields, DisabledByTheRunFlagsForEveryKind) {
  for (std::uint8_t kind : {14, 15, 16, 17}) {
    const std::string body = FormField(kind, U16Text(u"One"), 0, -240, -240, 2);
    // The value 2 in the run extension's flags disables the field and gives an explicit 0. An
    // enabled field has the bare element, which means true without a value.
    EXPECT_NE(FfData(body).find("<w:enabled w:val=\"0\"/>"), std::string::npos) << int(kind) << ": " << body;
    const std::string enabled = FormField(kind, U16Text(u"One"));
    EXPECT_NE(FfData(enabled).find("<w:enabled/>"), std::string::npos) << int(kind) << ": " << enabled;
  }
}

// FILETIME of 2024-03-05 00:00 UTC.
constexpr std::uint64_t kMarch5 = 133540704000000000ull;

Bytes DateData(std::uint64_t time, const std::u16string& picture) {
  // The time is stored as two 32-bit halves, the lower one first, with the terminated picture
  // right behind it at byte 8.
  return Cat({Rec(8).U32(0, static_cast<std::uint32_t>(time)).U32(4, static_cast<std::uint32_t>(time >> 32)).bytes(),
              U16Text(picture)});
}

TEST(DateField, FormatsItsDateByThePictureUnderTheRunLanguage) {
  // The field run's extension carries the language 0x0409. The runs around it have empty
  // extensions, since the table needs one per run.
  Body body{u"aXb",
            {CharRun(1, 1, 1), FieldRun(1, 2, 1, 5, 17), CharRun(1, 3, 1)},
            {Mark(5, 17, DateData(kMarch5, u"dd.MM.yyyy"))},
            {},
            {Rec(18).bytes(), Rec(18).U16(4, 0x0409).bytes(), Rec(18).bytes()}};
  const std::string xml = Export(body);
  EXPECT_NE(FfData(xml).find("<w:textInput><w:type w:val=\"date\"/><w:default w:val=\"05.03.2024\"/>"
                             "<w:format w:val=\"dd.MM.yyyy\"/></w:textInput>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(Count(xml, "fldCharType=\"separate\""), 1u);
  // The formatted date goes into the form data as the default, while the field's result stays the
  // text that the document shows, "X".
  EXPECT_EQ(TextOf(xml), "aXb");
}

TEST(DateField, AtAFieldMarkWritesThePictureAndFiveBlankRuns) {
  const std::string xml = Export({u"a\u0002b", {CharRun(1, 1, 1), FieldRun(1, 2, 1, 5, 17), CharRun(1, 3, 1)},
                                  {Mark(5, 17, DateData(kMarch5, u"d MMM"))}});
  const std::string ff = FfData(xml);
  EXPECT_NE(ff.find("<w:format w:val=\"d MMM\"/>"), std::string::npos) << ff;
  // With U+0002 in place of shown text there is no date to offer as a default, so just the picture
  // is written.
  EXPECT_EQ(ff.find("<w:default"), std::string::npos) << ff;
  const std::size_t separate = xml.find("fldCharType=\"separate\"");
  ASSERT_NE(separate, std::string::npos);
  // The count starts at the separator, so the blanks found belong to the field's result. Each is
  // an en space in a run of its own with proofing turned off.
  EXPECT_EQ(Count(Compact(xml.substr(separate)), "<w:r><w:rPr><w:noProof/></w:rPr><w:t>\u2002</w:t></w:r>"), 5u) << xml;
}

TEST(TextFormField, AtAFieldMarkWritesFiveBlankRuns) {
  const std::string xml = Export({u"a\u0002b", {CharRun(1, 1, 1), FieldRun(1, 2, 1, 5, 16), CharRun(1, 3, 1)}, {}});
  EXPECT_EQ(Instructions(xml), std::vector<std::string>{" FORMTEXT "});
  // Without a mark there is no type, default or format to write, which leaves the text input
  // element empty.
  EXPECT_NE(FfData(xml).find("<w:textInput/>"), std::string::npos) << xml;
  EXPECT_EQ(Count(xml, "<w:t>\u2002</w:t>"), 5u) << xml;
}

}  // namespace
}  // namespace ql::test
