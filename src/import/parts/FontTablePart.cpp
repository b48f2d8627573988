// FontTablePart.cpp - w:fonts into font records, the special fonts' charsets and names, the
// lookups by face and the probe through the platform's font service.
#include "import/parts/FontTablePart.h"

#include <algorithm>

#include "frame/CodePages.h"
#include "frame/NumberParsing.h"
#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"
#include "import/parts/PartReading.h"
#include "platform/Fonts.h"

namespace ql {
namespace {

using namespace std::string_view_literals;

// Turns the font table into normalised, probed records in the importer's font list and answers the
// lookups that add missing fonts. While w:font is open, its child elements fill m_currentFont; its
// end sends that record through AddFontRecord, which normalises, probes and appends it, in that
// order. Normalising comes first because it can change the face, alternate name and charset that
// the probe and the list's index use. Results differ in base: AddFontRecord and AddFont return
// 1-based numbers, FindOrAddFont and AddCurrentFont 0-based indices.
constexpr std::size_t kFontTableSlot = 7;
constexpr std::uint8_t kSymbolCharset = 2, kShiftJis = 128;

// How much of the face a row must cover: the whole of it, its start, or "Wingdings" with an
// optional number.
enum class Match { kExact, kPrefix, kWingdings };
enum class Action { kSymbol, kSymbolFixed, kCourier, kCourierNew, kCyrillic, kJapanese, kTimes, kWingdings, kRename };

// One row of the table by which NormaliseFontRecord corrects a known face. The last field is used
// by kJapanese as the alternate name and by kRename as the new face.
struct SpecialFont {
  std::u16string_view name;
  Match match;
  Action action;
  std::u16string_view other;  // the alternate name, or the new face
};

// Sorted by name; the first row that matches applies.
constexpr SpecialFont kSpecialFonts[] = {
    {u"Bookshelf Symbol "sv, Match::kPrefix, Action::kSymbol, {}},
    {u"Courier"sv, Match::kExact, Action::kCourier, {}},
    {u"Courier New"sv, Match::kExact, Action::kCourierNew, {}},
    {u"ER Kurier 1251"sv, Match::kExact, Action::kCyrillic, {}},
    {u"Marlett"sv, Match::kExact, Action::kSymbol, {}},
    {u"Monotype Sorts"sv, Match::kExact, Action::kSymbol, {}},
    {u"MS Gothic"sv, Match::kExact, Action::kJapanese, u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF"sv},
    {u"MS LineDraw"sv, Match::kExact, Action::kSymbolFixed, {}},
    {u"MS Mincho"sv, Match::kExact, Action::kJapanese, u"\uFF2D\uFF33 \u660E\u671D"sv},
    {u"MT Extra"sv, Match::kExact, Action::kSymbol, {}},
    {u"QmFntB"sv, Match::kPrefix, Action::kSymbol, {}},
    {u"QmFntN"sv, Match::kPrefix, Action::kSymbol, {}},
    {u"Russian Baltica"sv, Match::kExact, Action::kCyrillic, {}},
    {u"StarBats"sv, Match::kExact, Action::kSymbol, {}},
    {u"StarMath"sv, Match::kExact, Action::kSymbol, {}},
    {u"Symbol"sv, Match::kExact, Action::kSymbol, {}},
    {u"Times New Roman"sv, Match::kExact, Action::kTimes, {}},
    {u"Webdings"sv, Match::kExact, Action::kSymbol, {}},
    {u"Wingdings"sv, Match::kWingdings, Action::kWingdings, {}},
    {u"Wingdings-Regular"sv, Match::kExact, Action::kRename, u"Wingdings"sv},
    {u"Zapf Dingbats"sv, Match::kExact, Action::kRename, u"ZapfDingbats"sv},
    {u"ZapfDingbats"sv, Match::kExact, Action::kSymbol, {}},
    {u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF"sv, Match::kExact, Action::kJapanese, u"MS Gothic"sv},
    {u"\uFF2D\uFF33 \u660E\u671D"sv, Match::kExact, Action::kJapanese, u"MS Mincho"sv},
};

char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool StartsWithFolded(std::u16string_view text, std::u16string_view prefix) {
  // The length is checked first because std::equal reads as many units of the text as the prefix
  // has.
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char16_t a, char16_t b) { return Fold(a) == Fold(b); });
}

bool Matches(const SpecialFont& row, std::u16string_view face) {
  if (!StartsWithFolded(face, row.name)) return false;
  const std::u16string_view rest = face.substr(row.name.size());
  switch (row.match) {
    case Match::kExact: return rest.empty();
    case Match::kPrefix: return true;
    case Match::kWingdings: {
      // Accepts "Wingdings", "Wingdings2" and "Wingdings 3". "Wingdings-Regular" fails here and so
      // reaches its own row further down.
      const auto digit = [](char16_t c) { return c >= u'1' && c <= u'9'; };
      return rest.empty() || digit(rest[0]) || (rest.size() >= 2 && rest[0] == u' ' && digit(rest[1]));
    }
  }
  return false;
}

// Charsets the host knows; 78 is the old Japanese one.
std::uint8_t AcceptedCharset(std::uint8_t c) {
  static constexpr std::uint8_t kAccepted[] = {0,   1,   2,   77,  128, 129, 130, 134, 136,
                                               161, 162, 163, 177, 178, 186, 204, 222, 238};
  if (std::find(std::begin(kAccepted), std::end(kAccepted), c) != std::end(kAccepted)) return c;
  // Any other charset becomes 0, so 255 ends as 0 and 78 as 128.
  return c == 78 ? kShiftJis : 0;
}

// ---- the w:fonts handlers ----

bool IsWElement(CWpxImporter& importer, std::int32_t local) { return IsW(importer, local); }

bool InTransitional(std::int32_t ns) { return ns == kNs_w; }

void ReadCharset(CWpxImporter& importer, FontRecord& font) {
  const bool transitional = InTransitional(WalkState(importer).Top().namespaceIndex);
  AttributeCursor& cursor = Cursor(importer);
  while (NextAttribute(cursor)) {
    const std::u16string& v = cursor.Value();
    if (cursor.currentLocalIndex == kAttr_characterSet && IsWNamespace(cursor.currentNamespaceIndex)) {
      std::uint32_t charset = 0;
      // A result of 0 does not overwrite the charset, and the walk goes on, so a w:val that
      // follows can still replace it.
      if (CharsetToCodePage(v, &charset) && charset > 0) font.SetCharset(static_cast<std::uint8_t>(charset));
    } else if (cursor.currentLocalIndex == kAttr_val && transitional && InTransitional(cursor.currentNamespaceIndex)) {
      std::uint32_t hex = 0;
      // Hexadecimal is tried first: "80" means 128, not 80. Success ends the walk, so such a value
      // prevails over characterSet in either order. Decimal is only the fallback.
      if (ParseHexDigits(v, &hex, 2)) {
        font.SetCharset(static_cast<std::uint8_t>(hex));
        return;
      }
      font.SetCharset(static_cast<std::uint8_t>(ParseDecimalW(v.c_str(), false)));
    }
  }
}

void ReadFamily(CWpxImporter& importer, FontRecord& font) {
  if (!FindWVal(importer)) return;
  static constexpr std::pair<std::u16string_view, std::uint8_t> kFamilies[] = {
      {u"decorative"sv, 0x50}, {u"modern"sv, 0x30}, {u"roman"sv, 0x10}, {u"script"sv, 0x40}, {u"swiss"sv, 0x20}};
  const std::u16string& v = Cursor(importer).Value();
  for (const auto& [name, bits] : kFamilies)
    if (v == name) font.SetPitchFamily(static_cast<std::uint8_t>((font.PitchFamily() & 0x0B) | bits));
}

void ReadPitch(CWpxImporter& importer, FontRecord& font) {
  if (!FindWVal(importer)) return;
  const std::u16string& v = Cursor(importer).Value();
  // Keeps the family and rewrites the pitch, the counterpart of ReadFamily, so the two elements
  // may come in either order. "default" leaves the pitch zero, which lets NormaliseFontRecord
  // supply one for a symbol font.
  const std::uint8_t family = font.PitchFamily() & 0x70;
  if (v == u"default"sv) font.SetPitchFamily(family);
  else if (v == u"fixed"sv) font.SetPitchFamily(family | 1);
  else if (v == u"variable"sv) font.SetPitchFamily(family | 2);
}

void ReadSignature(CWpxImporter& importer, FontRecord& font) {
  AttributeCursor& cursor = Cursor(importer);
  while (NextAttribute(cursor)) {
    std::uint32_t* word = nullptr;
    switch (cursor.currentLocalIndex) {
      case kAttr_usb0: word = &font.signature.usb[0]; break;
      case kAttr_usb1: word = &font.signature.usb[1]; break;
      case kAttr_usb2: word = &font.signature.usb[2]; break;
      case kAttr_usb3: word = &font.signature.usb[3]; break;
      case kAttr_csb0: word = &font.signature.csb[0]; break;
      case kAttr_csb1: word = &font.signature.csb[1]; break;
      default: break;
    }
    std::uint32_t value = 0;
    // A value that does not parse leaves its word as it was. hasSignature is not set here; that is
    // left to the probe, which also replaces these words when it gets a signature.
    if (word && ParseHexDigits(cursor.Value(), &value, 8)) *word = value;
  }
}

void FontPropertiesHandler(CWpxImporter& importer) {
  FontRecord& font = importer.m_currentFont;
  if (IsWElement(importer, kEl_charset)) {
    MarkHandled(importer);
    ReadCharset(importer, font);
  } else if (IsWElement(importer, kEl_family)) {
    MarkHandled(importer);
    ReadFamily(importer, font);
  } else if (IsWElement(importer, kEl_pitch)) {
    MarkHandled(importer);
    ReadPitch(importer, font);
  } else if (IsWElement(importer, kEl_sig)) {
    MarkHandled(importer);
    ReadSignature(importer, font);
  }
}

void EndFont(CWpxImporter& importer) {
  RestoreHandler(importer);
  // Normalises m_currentFont in place and lists a copy of it.
  AddFontRecord(importer, importer.m_currentFont);
}

void FontHandler(CWpxImporter& importer) {
  if (!IsWElement(importer, kEl_font)) return;
  // Each font starts from a fresh record, so properties of the one before do not carry over.
  importer.m_currentFont = FreshFontRecord(importer);
  AttributeCursor& cursor = Cursor(importer);
  while (NextAttribute(cursor)) {
    if (cursor.currentLocalIndex == kAttr_name && IsWNamespace(cursor.currentNamespaceIndex))
      SetCurrentFontFace(importer.m_currentFont, cursor.Value());
  }
  // A font without a name is passed over with all its properties.
  if (importer.m_currentFont.face.empty()) return;
  PushHandler(importer, FontPropertiesHandler, EndFont);
}

void FontTableRootHandler(CWpxImporter& importer) {
  // Only a w:fonts that is the root of the part is accepted.
  if (!IsWElement(importer, kEl_fonts) || WalkState(importer).depth != 1) return;
  PushHandler(importer, FontHandler, RestoreHandler);
}

}  // namespace

FontRecord FreshFontRecord(const CWpxImporter& importer) {
  FontRecord record;
  // The probe needs the host's device context, and the record carries it because ProbeFontWithGdi
  // gets no importer.
  record.hostDc = importer.m_hostDc;
  return record;
}

void SetCurrentFontFace(FontRecord& current, std::u16string_view face) {
  current.SetFace(face);
  // The alternate name belonged to the former face.
  current.altFace.clear();
}

void NormaliseFontRecord(FontRecord& record) {
  // Only the Japanese rows below set an alternate name again, so one set by a caller does not
  // survive.
  record.altFace.clear();
  const std::uint8_t charset = AcceptedCharset(record.Charset());
  // Applies even to a record without a face, which otherwise leaves here with its charset
  // unchanged.
  if (record.Weight() > 900) record.SetWeight(0);
  if (record.face.empty()) return;
  const SpecialFont* row = nullptr;
  for (const SpecialFont& r : kSpecialFonts) {
    if (Matches(r, record.face)) {
      row = &r;
      break;
    }
  }
  if (!row) {
    record.SetCharset(charset);
    return;
  }
  // Adds the pitch only when none is set, and turns charsets 0 and 1 into 2. Charset 204 stays
  // 204, while an unknown 255 has already become 0 and so ends as 2.
  const auto symbol = [&](std::uint8_t pitch) {
    if ((record.PitchFamily() & 0x0B) == 0) record.SetPitchFamily(static_cast<std::uint8_t>(record.PitchFamily() | pitch));
    record.SetCharset(charset <= 1 ? kSymbolCharset : charset);
  };
  switch (row->action) {
    case Action::kSymbol: symbol(2); break;
    case Action::kSymbolFixed: symbol(1); break;
    case Action::kCourier:
      record.SetPitchFamily(0x30);
      record.SetCharset(charset);
      break;
    case Action::kCourierNew: record.SetCharset(charset == kShiftJis ? 0 : charset); break;
    case Action::kCyrillic: record.SetCharset(charset == 0 ? 204 : charset); break;
    case Action::kJapanese:
      // Japanese whatever the file said. The alternate name lets the font be found under both its
      // Latin and its Japanese name.
      record.SetCharset(kShiftJis);
      record.altFace.assign(row->other);
      break;
    case Action::kTimes:
      record.SetPitchFamily(0x12);
      record.SetCharset(charset);
      break;
    case Action::kWingdings: {
      std::u16string face = record.face;
      // Restores the table's spelling and keeps the number: "WINGDINGS 2" becomes "Wingdings 2".
      face.replace(0, row->name.size(), row->name);
      record.SetFace(face);
      symbol(2);
      break;
    }
    case Action::kRename:
      // The new face gets the same symbol treatment as a font listed under it from the start.
      record.SetFace(row->other);
      symbol(2);
      break;
  }
}

void ProbeFontWithGdi(FontRecord& record) {
  if (record.probed) return;
  // Set before the early returns, so a record whose probe fails is not tried again.
  record.probed = true;
  // No device context from the host: no probe, so the import does not depend on the fonts
  // of the machine it runs on unless the host asks for that.
  if (record.face.empty() || record.hostDc == 0) return;
  // The request repeats the host entry field by field. The bare offsets 2, 4, 6, 14 and 15 are
  // fields that FontRecord has no constant for.
  platform::FontRequest request;
  request.height = record.Height();
  request.width = static_cast<std::int16_t>(le::U16(record.head, 2));
  request.escapement = static_cast<std::int16_t>(le::U16(record.head, 4));
  request.orientation = static_cast<std::int16_t>(le::U16(record.head, 6));
  request.weight = static_cast<std::int16_t>(record.Weight());
  request.italic = record.head[FontRecord::kItalic];
  request.underline = record.head[FontRecord::kUnderline];
  request.strikeOut = record.head[FontRecord::kStrikeOut];
  request.charset = record.Charset();
  request.outPrecision = record.head[14];
  request.clipPrecision = record.head[15];
  request.quality = record.head[FontRecord::kQuality];
  request.pitchAndFamily = record.PitchFamily();
  request.face = record.face;
  const std::unique_ptr<platform::OpenFont> font = platform::Fonts().Open(record.hostDc, request);
  if (!font) return;
  std::u16string chosen;
  // Another face means the font is not installed and the system substituted one.
  if (!font->Face(chosen) || !FontFaceMatches(record, chosen)) return;
  static constexpr char16_t kBallotBoxes[] = {u'\u2610', u'\u2612'};
  // Recorded before the charset query, so the glyph result holds even when that query fails.
  if (font->HasGlyphs(kBallotBoxes)) record.ballotBox = true;
  std::uint8_t charset = 0;
  platform::FontSignature signature;
  if (!font->CharsetInfo(charset, signature)) return;
  record.signature = signature;
  const bool unicode = std::any_of(signature.usb.begin(), signature.usb.end(), [](std::uint32_t w) { return w != 0; });
  const bool codePages = signature.csb[0] != 0 || signature.csb[1] != 0;
  // Both kinds of bits are required. With only one of them the signature is still stored, but not
  // marked as present.
  record.hasSignature = unicode && codePages;
}

std::uint32_t AddFontRecord(CWpxImporter& importer, FontRecord& record) {
  NormaliseFontRecord(record);
  ProbeFontWithGdi(record);
  importer.m_fontFaces.Append(record);
  // The size after the append is the new record's 1-based number. No search for a duplicate is
  // made; callers that want one do it first.
  return static_cast<std::uint32_t>(importer.m_fontFaces.size());
}

std::uint32_t AddFont(CWpxImporter& importer, std::u16string_view face) {
  FontRecord font = FreshFontRecord(importer);
  font.SetFace(face);
  // Normalised before the search, so that it uses the corrected face, alternate name and charset:
  // "MS Gothic" is looked up with charset 128 and its Japanese name too.
  NormaliseFontRecord(font);
  const std::uint32_t found = importer.m_fontFaces.FindForCharset(font.face, font.altFace, font.Charset());
  if (found != FontList::kNone) return found + 1;
  return AddFontRecord(importer, font);
}

std::uint32_t FindOrAddFont(CWpxImporter& importer, std::u16string_view face) {
  // Listed faces hold at most 31 units but comparison covers 32, so an uncut longer name would
  // never match its own record and would be added again on every call.
  face = face.substr(0, FontRecord::kFaceUnits);
  const std::uint32_t found = importer.m_fontFaces.FindByName(face);
  if (found != FontList::kNone) return found;
  FontRecord font = FreshFontRecord(importer);
  font.SetFace(face);
  return AddFontRecord(importer, font) - 1;
}

std::uint32_t AddCurrentFont(CWpxImporter& importer) {
  FontRecord& current = importer.m_currentFont;
  const std::uint32_t found = importer.m_fontFaces.FindByName(current.face, current.Charset());
  if (found != FontList::kNone) {
    FontRecord& listed = importer.m_fontFaces[found];
    // Fills a gap in the listed record from the current font. This may change after listing
    // because the index does not depend on pitch and family.
    if (listed.PitchFamily() == 0) listed.SetPitchFamily(current.PitchFamily());
    return found;
  }
  return AddFontRecord(importer, current) - 1;
}

// The part is read first so that the default font and the check-box font reuse records it listed;
// either is added when no record fits.
void ImportFontTablePart(CWpxImporter& importer) {
  ReadKnownPart(importer, kFontTableSlot, kPartFontTable, FontTableRootHandler);
  importer.m_currentFont = FreshFontRecord(importer);
  SetCurrentFontFace(importer.m_currentFont, u"Times New Roman");
  importer.m_currentFont.SetPitchFamily(0x12);
  importer.m_defaultFont = AddCurrentFont(importer);
  importer.m_defaultCharacterFormat.fonts.fill(importer.m_defaultFont);
  const std::uint32_t gothic = AddFont(importer, u"MS Gothic");
  // AddFont returned a 1-based number. The reference is taken after the last append, since a
  // further one could move the records.
  const FontRecord& record = importer.m_fontFaces[gothic - 1];
  // The check-box font stays 1-based, with 0 for none. Without a device context the probe does not
  // set ballotBox, and both fields become 0.
  importer.m_checkBoxFont = record.ballotBox ? gothic : 0;
  importer.m_checkBoxCharset = record.ballotBox ? record.Charset() : 0;
}

}  // namespace ql
