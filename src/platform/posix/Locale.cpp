// Locale.cpp - the locales Windows knows by identifier, with their names, as a fixed table.
// Identifiers and names are those Windows gives; name lookup ignores letter case as the
// system's does.
#include "platform/Locale.h"

#include <algorithm>
#include <vector>

namespace ql::platform {
namespace {

// Answers locale questions from one constant table, without asking the system. Lookups by
// identifier binary-search the table itself; lookups by name binary-search a second list of
// pointers to the same rows, built in case-folded name order on first use. Language and country
// are not stored but cut out of the name found by identifier, so the spelling of a name decides
// what those queries return. A new row has to go in at its place in identifier order. The user
// default identifier is separate state that the lookups do not consult.
struct LocaleRow {
  std::uint16_t lcid;
  std::u16string_view name;
};

// Sorted by identifier.
constexpr LocaleRow kLocales[] = {
    {0x0001, u"ar"}, {0x0002, u"bg"}, {0x0003, u"ca"}, {0x0004, u"zh-Hans"}, {0x0005, u"cs"},
    {0x0006, u"da"}, {0x0007, u"de"}, {0x0008, u"el"}, {0x0009, u"en"}, {0x000A, u"es"},
    {0x000B, u"fi"}, {0x000C, u"fr"}, {0x000D, u"he"}, {0x000E, u"hu"}, {0x000F, u"is"},
    {0x0010, u"it"}, {0x0011, u"ja"}, {0x0012, u"ko"}, {0x0013, u"nl"}, {0x0014, u"no"},
    {0x0015, u"pl"}, {0x0016, u"pt"}, {0x0017, u"rm"}, {0x0018, u"ro"}, {0x0019, u"ru"},
    {0x001A, u"hr"}, {0x001B, u"sk"}, {0x001C, u"sq"}, {0x001D, u"sv"}, {0x001E, u"th"},
    {0x001F, u"tr"}, {0x0020, u"ur"}, {0x0021, u"id"}, {0x0022, u"uk"}, {0x0023, u"be"},
    {0x0024, u"sl"}, {0x0025, u"et"}, {0x0026, u"lv"}, {0x0027, u"lt"}, {0x0028, u"tg"},
    {0x0029, u"fa"}, {0x002A, u"vi"}, {0x002B, u"hy"}, {0x002C, u"az"}, {0x002D, u"eu"},
    {0x002E, u"hsb"}, {0x002F, u"mk"}, {0x0030, u"st"}, {0x0031, u"ts"}, {0x0032, u"tn"},
    {0x0033, u"ve"}, {0x0034, u"xh"}, {0x0035, u"zu"}, {0x0036, u"af"}, {0x0037, u"ka"},
    {0x0038, u"fo"}, {0x0039, u"hi"}, {0x003A, u"mt"}, {0x003B, u"se"}, {0x003C, u"ga"},
    {0x003D, u"yi"}, {0x003E, u"ms"}, {0x003F, u"kk"}, {0x0040, u"ky"}, {0x0041, u"sw"},
    {0x0042, u"tk"}, {0x0043, u"uz"}, {0x0044, u"tt"}, {0x0045, u"bn"}, {0x0046, u"pa"},
    {0x0047, u"gu"}, {0x0048, u"or"}, {0x0049, u"ta"}, {0x004A, u"te"}, {0x004B, u"kn"},
    {0x004C, u"ml"}, {0x004D, u"as"}, {0x004E, u"mr"}, {0x004F, u"sa"}, {0x0050, u"mn"},
    {0x0051, u"bo"}, {0x0052, u"cy"}, {0x0053, u"km"}, {0x0054, u"lo"}, {0x0055, u"my"},
    {0x0056, u"gl"}, {0x0057, u"kok"}, {0x0059, u"sd"}, {0x005A, u"syr"}, {0x005B, u"si"},
    {0x005C, u"chr"}, {0x005D, u"iu"}, {0x005E, u"am"}, {0x005F, u"tzm"}, {0x0060, u"ks"},
    {0x0061, u"ne"}, {0x0062, u"fy"}, {0x0063, u"ps"}, {0x0064, u"fil"}, {0x0065, u"dv"},
    {0x0067, u"ff"}, {0x0068, u"ha"}, {0x006A, u"yo"}, {0x006B, u"quz"}, {0x006C, u"nso"},
    {0x006D, u"ba"}, {0x006E, u"lb"}, {0x006F, u"kl"}, {0x0070, u"ig"}, {0x0071, u"kr"},
    {0x0072, u"om"}, {0x0073, u"ti"}, {0x0074, u"gn"}, {0x0075, u"haw"}, {0x0076, u"la"},
    {0x0077, u"so"}, {0x0078, u"ii"}, {0x0079, u"pap"}, {0x007A, u"arn"}, {0x007C, u"moh"},
    {0x007E, u"br"}, {0x0080, u"ug"}, {0x0081, u"mi"}, {0x0082, u"oc"}, {0x0083, u"co"},
    {0x0084, u"gsw"}, {0x0085, u"sah"}, {0x0086, u"quc"}, {0x0087, u"rw"}, {0x0088, u"wo"},
    {0x008C, u"prs"}, {0x0091, u"gd"}, {0x0092, u"ku"}, {0x0401, u"ar-SA"}, {0x0402, u"bg-BG"},
    {0x0403, u"ca-ES"}, {0x0404, u"zh-TW"}, {0x0405, u"cs-CZ"}, {0x0406, u"da-DK"},
    {0x0407, u"de-DE"}, {0x0408, u"el-GR"}, {0x0409, u"en-US"}, {0x040A, u"es-ES_tradnl"},
    {0x040B, u"fi-FI"}, {0x040C, u"fr-FR"}, {0x040D, u"he-IL"}, {0x040E, u"hu-HU"},
    {0x040F, u"is-IS"}, {0x0410, u"it-IT"}, {0x0411, u"ja-JP"}, {0x0412, u"ko-KR"},
    {0x0413, u"nl-NL"}, {0x0414, u"nb-NO"}, {0x0415, u"pl-PL"}, {0x0416, u"pt-BR"},
    {0x0417, u"rm-CH"}, {0x0418, u"ro-RO"}, {0x0419, u"ru-RU"}, {0x041A, u"hr-HR"},
    {0x041B, u"sk-SK"}, {0x041C, u"sq-AL"}, {0x041D, u"sv-SE"}, {0x041E, u"th-TH"},
    {0x041F, u"tr-TR"}, {0x0420, u"ur-PK"}, {0x0421, u"id-ID"}, {0x0422, u"uk-UA"},
    {0x0423, u"be-BY"}, {0x0424, u"sl-SI"}, {0x0425, u"et-EE"}, {0x0426, u"lv-LV"},
    {0x0427, u"lt-LT"}, {0x0428, u"tg-Cyrl-TJ"}, {0x0429, u"fa-IR"}, {0x042A, u"vi-VN"},
    {0x042B, u"hy-AM"}, {0x042C, u"az-Latn-AZ"}, {0x042D, u"eu-ES"}, {0x042E, u"hsb-DE"},
    {0x042F, u"mk-MK"}, {0x0430, u"st-ZA"}, {0x0431, u"ts-ZA"}, {0x0432, u"tn-ZA"},
    {0x0433, u"ve-ZA"}, {0x0434, u"xh-ZA"}, {0x0435, u"zu-ZA"}, {0x0436, u"af-ZA"},
    {0x0437, u"ka-GE"}, {0x0438, u"fo-FO"}, {0x0439, u"hi-IN"}, {0x043A, u"mt-MT"},
    {0x043B, u"se-NO"}, {0x043D, u"yi-001"}, {0x043E, u"ms-MY"}, {0x043F, u"kk-KZ"},
    {0x0440, u"ky-KG"}, {0x0441, u"sw-KE"}, {0x0442, u"tk-TM"}, {0x0443, u"uz-Latn-UZ"},
    {0x0444, u"tt-RU"}, {0x0445, u"bn-IN"}, {0x0446, u"pa-IN"}, {0x0447, u"gu-IN"},
    {0x0448, u"or-IN"}, {0x0449, u"ta-IN"}, {0x044A, u"te-IN"}, {0x044B, u"kn-IN"},
    {0x044C, u"ml-IN"}, {0x044D, u"as-IN"}, {0x044E, u"mr-IN"}, {0x044F, u"sa-IN"},
    {0x0450, u"mn-MN"}, {0x0451, u"bo-CN"}, {0x0452, u"cy-GB"}, {0x0453, u"km-KH"},
    {0x0454, u"lo-LA"}, {0x0455, u"my-MM"}, {0x0456, u"gl-ES"}, {0x0457, u"kok-IN"},
    {0x0458, u"mni-IN"}, {0x0459, u"sd-Deva-IN"}, {0x045A, u"syr-SY"}, {0x045B, u"si-LK"},
    {0x045C, u"chr-Cher-US"}, {0x045D, u"iu-Cans-CA"}, {0x045E, u"am-ET"}, {0x045F, u"tzm-Arab-MA"},
    {0x0460, u"ks-Arab"}, {0x0461, u"ne-NP"}, {0x0462, u"fy-NL"}, {0x0463, u"ps-AF"},
    {0x0464, u"fil-PH"}, {0x0465, u"dv-MV"}, {0x0466, u"bin-NG"}, {0x0467, u"ff-NG"},
    {0x0468, u"ha-Latn-NG"}, {0x0469, u"ibb-NG"}, {0x046A, u"yo-NG"}, {0x046B, u"quz-BO"},
    {0x046C, u"nso-ZA"}, {0x046D, u"ba-RU"}, {0x046E, u"lb-LU"}, {0x046F, u"kl-GL"},
    {0x0470, u"ig-NG"}, {0x0471, u"kr-Latn-NG"}, {0x0472, u"om-ET"}, {0x0473, u"ti-ET"},
    {0x0474, u"gn-PY"}, {0x0475, u"haw-US"}, {0x0476, u"la-VA"}, {0x0477, u"so-SO"},
    {0x0478, u"ii-CN"}, {0x0479, u"pap-029"}, {0x047A, u"arn-CL"}, {0x047C, u"moh-CA"},
    {0x047E, u"br-FR"}, {0x0480, u"ug-CN"}, {0x0481, u"mi-NZ"}, {0x0482, u"oc-FR"},
    {0x0483, u"co-FR"}, {0x0484, u"gsw-FR"}, {0x0485, u"sah-RU"}, {0x0486, u"quc-Latn-GT"},
    {0x0487, u"rw-RW"}, {0x0488, u"wo-SN"}, {0x048C, u"prs-AF"}, {0x0491, u"gd-GB"},
    {0x0492, u"ku-Arab-IQ"}, {0x0801, u"ar-IQ"}, {0x0803, u"ca-ES-valencia"}, {0x0804, u"zh-CN"},
    {0x0807, u"de-CH"}, {0x0809, u"en-GB"}, {0x080A, u"es-MX"}, {0x080C, u"fr-BE"},
    {0x0810, u"it-CH"}, {0x0813, u"nl-BE"}, {0x0814, u"nn-NO"}, {0x0816, u"pt-PT"},
    {0x0818, u"ro-MD"}, {0x0819, u"ru-MD"}, {0x081A, u"sr-Latn-CS"}, {0x081D, u"sv-FI"},
    {0x0820, u"ur-IN"}, {0x082C, u"az-Cyrl-AZ"}, {0x082E, u"dsb-DE"}, {0x0832, u"tn-BW"},
    {0x083B, u"se-SE"}, {0x083C, u"ga-IE"}, {0x083E, u"ms-BN"}, {0x0843, u"uz-Cyrl-UZ"},
    {0x0845, u"bn-BD"}, {0x0846, u"pa-Arab-PK"}, {0x0849, u"ta-LK"}, {0x0850, u"mn-Mong-CN"},
    {0x0859, u"sd-Arab-PK"}, {0x085D, u"iu-Latn-CA"}, {0x085F, u"tzm-Latn-DZ"},
    {0x0860, u"ks-Deva-IN"}, {0x0861, u"ne-IN"}, {0x0867, u"ff-Latn-SN"}, {0x086B, u"quz-EC"},
    {0x0873, u"ti-ER"}, {0x0C01, u"ar-EG"}, {0x0C04, u"zh-HK"}, {0x0C07, u"de-AT"},
    {0x0C09, u"en-AU"}, {0x0C0A, u"es-ES"}, {0x0C0C, u"fr-CA"}, {0x0C1A, u"sr-Cyrl-CS"},
    {0x0C3B, u"se-FI"}, {0x0C50, u"mn-Mong-MN"}, {0x0C51, u"dz-BT"}, {0x0C6B, u"quz-PE"},
    {0x1001, u"ar-LY"}, {0x1004, u"zh-SG"}, {0x1007, u"de-LU"}, {0x1009, u"en-CA"},
    {0x100A, u"es-GT"}, {0x100C, u"fr-CH"}, {0x101A, u"hr-BA"}, {0x103B, u"smj-NO"},
    {0x105F, u"tzm-Tfng-MA"}, {0x1401, u"ar-DZ"}, {0x1404, u"zh-MO"}, {0x1407, u"de-LI"},
    {0x1409, u"en-NZ"}, {0x140A, u"es-CR"}, {0x140C, u"fr-LU"}, {0x141A, u"bs-Latn-BA"},
    {0x143B, u"smj-SE"}, {0x1801, u"ar-MA"}, {0x1809, u"en-IE"}, {0x180A, u"es-PA"},
    {0x180C, u"fr-MC"}, {0x181A, u"sr-Latn-BA"}, {0x183B, u"sma-NO"}, {0x1C01, u"ar-TN"},
    {0x1C09, u"en-ZA"}, {0x1C0A, u"es-DO"}, {0x1C0C, u"fr-029"}, {0x1C1A, u"sr-Cyrl-BA"},
    {0x1C3B, u"sma-SE"}, {0x2001, u"ar-OM"}, {0x2009, u"en-JM"}, {0x200A, u"es-VE"},
    {0x200C, u"fr-RE"}, {0x201A, u"bs-Cyrl-BA"}, {0x203B, u"sms-FI"}, {0x2401, u"ar-YE"},
    {0x2409, u"en-029"}, {0x240A, u"es-CO"}, {0x240C, u"fr-CD"}, {0x241A, u"sr-Latn-RS"},
    {0x243B, u"smn-FI"}, {0x2801, u"ar-SY"}, {0x2809, u"en-BZ"}, {0x280A, u"es-PE"},
    {0x280C, u"fr-SN"}, {0x281A, u"sr-Cyrl-RS"}, {0x2C01, u"ar-JO"}, {0x2C09, u"en-TT"},
    {0x2C0A, u"es-AR"}, {0x2C0C, u"fr-CM"}, {0x2C1A, u"sr-Latn-ME"}, {0x3001, u"ar-LB"},
    {0x3009, u"en-ZW"}, {0x300A, u"es-EC"}, {0x300C, u"fr-CI"}, {0x301A, u"sr-Cyrl-ME"},
    {0x3401, u"ar-KW"}, {0x3409, u"en-PH"}, {0x340A, u"es-CL"}, {0x340C, u"fr-ML"},
    {0x3801, u"ar-AE"}, {0x3809, u"en-ID"}, {0x380A, u"es-UY"}, {0x380C, u"fr-MA"},
    {0x3C01, u"ar-BH"}, {0x3C09, u"en-HK"}, {0x3C0A, u"es-PY"}, {0x3C0C, u"fr-HT"},
    {0x4001, u"ar-QA"}, {0x4009, u"en-IN"}, {0x400A, u"es-BO"}, {0x4409, u"en-MY"},
    {0x440A, u"es-SV"}, {0x4809, u"en-SG"}, {0x480A, u"es-HN"}, {0x4C09, u"en-AE"},
    {0x4C0A, u"es-NI"}, {0x5009, u"en-BH"}, {0x500A, u"es-PR"}, {0x5409, u"en-EG"},
    {0x540A, u"es-US"}, {0x5809, u"en-JO"}, {0x580A, u"es-419"}, {0x5C09, u"en-KW"},
    {0x5C0A, u"es-CU"}, {0x6009, u"en-TR"}, {0x6409, u"en-YE"}, {0x641A, u"bs-Cyrl"},
    {0x681A, u"bs-Latn"}, {0x6C1A, u"sr-Cyrl"}, {0x701A, u"sr-Latn"}, {0x703B, u"smn"},
    {0x742C, u"az-Cyrl"}, {0x743B, u"sms"}, {0x7804, u"zh"}, {0x7814, u"nn"}, {0x781A, u"bs"},
    {0x782C, u"az-Latn"}, {0x783B, u"sma"}, {0x7843, u"uz-Cyrl"}, {0x7850, u"mn-Cyrl"},
    {0x785D, u"iu-Cans"}, {0x785F, u"tzm-Tfng"}, {0x7C04, u"zh-Hant"}, {0x7C14, u"nb"},
    {0x7C1A, u"sr"}, {0x7C28, u"tg-Cyrl"}, {0x7C2E, u"dsb"}, {0x7C3B, u"smj"}, {0x7C43, u"uz-Latn"},
    {0x7C46, u"pa-Arab"}, {0x7C50, u"mn-Mong"}, {0x7C59, u"sd-Arab"}, {0x7C5C, u"chr-Cher"},
    {0x7C5D, u"iu-Latn"}, {0x7C5F, u"tzm-Latn"}, {0x7C67, u"ff-Latn"}, {0x7C68, u"ha-Latn"},
    {0x7C92, u"ku-Arab"},
};

// Folds ASCII capitals only, which covers the table's names: 'U' (0x55) becomes 'u' (0x75). Other
// characters pass unchanged, so a name containing a non-ASCII letter matches no row.
constexpr char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// The one ordering used both to sort the name list and to search it; the two must agree or the
// binary search misses rows. A name that is a prefix of another sorts first, so "sr" comes before
// "sr-Latn".
bool LessFolded(std::u16string_view a, std::u16string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char16_t x, char16_t y) { return Fold(x) < Fold(y); });
}

const LocaleRow* FindLcid(std::uint32_t lcid) {
  // Table identifiers are 16 bits wide. A value with higher bits set is refused rather than
  // masked, so 0x00010407 does not find the row of 0x0407.
  if (lcid > 0xFFFF) return nullptr;
  const auto* end = std::end(kLocales);
  // Finds the first row whose identifier is not below the key, which works only while the table
  // stays in ascending order. The equality test below then rejects gaps: 0x0058 lands on the row
  // of 0x0059 and gives null.
  const auto* it = std::lower_bound(std::begin(kLocales), end, lcid,
                                    [](const LocaleRow& row, std::uint32_t key) { return row.lcid < key; });
  return it != end && it->lcid == lcid ? it : nullptr;
}

// The rows in folded name order, made on first use.
const std::vector<const LocaleRow*>& ByName() {
  // Built once, even with concurrent first callers. The pointers stay valid because the table has
  // static storage. If an allocation throws, the static stays uninitialised and the next call
  // builds it again.
  static const std::vector<const LocaleRow*> rows = [] {
    std::vector<const LocaleRow*> v;
    for (const LocaleRow& row : kLocales) v.push_back(&row);
    // Identifier order is no help for names, and plain character order would differ from the
    // folded one: unfolded, "zh-HK" sorts before "zh-Hans" because 'K' is below 'a', while folded
    // it sorts after.
    std::sort(v.begin(), v.end(), [](const LocaleRow* a, const LocaleRow* b) { return LessFolded(a->name, b->name); });
    return v;
  }();
  return rows;
}

// The subtags of a name, separated by '-' or by the '_' of a sort-order suffix.
std::vector<std::u16string_view> Subtags(std::u16string_view name) {
  // The parts are views into the caller's characters, not copies, so they last only as long as the
  // text behind `name`; for table rows that is the whole run.
  std::vector<std::u16string_view> parts;
  std::size_t start = 0;
  // Runs one step past the last character so that the end closes the final part like a separator:
  // "es-ES_tradnl" gives "es", "ES" and "tradnl". An empty name still gives one empty part, so the
  // result always has a front element.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == u'-' || name[i] == u'_') {
      parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Recognises a region by shape alone: two capital letters, as in "US", or three digits, as in
// "029". The size tests keep out scripts such as "Latn" and suffixes such as "tradnl". Case
// matters here, unlike in name lookup, so table names must spell their regions in capitals.
bool IsRegion(std::u16string_view tag) {
  const auto all = [&](char16_t lo, char16_t hi) {
    return std::all_of(tag.begin(), tag.end(), [&](char16_t c) { return c >= lo && c <= hi; });
  };
  return (tag.size() == 2 && all(u'A', u'Z')) || (tag.size() == 3 && all(u'0', u'9'));
}

// The user default of a machine without a user locale setting; tests may change it.
constexpr std::uint32_t kUsEnglish = 0x0409;
// Shared by the whole process, not kept per thread.
std::uint32_t g_userDefaultLcid = kUsEnglish;

}  // namespace

// Gives the full table name, any sort-order suffix included: 0x040A yields "es-ES_tradnl". An
// unknown identifier returns false and leaves `out` empty, not holding its earlier text.
bool LcidToLocaleName(std::uint32_t lcid, std::u16string& out) {
  out.clear();
  const LocaleRow* row = FindLcid(lcid);
  if (!row) return false;
  out.assign(row->name);
  return true;
}

// Returns 0 when no row has the name; no row uses 0 as its identifier, so the result is
// unambiguous. "EN-us" finds 0x0409, but a bare language finds its own neutral row: "en" gives
// 0x0009.
std::uint32_t LocaleNameToLcid(std::u16string_view name) {
  const auto& rows = ByName();
  const auto it = std::lower_bound(rows.begin(), rows.end(), name,
                                   [](const LocaleRow* row, std::u16string_view key) { return LessFolded(row->name, key); });
  // The search stops at the first row not below the name, so the two are equal unless the name is
  // below that row. "en-XX" stops at "en-YE", is below it, and gives 0.
  if (it == rows.end() || LessFolded(name, (*it)->name)) return 0;
  return (*it)->lcid;
}

bool LocaleIsoLanguage(std::uint32_t lcid, std::u16string& out) {
  out.clear();
  const LocaleRow* row = FindLcid(lcid);
  if (!row) return false;
  // The language is the first part of the name and may have three letters: 0x7C04 ("zh-Hant")
  // gives "zh", 0x0464 ("fil-PH") gives "fil".
  out.assign(Subtags(row->name).front());
  return true;
}

bool LocaleIsoCountry(std::uint32_t lcid, std::u16string& out) {
  out.clear();
  const LocaleRow* row = FindLcid(lcid);
  if (!row) return false;
  const auto parts = Subtags(row->name);
  // Starts after the language and passes over parts that are not regions: for 0x042C
  // ("az-Latn-AZ") "Latn" is skipped and "AZ" taken. The first region wins, so "ca-ES-valencia"
  // gives "ES". Numeric regions count too: 0x580A gives "419".
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (IsRegion(parts[i])) {
      out.assign(parts[i]);
      return true;
    }
  }
  // Reached by known locales whose name has no region, such as 0x0009 ("en") or 0x0460
  // ("ks-Arab"). The caller sees the same false and empty string as for an unknown identifier.
  return false;
}

std::uint32_t GetUserDefaultLCID() noexcept { return g_userDefaultLcid; }

// Passing 0 restores US English, which lets a test undo its change. Other values are stored
// without a table lookup, so an identifier with no row is returned as given by GetUserDefaultLCID.
void SetUserDefaultLcidForTesting(std::uint32_t lcid) noexcept { g_userDefaultLcid = lcid != 0 ? lcid : kUsEnglish; }

}  // namespace ql::platform
