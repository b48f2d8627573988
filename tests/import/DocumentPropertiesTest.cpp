// DocumentPropertiesTest.cpp - the core, extended and custom properties of small packages
// read by an import with the host's options, and the producer version with the
// compatibility flags it sets.
#include "import/parts/DocumentPropertiesPart.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ParamBlock.h"
#include "TestPackage.h"
#include "import/core/CWpxImporter.h"
#include "import/core/HostParameters.h"
#include "import/core/OptionalOutputs.h"

namespace ql {
namespace {

// Build() writes these types into the package's root relationships, one for each docProps part
// that has text.
constexpr const char* kCoreType = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
constexpr const char* kAppType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";
constexpr const char* kCustomType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties";

// A package whose docProps parts hold the given XML (an empty text: no such part).
struct PropertiesPackage {
  // The first three hold the XML of a complete part, as Core, App and Custom return it. The last
  // holds just the children of w:settings, because Build() wraps them in the root element itself.
  std::string core, app, custom, settings;

  ::test::Bytes Build() const {
    ::test::ZipWriter zip;
    // The overrides name the four optional parts whether or not they are in the package, so this
    // text stays constant and only the relationships vary with the test.
    std::string types =
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
        "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
        "<Override PartName=\"/docProps/custom.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.custom-properties+xml\"/>"
        "<Override PartName=\"/word/settings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
        "</Types>";
    // The Relationships element is left open here. The add lambda appends to it, and the closing
    // tag comes when the part is written to the zip, so each call to add must come before that.
    std::string rels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>";
    // A part and its relationship are added together or not at all, so no relationship points to
    // an entry that is absent. With just core set, the root relationships hold rId1 and rId2.
    auto add = [&](const std::string& content, const char* type, const char* id, const char* name) {
      if (content.empty()) return;
      rels += std::string("<Relationship Id=\"") + id + "\" Type=\"" + type + "\" Target=\"" + name + "\"/>";
      zip.Add(name, content);
    };
    add(core, kCoreType, "rId2", "docProps/core.xml");
    add(app, kAppType, "rId3", "docProps/app.xml");
    add(custom, kCustomType, "rId4", "docProps/custom.xml");
    // These entries come after the optional parts because the relationship text is complete only
    // once the calls above have run.
    zip.Add("[Content_Types].xml", types);
    zip.Add("_rels/.rels", rels + "</Relationships>");
    zip.Add("word/document.xml", std::string("<w:document xmlns:w=\"") + test::kW + "\"><w:body><w:p/></w:body></w:document>");
    // The settings part belongs to the main document, not to the package root. It therefore needs
    // a relationship file of its own beside word/document.xml, and the target settings.xml is
    // resolved against the word folder.
    if (!settings.empty()) {
      zip.Add("word/_rels/document.xml.rels",
              "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" Target=\"settings.xml\"/>"
              "</Relationships>");
      // The qm prefix is bound on the root element, so a test can pass a bare qm:qmVer element as
      // its settings text.
      zip.Add("word/settings.xml", std::string("<w:settings xmlns:w=\"") + test::kW +
                                       "\" xmlns:qm=\"http://schemas.qm34.org/wpx/2024/main\">" + settings + "</w:settings>");
    }
    return zip.Build();
  }
};

// The dcterms namespace is bound to two prefixes, dcterms and t. A test can write t:W3CDTF and
// mean the same qualified name as dcterms:W3CDTF, which shows that the type is compared by
// namespace and not by prefix. The children are inserted as raw XML.
std::string Core(const std::string& children) {
  return "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:t=\"http://purl.org/dc/terms/\">" +
         children + "</cp:coreProperties>";
}
// The namespace is the default one here, so the children are written without a prefix.
std::string App(const std::string& children) {
  return "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">" + children +
         "</Properties>";
}
// The set identifier that Property() uses unless told otherwise. A property whose identifier
// differs from it in the last digit alone, AF for AE, is expected to be dropped.
constexpr const char* kFmtid = "{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";
std::string Custom(const std::string& properties) {
  return "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
         "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">" + properties + "</Properties>";
}
// The value is a whole typed element such as vt:bool, and neither it nor the name is escaped, so
// callers must pass text that is valid in XML. The pid is 2 for each property built here; the
// tests still expect several of them to be kept in one list.
std::string Property(const std::string& name, const std::string& value, const std::string& fmtid = kFmtid) {
  return "<property fmtid=\"" + fmtid + "\" pid=\"2\" name=\"" + name + "\">" + value + "</property>";
}

// Runs an import over the package with the host's options; the optional outputs the import
// hands over are freed again.
class PropertiesRun {
public:
  // The whole import happens in the constructor, so a test can inspect the importer and the
  // outputs as soon as the object exists.
  PropertiesRun(const PropertiesPackage& p, std::uint32_t options)
      : m_block(p.Build()),
        m_importer(reinterpret_cast<std::uintptr_t>(m_block.Get()), ~std::uint64_t{0}, 0,
                   reinterpret_cast<std::uintptr_t>(&m_slot), reinterpret_cast<std::uintptr_t>(m_params.Data()), 0) {
    // The importer was given the address of this block in the initialiser list, so the options
    // have to be written before Run() starts.
    m_params.Put<std::uint32_t>(params::kOptionsAt, options);
    m_importer.Run();
    // The main stream is taken out of the slot and its content is not used, since these tests look
    // at properties alone.
    test::TakeStream(m_slot);
    // The order of this list fixes the indexes of Output(): 0 is the title, 1 the property strings
    // and 2 the custom properties.
    for (std::size_t at : {params::kTitleAt, params::kPropertyStringsAt, params::kCustomPropertiesAt})
      if (auto h = m_params.Get<std::uint64_t>(at)) {
        // The text is copied before the block is freed, because the handle is of no use
        // afterwards.
        m_outputs.push_back(Units(reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(h))));
        platform::GlobalFree(reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(h)));
      } else {
        // An output that was not handed over still takes a place, so Output(2) means the custom
        // properties even when the first two are absent.
        m_outputs.emplace_back();
      }
  }
  CWpxImporter& Importer() { return m_importer; }
  // The title, property-string and custom-property blocks as UTF-16 units (empty: none).
  const std::u16string& Output(std::size_t i) const { return m_outputs[i]; }

private:
  // The string covers the whole block, including terminators and whatever follows them. Tests
  // therefore compare a leading part or search within it, and do not compare the complete string.
  static std::u16string Units(QM_HGLOBAL h) {
    const std::size_t n = platform::GlobalSize(h);
    std::u16string s(n / 2, u'\0');
    // An odd last byte is left out so that the copy fits the string: 13 bytes give 6 units and 12
    // bytes copied.
    std::memcpy(s.data(), platform::GlobalLock(h), n & ~std::size_t{1});
    platform::GlobalUnlock(h);
    return s;
  }
  // The order of these members matters. The importer is built from the addresses of the slot, the
  // block and the parameters, so they must be declared before it; they are then also destroyed
  // after it.
  std::uint64_t m_slot = 1800;
  test::HostBlock m_block;
  test::ParamBlock m_params;
  CWpxImporter m_importer;
  std::vector<std::u16string> m_outputs;
};

// Asks for the three outputs that PropertiesRun collects.
constexpr std::uint32_t kAllOutputs = params::kOptTitle | params::kOptPropertyStrings | params::kOptCustomProperties;

// A repeated element overwrites the earlier one, so the second title is expected. The created date
// carries its type through the t prefix, and the description has no flag in the exact comparison
// below.
TEST(CorePropertiesTest, TextsDatesAndTheLastTitle) {
  PropertiesPackage p;
  p.core = Core(
      "<dc:title>First</dc:title><dc:title>Second</dc:title><dc:creator>Ann Smith</dc:creator>"
      "<dc:subject>Tests</dc:subject><cp:keywords>a,b</cp:keywords><dc:description>skipped</dc:description>"
      "<dcterms:created xsi:type=\"t:W3CDTF\">2024-03-05T10:20:30Z</dcterms:created>"
      "<dcterms:modified>2024-03-06T00:00:00Z</dcterms:modified>");
  PropertiesRun run(p, kAllOutputs);
  CWpxImporter& im = run.Importer();
  EXPECT_EQ(im.m_docData->Title(), u"Second");
  EXPECT_EQ(im.m_propertyFlags, kPropCreatedRead | kPropCreatorRead | kPropSubjectRead | kPropKeywordsRead | kPropTitleRead)
      << "modified has no xsi:type and is ignored";
  // The strings have fixed places: creator at 2 and subject at 3, with the application at 4 in the
  // extended properties test.
  EXPECT_EQ(im.m_propertyStrings[2], u"Ann Smith");
  EXPECT_EQ(im.m_propertyStrings[3], u"Tests");
  EXPECT_EQ(im.m_createdDate.time.wYear, 2024);
  EXPECT_EQ(im.m_createdDate.time.wSecond, 30);
  // Only six units are compared, the length of the title, because the block goes on after them.
  EXPECT_EQ(run.Output(0).substr(0, 6), u"Second");
  const std::u16string strings = run.Output(1);
  // The searched text stops before the zone letter, so the check does not depend on how the host's
  // form of the date ends.
  EXPECT_NE(strings.find(u"2024-03-05T10:20:30"), std::u16string::npos) << "the created date for the host";
  EXPECT_NE(strings.find(std::u16string(u"a\tb")), std::u16string::npos) << "keywords by tabs";
  EXPECT_TRUE(run.Output(2).empty()) << "no custom properties";
}

// Each date has one fault. The first has the right type and a text that cannot be parsed; the
// second has a good date, but its type name resolves to the XMLSchema-instance namespace. No
// output is requested, yet the flags and strings on the importer can still be checked.
TEST(CorePropertiesTest, ADateThatIsNoDateIsDropped) {
  PropertiesPackage p;
  p.core = Core("<dcterms:created xsi:type=\"dcterms:W3CDTF\">yesterday</dcterms:created>"
                "<dcterms:modified xsi:type=\"xsi:W3CDTF\">2024-01-01</dcterms:modified>");
  PropertiesRun run(p, 0);
  EXPECT_EQ(run.Importer().m_propertyFlags, 0u) << "a word is no date; a type in another namespace is none";
  EXPECT_TRUE(run.Importer().m_propertyStrings[0].empty());
  EXPECT_TRUE(run.Importer().m_propertyStrings[1].empty());
}

TEST(ExtendedPropertiesTest, ApplicationAndHyperlinkBase) {
  PropertiesPackage p;
  p.app = App("<Template>Normal</Template><Application>QM_WPX 30.0.400.5</Application>"
              "<HyperlinkBase>http://example.org/</HyperlinkBase>");
  p.settings = "<qm:qmVer qm:val=\"34.0.460.200\"/>";
  PropertiesRun run(p, 0);
  CWpxImporter& im = run.Importer();
  EXPECT_EQ(im.m_propertyStrings[4], u"QM_WPX 30.0.400.5");
  EXPECT_EQ(im.m_hyperlinkBase, u"http://example.org/");
  // The comparison is exact, so it also shows that the Template element sets no flag.
  EXPECT_EQ(im.m_propertyFlags, kPropApplicationRead | kPropHyperlinkBaseRead);
  EXPECT_EQ(im.m_producerVersion, (std::array<std::uint32_t, 4>{30, 0, 400, 5})) << "the Application wins over qmVer";
  // The word is 0x5 with 0x8 added, the same 0xD that the version table lists for 30.0.400.5.
  EXPECT_EQ(im.m_compatibilityOptions, 0x5u | 0x8u);
}

TEST(ExtendedPropertiesTest, SettingsVersionWhenApplicationIsAnotherProducer) {
  PropertiesPackage p;
  p.app = App("<Application>Other Writer 34.0.460.200</Application>");
  // The spaces around the version are there on purpose: the value has to be trimmed before its
  // four numbers are read.
  p.settings = "<qm:qmVer qm:val=\" 34.0.460.200 \"/>";
  PropertiesRun run(p, 0);
  EXPECT_EQ(run.Importer().m_producerVersion, (std::array<std::uint32_t, 4>{34, 0, 460, 200}));
  EXPECT_EQ(run.Importer().m_compatibilityOptions, 0x5u | 0x8u | 0x10u);
}

// name, value element; the value kept (type name and value) or dropped (empty type name).
struct CustomCase {
  const char* name;
  // The complete child element of the property; an empty text gives a property with no value at
  // all, as in n1.
  const char* value;
  // A null here marks a dropped property. The expected text cannot serve for that, since s2 is
  // kept with an empty value.
  const char16_t* typeName;
  const char16_t* expected;
};
// Booleans accept 1 and a lower-case false with spaces around it, but not TRUE, on or an empty
// text. In doubles a comma becomes a point, so 3,5 is kept as 3.5, while 1e3 stays as written.
// Integers keep their leading digits, so -42abc gives -42, but a plus sign or a lone minus drops
// the property. In strings _x0041_ is the escape for the letter A. File times and unsigned
// integers are not kept.
const CustomCase kCustomCases[] = {
    {"b1", "<vt:bool>1</vt:bool>", u"Boolean", u"True"},
    {"b2", "<vt:bool> false </vt:bool>", u"Boolean", u"False"},
    {"b3", "<vt:bool>TRUE</vt:bool>", nullptr, nullptr},
    {"b4", "<vt:bool>on</vt:bool>", nullptr, nullptr},
    {"b5", "<vt:bool></vt:bool>", nullptr, nullptr},
    {"d1", "<vt:r8>3,5</vt:r8>", u"Double", u"3.5"},
    {"d2", "<vt:r4> 1e3 </vt:r4>", u"Double", u"1e3"},
    {"d3", "<vt:r8>  </vt:r8>", nullptr, nullptr},
    {"i1", "<vt:i4>-42abc</vt:i4>", u"Int32", u"-42"},
    {"i2", "<vt:i4>+42</vt:i4>", nullptr, nullptr},
    {"i3", "<vt:i2>12px</vt:i2>", u"Int32", u"12"},
    {"i4", "<vt:i1>-</vt:i1>", nullptr, nullptr},
    {"s1", "<vt:lpwstr>_x0041_BC</vt:lpwstr>", u"String", u"ABC"},
    {"s2", "<vt:lpstr></vt:lpstr>", u"String", u""},
    {"f1", "<vt:filetime>2024-01-01T00:00:00Z</vt:filetime>", nullptr, nullptr},
    {"u1", "<vt:ui4>5</vt:ui4>", nullptr, nullptr},
    {"n1", "", nullptr, nullptr},
};

// The whole table goes into one package, so the test also shows that a dropped property does not
// disturb the order or the content of its neighbours.
TEST(CustomPropertiesTest, EachValueIsCheckedByItsType) {
  std::string properties;
  for (const CustomCase& c : kCustomCases) properties += Property(c.name, c.value);
  PropertiesPackage p;
  p.custom = Custom(properties);
  PropertiesRun run(p, params::kOptCustomProperties);
  std::vector<CustomProperty> expected;
  for (const CustomCase& c : kCustomCases) {
    if (!c.typeName) continue;
    CustomProperty e;
    // Widens the name unit by unit, which is right only for ASCII names such as those in the
    // table.
    e.m_name = std::u16string(c.name, c.name + std::char_traits<char>::length(c.name));
    ASSERT_TRUE(e.SetTypeName(c.typeName));
    // The check also passes when SetValue returns false for an empty text, the case of s2. The
    // assignment after it makes the expected value equal to the table's text either way.
    ASSERT_TRUE(e.SetValue(c.expected) || std::u16string(c.expected).empty());
    e.m_value = c.expected;
    expected.push_back(e);
  }
  // The list went to the host; its block names each kept property in order.
  const std::u16string& block = run.Output(2);
  // Position of the next entry in the block, advanced by the full length of each entry that
  // matched.
  std::size_t at = 0;
  for (const CustomProperty& e : expected) {
    // An entry is the name, a unit 1, the type name, two units 1, the value and a null. For b1
    // that is 2 + 1 + 7 + 2 + 4 + 1 = 17 units, so the entry of b2 starts at 17.
    const std::u16string entry = e.m_name + u'\1' + e.m_typeName + u"\1\1" + e.m_value + u'\0';
    // A mismatch has to stop the test, because the later positions are counted from this entry.
    ASSERT_EQ(block.compare(at, entry.size(), entry), 0) << std::string(e.m_name.begin(), e.m_name.end());
    at += entry.size();
  }
  // A null where the next name would start ends the list.
  EXPECT_EQ(block.substr(at, 1), std::u16string(1, u'\0')) << "nothing else was kept";
  EXPECT_EQ(run.Importer().m_propertyFlags & kPropCustomRead, kPropCustomRead);
}

// The first property has spaces around its name and a lower-case identifier with spaces, and is
// still read. The others fail one by one: an empty name, a blank name, no fmtid, and an fmtid that
// differs in its last digit.
TEST(CustomPropertiesTest, NameAndFmtidDecideWhetherAPropertyIsRead) {
  PropertiesPackage p;
  p.custom = Custom(Property(" Trimmed ", "<vt:lpwstr>a</vt:lpwstr>", " {d5cdd505-2e9c-101b-9397-08002b2cf9ae} ") +
                    Property("", "<vt:lpwstr>b</vt:lpwstr>") + Property("   ", "<vt:lpwstr>c</vt:lpwstr>") +
                    "<property name=\"NoFmtid\"><vt:lpwstr>d</vt:lpwstr></property>" +
                    Property("OtherSet", "<vt:lpwstr>e</vt:lpwstr>", "{D5CDD505-2E9C-101B-9397-08002B2CF9AF}"));
  PropertiesRun run(p, params::kOptCustomProperties);
  const std::u16string& block = run.Output(2);
  // The length is given because the literal contains nulls: 7 + 1 + 6 + 2 + 1 units and two nulls
  // make 19. The second null ends the list directly after the first entry.
  EXPECT_EQ(block.substr(0, 19), std::u16string(u"Trimmed\1String\1\1a\0\0", 19)) << "only the first is kept";
  EXPECT_EQ(block.find(u"NoFmtid"), std::u16string::npos);
  EXPECT_EQ(block.find(u"OtherSet"), std::u16string::npos);
  // The property with the empty name cannot be searched by name, so its value with the two
  // separators before it is used.
  EXPECT_EQ(block.find(u"\1\1b"), std::u16string::npos);
}

// The custom part is present and valid, but only the title option is set, so neither the list nor
// its flag may appear.
TEST(CustomPropertiesTest, ReadOnlyWhenTheHostAsks) {
  PropertiesPackage p;
  p.custom = Custom(Property("x", "<vt:lpwstr>a</vt:lpwstr>"));
  PropertiesRun run(p, params::kOptTitle);
  EXPECT_TRUE(run.Importer().m_customProperties.empty());
  EXPECT_EQ(run.Importer().m_propertyFlags, 0u);
}

// The producer version and the flags it sets, from a fresh importer.
struct VersionCase {
  const char16_t* text;
  bool fromSettings;
  std::array<std::uint32_t, 4> version;
  // Can be true while the version is all zeros: 34.0.460 has a part too few, yet the flag is set.
  bool known;                  // state flag 0x400
  std::uint32_t compatibility; // paragraph compatibility word
  std::uint32_t stateBits;     // of 0x20000, 0x40000 and 0x400000
};
// This is 0x20000 and 0x40000 together, the bits the test sets before parsing, so a row that lacks
// one of them shows that parsing cleared it.
constexpr std::uint32_t kDefaultState = 0x60000;
const VersionCase kVersionCases[] = {
    {u"QM_WPX 34.0.460.200", false, {34, 0, 460, 200}, true, 0x1D, kDefaultState},
    {u"QM_WPX 27.0.300.100", false, {27, 0, 300, 100}, true, 0x5, 0x40000 | 0x400000},
    {u"QM_WPX 28.0.400.1", false, {28, 0, 400, 1}, true, 0xD, kDefaultState | 0x400000},
    {u"QM_WPX 30.0.400.5", false, {30, 0, 400, 5}, true, 0xD, kDefaultState},
    {u"QM_WPX 34.0.449.0", false, {34, 0, 449, 0}, true, 0xD, kDefaultState},
    {u"QM_WPX 14.0.100.500", false, {14, 0, 100, 500}, true, 0x5, 0x400000},
    {u"QM_WPX 14.0.100.501", false, {14, 0, 100, 501}, true, 0x5, 0x40000 | 0x400000},
    {u"  QM_WPX 34.1.  ", false, {34, 1, 0, 0}, true, 0x5, 0x40000},
    {u"QM_WPX 34.0.460", false, {0, 0, 0, 0}, true, 0x5, kDefaultState},
    {u"QM_WPX 34..460.1", false, {0, 0, 0, 0}, true, 0x5, kDefaultState},
    {u"QM_WPX 4294967297.0.400.0", false, {1, 0, 400, 0}, true, 0x5, 0x40000 | 0x400000},
    {u"QM_WPX 34.0.460.2x", false, {34, 0, 460, 2}, true, 0x1D, kDefaultState},
    {u"qm_wpx 34.0.460.200", false, {0, 0, 0, 0}, false, 0x5, kDefaultState},
    {u"QM_WPX", false, {0, 0, 0, 0}, false, 0x5, kDefaultState},
    {u"Other 34.0.460.200", false, {0, 0, 0, 0}, false, 0x5, kDefaultState},
    {u"34.0.460.200", false, {0, 0, 0, 0}, false, 0x5, kDefaultState},
    {u"23.0.500.100", true, {0, 0, 0, 0}, false, 0x5, kDefaultState},
    {u"24.0.309.100", true, {0, 0, 0, 0}, false, 0x5, kDefaultState},
    {u"24.0.310.0", true, {24, 0, 310, 0}, true, 0x5, 0x40000 | 0x400000},
    {u"34.0.460", true, {0, 0, 0, 0}, true, 0x5, kDefaultState},
    {u"   ", true, {0, 0, 0, 0}, false, 0x5, kDefaultState},
};

class ProducerVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ProducerVersionTest, SetsTheVersionAndItsFlags) {
  const VersionCase& c = GetParam();
  CWpxImporter importer;
  // Both words are set by hand so that each row starts from the same bits, whatever the
  // constructor leaves in them.
  importer.m_stateFlags = kDefaultState;
  importer.m_compatibilityOptions = 0x5;
  ParseProducerVersion(importer, c.text, c.fromSettings);
  EXPECT_EQ(importer.m_producerVersion, c.version);
  EXPECT_EQ((importer.m_stateFlags & 0x400) != 0, c.known);
  EXPECT_EQ(importer.m_compatibilityOptions, c.compatibility);
  // The mask 0x460000 is the sum of the three bits a row lists; other state bits are not compared
  // here.
  EXPECT_EQ(importer.m_stateFlags & 0x460000, c.stateBits);
  // A known version is never replaced.
  const auto before = importer.m_producerVersion;
  // Rows with an unknown version are left out, because for them the second text would be accepted.
  // Known rows with a zero version are included: a text that failed to parse is not replaced
  // either.
  if (c.known) {
    // This version appears in no row, so a replacement could not go unnoticed.
    ParseProducerVersion(importer, u"QM_WPX 40.0.500.0", false);
    EXPECT_EQ(importer.m_producerVersion, before);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, ProducerVersionTest, ::testing::ValuesIn(kVersionCases));

}  // namespace
}  // namespace ql
