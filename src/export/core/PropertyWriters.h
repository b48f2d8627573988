// PropertyWriters.h - w:pPr and w:rPr children as differences from a base style, and the
// small value writers the whole export shares: colours, shading, underline and languages.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "export/core/CWpxExporter.h"

namespace ql {

// The expanded paragraph format the writers compare with when there is no style.
std::array<std::uint8_t, 109> DefaultParagraphFormat();

// The current paragraph format's properties under pPr, compared with base (the current
// paragraph style when null; nothing compared when that is null too). False for a null pPr.
bool WriteParagraphProperties(CWpxExporter& exporter, CWpxDomNode* pPr, const ExportStyleRecord* base);
// Run properties of the expanded character format under rPr. With own (a style being
// written) the other values come from that style, else from the exporter's current run;
// a null base is the current paragraph style with the current character style over it.
bool WriteRunProperties(CWpxExporter& exporter, CWpxDomNode* rPr, std::span<const std::uint8_t, 130> format,
                        const ExportStyleRecord* own, const ExportStyleRecord* base);

// The face name of an expanded character format: its UTF-16 name, else its 8-bit one.
std::u16string CharFormatFace(std::span<const std::uint8_t> format);

void WriteShading(CWpxDomNode* parent, std::uint32_t color);
void FormatHexColor(std::uint32_t color, std::u16string* out, bool withHash);
bool LanguageTag(CWpxExporter& exporter, std::uint16_t lcid, std::u16string* out);
// "single", "double", "wave" or "none"; words receives "words" for bit 2, else empty.
const char16_t* UnderlineValue(std::uint8_t underline, std::u16string* words);

}  // namespace ql
