// ContentControlsTest.cpp - content controls on import: the properties and dispositions the
// structure pass decides, and through whole imports the host fields carrying a control's
// markup, the form fields made from controls, and the content of controls that are dropped.
#include "import/core/ContentControls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FieldBlocks.h"
#include "ParamBlock.h"
#include "StoryWalk.h"
#include "TestPackage.h"
#include "frame/HostParameterBlock.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/CWpxImporter.h"
#include "support/CodeOf.h"
#include "import/core/FieldRecords.h"
#include "import/core/StructurePass.h"

namespace ql {
namespace {

using namespace std::string_literals;
using test::PackageBuilder;
using test::StoryWalk;
using test::Tag;

// Short names for the two option bits. The cases below use them alone, together as kFormFields |
// kNames, or pass 0 for neither.
constexpr std::uint32_t kFormFields = params::kOptControlsAsFormFields;
constexpr std::uint32_t kNames = params::kOptFieldNames;

// The text goes into the XML unescaped, so a caller has to pass characters that are valid in
// markup. Non-ASCII text is passed as UTF-8 bytes, as the check box test does.
std::string Text(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }
std::string Para(const std::string& content) { return "<w:p>" + content + "</w:p>"; }
// A control with the properties and content given; tag names it for the structure tests.
std::string Sdt(const std::string& properties, const std::string& content, const std::string& tag = "") {
  // The result begins with the six characters "<w:sdt" whatever the arguments are. A later test
  // inserts extra attributes at offset 6 and relies on this.
  return "<w:sdt" + (tag.empty() ? "" : " tag=\"" + tag + "\"") + "><w:sdtPr>" + properties +
         "</w:sdtPr><w:sdtContent>" + content + "</w:sdtContent></w:sdt>";
}
const std::string kW14 = "http://schemas.microsoft.com/office/word/2010/wordml";

// --- Properties and dispositions (structure pass) --------------------------------------------

// The records of a body walked by the structure pass with the options; field names are
// accepted for every type when kNames is given.
struct Structured {
  // The w14 declaration is inserted by position, just behind "<w:document", so the text from
  // test::Document has to start with that tag. Without the declaration the w14:checkbox bodies
  // would use an unbound prefix.
  explicit Structured(const std::string& body, std::uint32_t options = 0)
      : walk(test::Document(body).insert(std::string_view("<w:document").size(), " xmlns:w14=\"" + kW14 + "\"")) {
    importer.m_options = options;
    // Filling the filter with 1 stands in for a list of field names. These tests thus see the
    // decisions of the structure pass alone, not the effect of a name list.
    importer.m_fieldFilter.fill(1);
    walk.Structure(importer);
  }
  // The checked at() makes a missing record throw and fail the test instead of reading past the
  // end.
  const SdtRecord& At(std::size_t i) const { return *importer.m_structure.sdts.at(i); }
  // Gives one entry per record in the order of sdts. The expected lists below rely on an outer
  // control coming before the controls inside it.
  std::vector<std::uint32_t> Dispositions() const {
    std::vector<std::uint32_t> d;
    for (const auto& r : importer.m_structure.sdts) d.push_back(r->disposition);
    return d;
  }
  // The walk fills the importer's m_structure, and both are members so that the records can still
  // be read after the constructor returns.
  CWpxImporter importer;
  StoryWalk walk;
};

// One control carries many properties at once, including a negative id, an on/off element switched
// off by w:val="0", and a label that is not a number.
TEST(SdtProperties, ReadIntoTheRecord) {
  Structured s(Sdt("<w:alias w:val=\"Name\"/><w:tag w:val=\"t1\"/><w:id w:val=\"-42\"/><w:lock w:val=\"sdtLocked\"/>"
                   "<w:placeholder><w:docPart w:val=\"DefaultPlaceholder\"/></w:placeholder><w:showingPlcHdr/>"
                   "<w:temporary w:val=\"0\"/><w:dataBinding w:xpath=\"/a[1]\" w:storeItemID=\"{1}\"/>"
                   "<w:tabIndex w:val=\"3\"/><w:label w:val=\"x\"/>"
                   "<w:dropDownList><w:listItem w:displayText=\"a\" w:value=\"1\"/><w:listItem w:value=\"2\"/>"
                   "</w:dropDownList>",
                   Para(Text("x"))));
  const SdtRecord& r = s.At(0);
  EXPECT_EQ(r.alias, u"Name");
  EXPECT_EQ(r.tag, u"t1");
  EXPECT_EQ(r.id, -42);
  EXPECT_EQ(r.lock, SdtRecord::kSdtLocked);
  EXPECT_EQ(r.placeholder, u"DefaultPlaceholder");
  EXPECT_TRUE(r.showingPlaceholder);
  EXPECT_FALSE(r.temporary);
  EXPECT_EQ(r.xpath, u"/a[1]");
  EXPECT_EQ(r.storeItemId, u"{1}");
  EXPECT_EQ(r.tabIndex, 3u);
  EXPECT_EQ(r.label, SdtRecord::kAbsent);  // unreadable: the default stays
  EXPECT_EQ(r.typeElement, kEl_dropDownList);
  EXPECT_TRUE(r.formFieldType);
  EXPECT_FALSE(r.textType);
  using Item = std::pair<std::u16string, std::u16string>;
  // Each pair is display text, then value. The second item has no display text, and its first half
  // stays empty instead of taking over the value "2".
  EXPECT_EQ(r.listItems, (std::vector<Item>{{u"a", u"1"}, {u"", u"2"}}));
  EXPECT_TRUE(r.propertiesFinished);
}

// Four controls stand side by side, but the third holds another one, so there are five records: 0
// check box, 1 date, 2 table of contents, 3 the text control inside it, 4 the gallery "Mine".
TEST(SdtProperties, CheckBoxGlyphsDateAndGallery) {
  Structured s(Sdt("<w14:checkbox><w14:checked w14:val=\"1\"/><w14:checkedState w14:val=\"0052\" w14:font=\"Wingdings 2\"/>"
                   "<w14:uncheckedState w14:val=\"0000\" w14:font=\"Arial\"/></w14:checkbox>",
                   Text("x")) +
               Sdt("<w:date w:fullDate=\"2020-01-02T00:00:00Z\"><w:dateFormat w:val=\"d/M/yyyy\"/>"
                   "<w:calendar w:val=\"hebrew\"/></w:date>",
                   Para(Text("d"))) +
               Sdt("<w:docPartObj><w:docPartGallery w:val=\"Table of Contents\"/><w:docPartUnique/></w:docPartObj>",
                   Sdt("<w:text/>", Para(Text("t")))) +
               Sdt("<w:docPartObj><w:docPartGallery w:val=\"Mine\"/><w:docPartCategory w:val=\"C\"/></w:docPartObj>",
                   Para(Text("m"))));
  const SdtRecord& box = s.At(0);
  EXPECT_EQ(box.typeElement, kEl_checkbox);
  EXPECT_TRUE(box.checked);
  // The w14:val digits are read as hexadecimal: "0052" gives U+0052, the letter R, and not the
  // decimal number 52.
  EXPECT_EQ(box.checkedChar, u'\x52');
  EXPECT_EQ(box.checkedFont, u"Wingdings 2");
  EXPECT_EQ(box.uncheckedChar, u'\x2610');  // 0 is not taken
  EXPECT_EQ(box.uncheckedFont, u"Arial");
  const SdtRecord& date = s.At(1);
  EXPECT_EQ(date.fullDate, u"2020-01-02T00:00:00Z");
  EXPECT_EQ(date.dateFormat, u"d/M/yyyy");
  EXPECT_EQ(date.calendar, 6);
  // A table-of-contents gallery, and what it holds, are no longer eligible.
  EXPECT_EQ(s.At(2).gallery, 10);
  EXPECT_TRUE(s.At(2).docPartUnique);
  EXPECT_FALSE(s.At(2).eligible);
  EXPECT_FALSE(s.At(3).eligible);
  // A gallery name that is not recognised leaves the number at -1 and is kept as text. Such a
  // control stays eligible, unlike the table of contents above.
  EXPECT_EQ(s.At(4).gallery, -1);
  EXPECT_EQ(s.At(4).galleryText, u"Mine");
  EXPECT_EQ(s.At(4).category, u"C");
  EXPECT_TRUE(s.At(4).eligible);
}

constexpr std::uint32_t N0 = SdtRecord::kNeutral, C1 = SdtRecord::kCapture, F2 = SdtRecord::kFormField,
                        I3 = SdtRecord::kInCapture, I4 = SdtRecord::kInFormField, X5 = SdtRecord::kNotKept;

// One row of the disposition table. The options are given to the structure pass directly, so no
// parameter block or name list takes part here.
struct DispositionCase {
  const char* name;
  std::string body;
  std::uint32_t options;
  std::vector<std::uint32_t> expected;  // in document order
};

const std::string kRich = "<w:richText/>";
const std::string kPicture = "<w:picture/>";
const std::string kDate = "<w:date/>";

// With both options set, a control of a form type becomes a form field before capture is
// considered, as the rich text rows show. In the row where enclosing controls turn neutral, the
// outer picture is captured first and the inner one is marked as inside it. The rich text control
// then becomes a form field, so the outer record changes to N0 and the inner picture, no longer
// inside a capture, becomes C1: {N0, C1, F2}.
const DispositionCase kDispositions[] = {
    {"NoOptionsDropsEveryControl", Sdt(kRich, Para(Text("a"))) + Para(Sdt(kPicture, Text("b"))), 0, {X5, X5}},
    {"FormFieldOptionTakesFormTypesOnly", Sdt(kRich, Para(Text("a"))) + Para(Sdt(kPicture, Text("b"))), kFormFields,
     {F2, X5}},
    {"NamesCaptureEveryType", Sdt(kRich, Para(Text("a"))) + Para(Sdt(kPicture, Text("b"))), kNames, {C1, C1}},
    {"InsideACaptureNothingIsCapturedAgain", Sdt(kPicture, Para(Sdt(kPicture, Text("a")))), kNames, {C1, I3}},
    {"InsideAFormFieldNothingConverts", Sdt(kRich, Para(Sdt(kRich, Text("a")))), kFormFields | kNames, {F2, I4}},
    // A form field inside a picture control: the picture control becomes neutral, and an
    // earlier sibling captured inside it is decided again.
    {"FormFieldMakesItsEnclosingControlsNeutral",
     Sdt(kPicture, Para(Sdt(kPicture, Text("a"))) + Para(Sdt(kRich, Text("b")))), kFormFields | kNames,
     {N0, C1, F2}},
    {"AnEarlierFormFieldKeepsItsNeutralParent",
     Sdt(kPicture, Sdt(kPicture, Para(Sdt(kRich, Text("a")))) + Para(Sdt(kRich, Text("b")))), kFormFields | kNames,
     {N0, N0, F2, F2}},
    {"DroppedOutermostStaysDropped", Sdt(kPicture, Para(Sdt(kPicture, Text("a")) + Sdt(kRich, Text("b")))),
     kFormFields, {X5, X5, F2}},
    // At row level only text controls may become form fields.
    {"RowLevelDateIsNoFormField",
     "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr>" + Sdt(kDate, "<w:tr><w:tc><w:p/></w:tc></w:tr>") +
         Sdt(kRich, "<w:tr><w:tc><w:p/></w:tc></w:tr>") + "</w:tbl>",
     kFormFields, {X5, F2}},
    {"WithoutPropertiesItIsDecidedAtItsEnd", "<w:sdt><w:sdtContent><w:p/></w:sdtContent></w:sdt>", kFormFields, {F2}},
};

class DispositionTest : public ::testing::TestWithParam<DispositionCase> {};
// The whole list is compared at once, so a missing or surplus record fails the row just as a wrong
// disposition does.
TEST_P(DispositionTest, Decided) {
  const DispositionCase& c = GetParam();
  Structured s(c.body, c.options);
  EXPECT_EQ(s.Dispositions(), c.expected);
}
// The row's name becomes part of the test name. GoogleTest accepts letters, digits and underscores
// there and needs each name to be unique, so a new row must keep to that.
INSTANTIATE_TEST_SUITE_P(Rows, DispositionTest, ::testing::ValuesIn(kDispositions),
                         [](const auto& i) { return std::string(i.param.name); });

// --- Whole imports ----------------------------------------------------------------------------

using Mark = test::FieldMark;
using BlockRun = test::FieldRun;

// The body's first block after an import with the options (and a field-name list); with
// footnotes, the block of the first note behind a reference of that block instead.
class Imported {
public:
  // Runs the whole import in the constructor and keeps the outcome in the public members. A names
  // list has an effect only together with non-zero options, because it is written into the
  // parameter block and there is none otherwise. Tests that need their own root element or
  // namespaces pass a full document and an empty body.
  explicit Imported(const std::string& body, std::uint32_t options = 0, const char16_t* names = nullptr,
                    const std::string& document = "", const std::string& footnotes = "") {
    PackageBuilder p;
    p.body = body;
    p.document = document;
    if (!footnotes.empty()) p.DocumentPart("footnotes", "footnotes.xml", "footnotes", footnotes, "footnotes");
    m_package = std::make_unique<test::HostBlock>(p.Build());
    // Stays 0 when no options are given, so the import runs without a parameter block.
    std::uint64_t params = 0;
    if (options) {
      m_params.Put<std::uint16_t>(0, 1800);
      m_params.Put<std::uint32_t>(params::kOptionsAt, options);
      if (names) m_params.PutString(params::kFieldNamesAt, names);
      params = reinterpret_cast<std::uintptr_t>(m_params.Data());
    }
    // The importer receives plain addresses of the package, the slot and the parameters. All three
    // belong to members, so they outlive this local importer.
    CWpxImporter importer(reinterpret_cast<std::uintptr_t>(m_package->Get()), ~std::uint64_t{0}, 0,
                          reinterpret_cast<std::uintptr_t>(&m_slot), params, 0);
    // The code is stored before the stream is read, so a test can check it even when there is no
    // block to look at.
    result = static_cast<std::int32_t>(::test::CodeOf([&] { importer.Run(); }));
    std::vector<std::uint8_t> stream = test::TakeStream(m_slot);
    HostStreamView view;
    ReadHostStream(stream, &view);
    // Without a text block the text, runs and marks stay empty. A test that expects no marks would
    // then pass for the wrong reason, so such tests also check the result or the text.
    if (view.blocks.Views().empty()) return;
    std::vector<std::uint8_t> bytes(view.blocks.Views().at(0)->Block().begin(), view.blocks.Views().at(0)->Block().end());
    // The note's block replaces the body's block in bytes. If no reference has a block behind it,
    // the assignment leaves bytes empty and the constructor stops with no text, runs or marks.
    if (!footnotes.empty() && !(bytes = FirstNoteBlock(*view.blocks.Views().at(0))).size()) return;
    test::FieldBlock b(bytes);
    text = std::move(b.text);
    runs = std::move(b.runs);
    marks = std::move(b.marks);
  }
  // The text block of the first note reference that has one behind it; empty when none has.
  static std::vector<std::uint8_t> FirstNoteBlock(const TextBlockView& body) {
    // Walks the note entries one after another. An entry is a header followed by as many bytes as
    // its size field says, and the size does not include the header.
    const BlockSectionInfo& info = body.Section(BlockSection::kNoteData);
    if (!info.present) return {};
    const auto bytes = body.Block();
    // The first entry starts two bytes behind the section's offset.
    std::size_t at = info.offset + 2;
    // The loop ends at the stated count or as soon as a full header no longer fits, so the size
    // field is not read past the end of the block.
    for (std::uint32_t i = 0; i < info.count && at + blk::kNoteDataHeaderSize <= bytes.size(); ++i) {
      const std::uint32_t size = le::U32(bytes, at + blk::kNoteDataSize);
      const std::size_t data = at + blk::kNoteDataHeaderSize;
      // The subtraction cannot wrap, because the loop condition has already shown that data is at
      // most bytes.size(). A size of 0 means nothing is behind this reference, and the search goes
      // on.
      if (size != 0 && size <= bytes.size() - data)
        return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(data),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(data + size));
      // For an entry of size 0 this moves past the header alone. For a size that runs past the end
      // it moves beyond the block, and the loop stops.
      at = data + size;
    }
    return {};
  }
  // The text of the runs carrying the field.
  std::u16string FieldText(std::uint16_t id) const {
    // A field's result may be spread over several runs, so their texts are joined in order. An id
    // that no run carries gives an empty string.
    std::u16string out;
    for (const BlockRun& r : runs)
      if (r.fieldId == id) out += r.text;
    return out;
  }
  // The kinds alone, in the order of the marks, so that one comparison checks both how many fields
  // there are and what they are.
  std::vector<std::uint8_t> MarkKinds() const {
    std::vector<std::uint8_t> k;
    for (const Mark& m : marks) k.push_back(m.kind);
    return k;
  }

  std::int32_t result = -1;
  std::u16string text;
  std::vector<BlockRun> runs;
  std::vector<Mark> marks;

private:
  // Holds the same starting value as the first field of the parameter block. The import is given
  // its address, and TakeStream reads it afterwards.
  std::uint64_t m_slot = 1800;
  test::ParamBlock m_params;
  std::unique_ptr<test::HostBlock> m_package;
};

// The captured markup of a kind-7 mark: its type name and its XML text.
std::pair<std::u16string, std::u16string> Captured(const Mark& m) {
  // The data is laid out as name, U+0000, XML, U+0000. "SDTRUN\0<w:sdt/>\0" gives the pair
  // "SDTRUN" and "<w:sdt/>". With no U+0000 at all both halves are empty. If just the second is
  // absent, end is npos and substr clips the count, so the XML runs to the end of the data.
  const std::size_t nul = m.data.find(u'\0');
  if (nul == std::u16string::npos) return {};
  const std::size_t end = m.data.find(u'\0', nul + 1);
  return {m.data.substr(0, nul), m.data.substr(nul + 1, end - nul - 1)};
}

// The first three characters are compared, not the whole text, because the block's text goes on
// behind them with the paragraph's end.
TEST(ContentControlImport, WithoutOptionsTheControlGoesAndItsTextStays) {
  Imported i(Para(Text("a") + Sdt("<w:text/>", Text("b")) + Text("c")));
  ASSERT_EQ(i.result, 0);
  EXPECT_EQ(i.text.substr(0, 3), u"abc");
  EXPECT_TRUE(i.marks.empty());
}

TEST(ContentControlImport, ACapturedControlCarriesItsMarkupAndItsContentIsTheResult) {
  const char16_t names[] = u"SDTRUN\0\0";
  Imported i(Para(Text("a") + Sdt("<w:alias w:val=\"A &amp; B\"/><w:id w:val=\"5\"/>", Text("bc")) + Text("d")), kNames,
             names);
  ASSERT_EQ(i.result, 0);
  EXPECT_EQ(i.text.substr(0, 4), u"abcd");
  // An ASSERT is needed here, since the lines below index marks[0] and must not run on an empty
  // list.
  ASSERT_EQ(i.marks.size(), 1u);
  EXPECT_EQ(i.marks[0].kind, kHostFieldInstruction);
  const auto [name, xml] = Captured(i.marks[0]);
  EXPECT_EQ(name, u"SDTRUN");
  // The markup holds the properties but not the content, which is in the field's result instead.
  // It declares its own namespaces so that it can be read alone, writes empty elements with a
  // start and an end tag, and escapes the ampersand in the alias again.
  EXPECT_EQ(xml, u"<w:sdt xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                 u"xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:sdtPr>"
                 u"<w:alias w:val=\"A &amp; B\"></w:alias><w:id w:val=\"5\"></w:id></w:sdtPr></w:sdt>");
  // A mark's key is the fieldId of the runs that belong to it, which is how markup and result are
  // matched. Here "bc" is inside the field, while "a" and "d" are outside.
  EXPECT_EQ(i.FieldText(i.marks[0].key), u"bc");
}

// A control inside a paragraph has the type name SDTRUN, as the test above shows, and this list
// names SDTBLOCK. The control is therefore dropped although capturing is switched on, and its text
// stays.
TEST(ContentControlImport, AListWithoutTheTypeNameDropsTheControl) {
  const char16_t names[] = u"SDTBLOCK\0\0";
  Imported i(Para(Sdt("<w:text/>", Text("b"))), kNames, names);
  EXPECT_EQ(i.text.substr(0, 1), u"b");
  EXPECT_TRUE(i.marks.empty());
}

// No list is passed, so the default names apply. The inner control lies in a captured one and gets
// no mark of its own. Its "b" joins the "a" before it in the result of the outer field.
TEST(ContentControlImport, ATextControlInsideACapturedBlockIsPartOfItsResult) {
  Imported i(Sdt("<w:picture/>", Para(Text("a") + Sdt("<w:text/>", Text("b")))) + Para(Text("z")), kNames);
  ASSERT_EQ(i.marks.size(), 1u);
  EXPECT_EQ(Captured(i.marks[0]).first, u"SDTBLOCK");
  EXPECT_EQ(i.FieldText(i.marks[0].key).substr(0, 2), u"ab");
  EXPECT_EQ(i.text.substr(0, 2), u"ab");
}

// Both options are on, so the text control inside would become a form field anywhere else. The
// gallery makes itself and the controls in it ineligible, which leaves plain text: eight letters,
// the paragraph's end and "x" make the ten characters compared.
TEST(ContentControlImport, ATableOfContentsGalleryStaysText) {
  Imported i(Sdt("<w:docPartObj><w:docPartGallery w:val=\"Table of Contents\"/></w:docPartObj>",
                 Para(Text("Contents")) + Para(Sdt("<w:text/>", Text("x")))) +
                 Para(Text("z")),
             kNames | kFormFields);
  ASSERT_EQ(i.result, 0);
  EXPECT_EQ(i.text.substr(0, 10), u"Contents\nx");
  EXPECT_TRUE(i.marks.empty());
}

// The document binds w to the Strict namespace, yet the captured markup has to name the
// Transitional one. The root declares no other prefix, and so the expected markup declares just w,
// unlike the capture above that also has r.
TEST(ContentControlImport, StrictMarkupIsCapturedWithTransitionalNamespaces) {
  const std::string strict = "http://purl.oclc.org/ooxml/wordprocessingml/main";
  const std::string document = "<?xml version=\"1.0\"?><w:document xmlns:w=\"" + strict + "\"><w:body>" +
                               Para(Sdt("<w:tag w:val=\"t\"/>", Text("b"))) + "</w:body></w:document>";
  Imported i("", kNames, nullptr, document);
  ASSERT_EQ(i.result, 0);
  ASSERT_EQ(i.marks.size(), 1u);
  EXPECT_EQ(Captured(i.marks[0]).second,
            u"<w:sdt xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:sdtPr>"
            u"<w:tag w:val=\"t\"></w:tag></w:sdtPr></w:sdt>");
}

TEST(ContentControlImport, AnAttributeWithoutABindingIsLeftOutOfTheMarkup) {
  // The compatibility prefix is declared on an element that is no ancestor of the control.
  const std::string document = "<?xml version=\"1.0\"?><w:document xmlns:w=\"" + std::string(test::kW) +
                               "\"><w:body>" + Para(Sdt("", Text("b")).insert(6, " mc:Ignorable=\"w14\" w:x=\"1\"")) +
                               "</w:body></w:document>";
  Imported i("", kNames, nullptr, document);
  ASSERT_EQ(i.result, 0);
  ASSERT_EQ(i.marks.size(), 1u);
  // The mc attribute is gone because its prefix could not be declared in the markup, which would
  // make the XML unreadable on its own. The w:x attribute stays and is written before the
  // namespace declaration.
  EXPECT_EQ(Captured(i.marks[0]).second,
            u"<w:sdt w:x=\"1\" xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:sdtPr>"
            u"</w:sdtPr></w:sdt>");
}

// The w:del element has no w:id. The control inside it must produce no mark, and the control after
// it must still be matched with its own record, so the single mark has the result "b" and not
// "gone".
TEST(ContentControlImport, AControlInIdlessDeletedTextDoesNotHoldUpTheNext) {
  const std::string body = Para("<w:del>" + Sdt("<w:text/>", Text("gone")) + "</w:del>" + Text("a") +
                                Sdt("<w:text/>", Text("b")));
  Imported i(body, kNames);
  ASSERT_EQ(i.marks.size(), 1u);
  EXPECT_EQ(i.FieldText(i.marks[0].key), u"b");
}

// A note's controls are decided by the note's own structure pass and reach its block as the
// body's do: kept as markup, made form fields, or dropped with their text kept.
TEST(ContentControlImport, ControlsInANoteGetTheirDisposition) {
  // The body holds no control itself, just the reference. Since a footnotes part is passed,
  // Imported reads the block of this note and not the body's.
  const std::string body = Para(Text("a") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>");
  // The note has three controls in three positions: a drop-down list inside a paragraph, a picture
  // control around a paragraph, and a drop-down list in a table cell.
  const std::string note = "<w:footnote w:id=\"1\">" +
                           Para("<w:r><w:footnoteRef/></w:r>" + Text("n") +
                                Sdt("<w:dropDownList><w:listItem w:displayText=\"a\" w:value=\"1\"/></w:dropDownList>",
                                    Text("a"))) +
                           Sdt("<w:picture/>", Para(Text("p"))) +
                           "<w:tbl><w:tr><w:tc>" +
                           Para(Sdt("<w:dropDownList><w:listItem w:displayText=\"c\" w:value=\"2\"/></w:dropDownList>",
                                    Text("c"))) +
                           "</w:tc></w:tr></w:tbl>" + Para(Text("z")) + "</w:footnote>";
  struct Case {
    const char* name;
    std::uint32_t options;
    std::vector<std::uint8_t> kinds;
  };
  // Without options no mark is left. Field names capture all three controls. Form fields turn the
  // two drop-down lists into fields and drop the picture control, which is not a form type, so two
  // marks remain.
  const Case cases[] = {
      {"NoOptions", 0, {}},
      {"FieldNames", kNames, {kHostFieldInstruction, kHostFieldInstruction, kHostFieldInstruction}},
      {"FormFields", kFormFields, {kHostFieldDropDown, kHostFieldDropDown}},
  };
  for (const Case& c : cases) {
    Imported i(body, c.options, nullptr, "", note);
    ASSERT_EQ(i.result, 0) << c.name;
    EXPECT_EQ(i.MarkKinds(), c.kinds) << c.name;
    // The "n" before the control and the "a" in it must stay next to each other. The other two
    // texts are merely searched for, because paragraph and table characters stand around them.
    EXPECT_NE(i.text.find(u"na"), std::u16string::npos) << c.name;
    EXPECT_NE(i.text.find(u"p"), std::u16string::npos) << c.name;
    EXPECT_NE(i.text.find(u"c"), std::u16string::npos) << c.name;
  }
  // A second import with field names looks at what the marks hold, where the loop compared kinds
  // alone. The marks follow the order of the controls in the note, so index 2 is the one in the
  // table.
  Imported named(body, kNames, nullptr, "", note);
  ASSERT_EQ(named.marks.size(), 3u);
  EXPECT_EQ(Captured(named.marks[0]).first, u"SDTRUN");
  EXPECT_EQ(named.FieldText(named.marks[0].key), u"a");
  EXPECT_EQ(Captured(named.marks[1]).first, u"SDTBLOCK");
  EXPECT_EQ(named.FieldText(named.marks[2].key), u"c") << "in the note's table";
}

// --- Form fields from controls ----------------------------------------------------------------

TEST(ControlFormField, CheckBoxesCarryTheirGlyphs) {
  struct Case {
    const char* name;
    std::string states;
    std::uint32_t value;  // unchecked glyph << 16 | checked glyph
    std::u16string result;  // a result that is neither glyph becomes the unchecked one
  };
  // The content is U+2610 in both cases, given as UTF-8 bytes. In the first it is the default
  // unchecked glyph and stays. In the second the glyphs are U+0052 and U+00A3, so it matches
  // neither and becomes U+00A3. The value there is 0x00A3 << 16 | 0x0052 = 0x00A30052.
  const Case cases[] = {
      {"Default", "", 0x26102612u, u"\u2610"},
      {"OwnGlyphs", "<w14:checkedState w14:val=\"0052\" w14:font=\"Wingdings 2\"/><w14:uncheckedState w14:val=\"00A3\"/>",
       0x00A30052u, u"\xA3"},
  };
  for (const Case& c : cases) {
    // The document is written out in full because the w14 prefix of the check box has to be
    // declared on its root.
    const std::string document = "<?xml version=\"1.0\"?><w:document xmlns:w=\"" + std::string(test::kW) +
                                 "\" xmlns:w14=\"" + kW14 + "\"><w:body>" +
                                 Para(Sdt("<w14:checkbox>" + c.states + "</w14:checkbox>", Text("\xE2\x98\x90"))) +
                                 "</w:body></w:document>";
    Imported i("", kFormFields, nullptr, document);
    ASSERT_EQ(i.marks.size(), 1u) << c.name;
    EXPECT_EQ(i.marks[0].kind, kHostFieldCheckBox) << c.name;
    EXPECT_EQ(i.marks[0].value, c.value) << c.name;
    EXPECT_EQ(i.FieldText(i.marks[0].key), c.result) << c.name;
  }
}

TEST(ControlFormField, DropDownListsCarryTheirDisplayTexts) {
  struct Case {
    const char* name;
    std::string items;
    std::u16string data;
  };
  // Each display text ends with U+0000 and one more closes the list, so "a" and "b" give five
  // characters; the item values are not part of it. In the second case the empty text acts as the
  // closing one, and "c" is lost. The s suffix keeps the embedded U+0000 characters, which a plain
  // literal would end at.
  const Case cases[] = {
      {"TwoItems", "<w:listItem w:displayText=\"a\" w:value=\"1\"/><w:listItem w:displayText=\"b\" w:value=\"2\"/>",
       u"a\0b\0\0"s},
      {"EndsAtAnEmptyTextAfterAnother",
       "<w:listItem w:displayText=\"a\"/><w:listItem w:displayText=\"\"/><w:listItem w:displayText=\"c\"/>", u"a\0\0"s},
      {"NoItems", "", u"\0\0"s},
  };
  for (const Case& c : cases) {
    Imported i(Para(Sdt("<w:dropDownList>" + c.items + "</w:dropDownList>", Text("a"))), kFormFields);
    ASSERT_EQ(i.marks.size(), 1u) << c.name;
    EXPECT_EQ(i.marks[0].kind, kHostFieldDropDown) << c.name;
    EXPECT_EQ(i.marks[0].data, c.data) << c.name;
    EXPECT_EQ(i.FieldText(i.marks[0].key), u"a") << c.name;
  }
}

TEST(ControlFormField, TextAndDateControls) {
  Imported i(Para(Sdt("<w:text/>", Text("abc")) + Sdt("<w:date><w:dateFormat w:val=\"d.M.yyyy\"/></w:date>", Text("1.2.2020"))),
             kFormFields);
  ASSERT_EQ(i.result, 0);
  ASSERT_EQ(i.marks.size(), 1u);  // the text field has no data item
  EXPECT_EQ(i.marks[0].kind, kHostFieldDate);
  // An absent date is 0, then the format with its U+0000.
  EXPECT_EQ(i.marks[0].data, u"\0\0\0\0d.M.yyyy\0"s);
  // Having no mark, the text field can be recognised just by the kind on its run, so the runs are
  // checked directly.
  ASSERT_GE(i.runs.size(), 2u);
  EXPECT_EQ(i.runs[0].text, u"abc");
  EXPECT_EQ(i.runs[0].kind, kHostFieldText);
  EXPECT_EQ(i.FieldText(i.marks[0].key), u"1.2.2020");
}

// The placeholder's words must not become the field's value. The result is the single character
// U+0002 instead, for each of the three types.
TEST(ControlFormField, AShownPlaceholderLeavesAnEmptyResult) {
  struct Case {
    const char* name;
    std::string type;
    std::uint8_t kind;
  };
  const Case cases[] = {
      {"Text", "<w:text/>", kHostFieldText},
      {"DropDown", "<w:dropDownList><w:listItem w:displayText=\"a\"/></w:dropDownList>", kHostFieldDropDown},
      {"Date", "<w:date/>", kHostFieldDate},
  };
  for (const Case& c : cases) {
    Imported i(Para(Text("x") + Sdt("<w:showingPlcHdr/>" + c.type, Text("Click here")) + Text("y")), kFormFields);
    ASSERT_EQ(i.result, 0) << c.name;
    // "Click here" is replaced as a whole: one U+0002 stands between the "x" before the control
    // and the "y" after it, which also makes it the second run.
    EXPECT_EQ(i.text.substr(0, 3), u"x\x2y") << c.name;
    ASSERT_GE(i.runs.size(), 2u) << c.name;
    EXPECT_EQ(i.runs[1].text, u"\x2") << c.name;
    EXPECT_EQ(i.runs[1].kind, c.kind) << c.name;
  }
  // A block-level control keeps its paragraphs.
  Imported block(Sdt("<w:showingPlcHdr/><w:text/>", Para(Text("[your name]"))) + Para(Text("z")), kFormFields);
  // The U+0002 takes the place of the text "[your name]", but the paragraph's end after it is
  // kept, so "z" still starts a paragraph of its own.
  ASSERT_EQ(block.result, 0);
  EXPECT_EQ(block.text.substr(0, 3), u"\x2\nz");
  // Without the flag the same text is the result.
  Imported shown(Para(Sdt("<w:text/>", Text("Click here"))), kFormFields);
  EXPECT_EQ(shown.text.substr(0, 10), u"Click here");
}

// The content is two runs, "R" and "tail". U+0052 is "R", the checked glyph, so it stays as the
// result. The field ends there, and "tail" is kept as ordinary text behind it instead of being
// lost.
TEST(ControlFormField, ACheckBoxKeepsItsOwnGlyphAndNothingElse) {
  const std::string document = "<?xml version=\"1.0\"?><w:document xmlns:w=\"" + std::string(test::kW) +
                               "\" xmlns:w14=\"" + kW14 + "\"><w:body>" +
                               Para(Sdt("<w14:checkbox><w14:checkedState w14:val=\"0052\"/></w14:checkbox>",
                                        Text("R") + Text("tail"))) +
                               "</w:body></w:document>";
  Imported i("", kFormFields, nullptr, document);
  ASSERT_EQ(i.marks.size(), 1u);
  EXPECT_EQ(i.FieldText(i.marks[0].key), u"R");
  EXPECT_EQ(i.text.substr(0, 5), u"Rtail");
}

// The same rule as in the row-level case of the disposition table, seen through a whole import: a
// date control around a table row gives no field.
TEST(ControlFormField, ARowLevelDateControlIsNoFormField) {
  Imported i("<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid>" +
                 Sdt("<w:date/>", "<w:tr><w:tc><w:p><w:r><w:t>d</w:t></w:r></w:p></w:tc></w:tr>") + "</w:tbl>" +
                 Para(""),
             kFormFields);
  ASSERT_EQ(i.result, 0);
  EXPECT_TRUE(i.marks.empty());
  // Missing marks are not enough as proof, because a text form field has none either. No run may
  // carry a field id.
  for (const BlockRun& r : i.runs) EXPECT_EQ(r.fieldId, 0u);
}

}  // namespace
}  // namespace ql
