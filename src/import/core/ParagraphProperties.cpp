// ParagraphProperties.cpp - w:pPr children into the current paragraph format.
#include "import/core/ParagraphProperties.h"


#include "frame/NumberParsing.h"
#include "hostdoc/CStory.h"
#include "import/core/AttributeReaders.h"
#include "import/core/CWpxImporter.h"
#include "import/core/HostParagraphFormat.h"
#include "import/core/PropertyTokens.h"
#include "import/core/RevisionMarks.h"
#include "import/core/RunProperties.h"
#include "import/core/TabStops.h"
#include "import/core/TextFlow.h"
#include "import/core/WalkHelpers.h"
#include "ooxml/MeasureValues.h"

namespace ql {
namespace {

// Merges what a paragraph gets from its style, its list level and the direct children of w:pPr
// into m_paragraphFormat, so that the later source overrides the earlier.
// ParagraphPropertiesHandler takes one child element per call and has the paragraph style applied
// before it reads a direct property; w:numPr, w:pBdr and w:rPr push their own handler and finish
// in an end function. The bits in m_paragraphState stop the style, numbering and final steps from
// running twice, whichever caller gets there first. ApplyParagraphPropertiesOnce closes the
// sequence with the base run format and the host record.
bool IsOffWord(const std::u16string& v) { return v == u"0" || v == u"false" || v == u"off"; }

void SetBit(std::uint32_t& flags, std::uint32_t bit, bool on) { flags = on ? flags | bit : flags & ~bit; }

// The "val" in the element's own namespace, when there is one.
bool FindOwnVal(CWpxImporter& importer) {
  const std::int32_t ns = WalkState(importer).Top().namespaceIndex;
  while (FindAttribute(importer, kAttr_val))
    if (Cursor(importer).currentNamespaceIndex == ns) return true;
  return false;
}

void ReadSpacing(CWpxImporter& importer, ParagraphFormat& pf) {
  while (NextAttribute(importer)) {
    if (!IsWNamespace(Cursor(importer).currentNamespaceIndex)) continue;
    const std::u16string& v = Cursor(importer).Value();
    std::int32_t n = 0;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_before: ParseTwipsMeasure(v, pf.before); break;
      case kAttr_after: ParseTwipsMeasure(v, pf.after); break;
      case kAttr_beforeLines: if (ParseInt32(v, &n)) pf.beforeLines = n; break;
      case kAttr_afterLines: if (ParseInt32(v, &n)) pf.afterLines = n; break;
      case kAttr_line: ParseSignedTwipsMeasure(v, pf.line); break;
      case kAttr_lineRule: {
        // An unlisted rule is stored as 1 and so replaces an inherited rule, whereas ReadListValue
        // would have kept the inherited one.
        const std::uint32_t i = FindValueIndex(ValueList::kLineRule, v);
        pf.lineRule = i == 0xFFFFFFFFu ? 1 : i;
        break;
      }
      case kAttr_beforeAutospacing: SetBit(pf.flags, para::kBeforeAutospacing, !IsOffWord(v)); break;
      case kAttr_afterAutospacing: SetBit(pf.flags, para::kAfterAutospacing, !IsOffWord(v)); break;
      default: break;
    }
  }
}

// Twips and character indents are separate pairs, and in both a readable hanging value beats the
// first-line one whatever the attribute order. With firstLine 200 then hanging 300, the second
// sets hanging to 300 and clears firstLine; in the reverse order the flag makes firstLine 200 be
// skipped.
void ReadIndent(CWpxImporter& importer, ParagraphFormat& pf) {
  bool hanging = false, hangingChars = false;
  while (NextAttribute(importer)) {
    const std::int32_t ns = Cursor(importer).currentNamespaceIndex;
    if (!IsWNamespace(ns)) continue;
    const bool strict = ns == kNs_wStrict;
    const std::u16string& v = Cursor(importer).Value();
    std::int32_t n = 0;
    std::uint32_t u = 0;
    switch (Cursor(importer).currentLocalIndex) {
      // In the strict namespace left and right are dropped; elsewhere they fall through and write
      // the same fields as start and end.
      case kAttr_left: if (strict) break; [[fallthrough]];
      case kAttr_start: ParseSignedTwipsMeasure(v, pf.startIndent); break;
      case kAttr_right: if (strict) break; [[fallthrough]];
      case kAttr_end: ParseSignedTwipsMeasure(v, pf.endIndent); break;
      case kAttr_leftChars: if (strict) break; [[fallthrough]];
      case kAttr_startChars: if (ParseInt32(v, &n)) pf.startChars = n; break;
      case kAttr_rightChars: if (strict) break; [[fallthrough]];
      case kAttr_endChars: if (ParseInt32(v, &n)) pf.endChars = n; break;
      case kAttr_hanging:
        // Parsed into a local first: unreadable text changes neither field and leaves the flag
        // down, so a firstLine on the same element still counts.
        if (ParseTwipsMeasure(v, u)) {
          pf.hanging = u;
          pf.firstLine = 0;
          hanging = true;
        }
        break;
      case kAttr_firstLine:
        if (!hanging && ParseTwipsMeasure(v, u)) {
          pf.firstLine = u;
          pf.hanging = 0;
        }
        break;
      case kAttr_hangingChars:
        if (ParseInt32(v, &n)) {
          pf.hangingChars = n;
          pf.firstLineChars = 0;
          hangingChars = true;
        }
        break;
      case kAttr_firstLineChars:
        if (!hangingChars && ParseInt32(v, &n)) {
          pf.firstLineChars = n;
          pf.hangingChars = 0;
        }
        break;
      default: break;
    }
  }
}

void ReadListValue(CWpxImporter& importer, ValueList list, std::uint32_t& out) {
  if (!FindOwnVal(importer)) return;
  const std::uint32_t i = FindValueIndex(list, Cursor(importer).Value());
  if (i != 0xFFFFFFFFu) out = i;
}

void EndParagraphBorders(CWpxImporter& importer) {
  importer.m_paragraphFormat.borders.Assign(importer.m_borderScratch);
  RestoreHandler(importer);
}

// The end of w:numPr is the first point where both w:ilvl and w:numId are known. Applying the list
// level here puts it beneath the spacing and indents that follow in w:pPr.
void EndNumbering(CWpxImporter& importer) {
  ApplyNumberingOnce(importer);
  RestoreHandler(importer);
}

void NumberingChildHandler(CWpxImporter& importer) {
  std::uint32_t* slot = IsW(importer, kEl_ilvl) ? &importer.m_paragraphFormat.ilvl
                        : IsW(importer, kEl_numId) ? &importer.m_paragraphFormat.numId
                                                   : nullptr;
  if (!slot) return;
  MarkHandled(importer);
  // When no number is read the slot keeps its inherited value; a numId of 0 makes
  // ApplyNumberingOnce stop, which takes the paragraph out of its style's list.
  if (ReadValInt(importer, 0)) *slot = static_cast<std::uint32_t>(Cursor(importer).valueSlot);
}

// Style numbers count from 1: number 1 is m_styles[0]. Zero and numbers past the end give null,
// which the callers test for.
const StyleRecord* StyleAt(const CWpxImporter& importer, std::uint32_t index) {
  return index >= 1 && index <= importer.m_styles.size() ? &importer.m_styles[index - 1] : nullptr;
}

// Inside a table a paragraph style's properties are replayed on top of the table's formats.
void ReplayStyle(CWpxImporter& importer, const StyleRecord& style) {
  ApplyParagraphProperties(importer.m_paragraphFormat, style.paragraphTokens);
  ApplyRunProperties(importer.m_characterFormat, style.runTokens, true);
}

// The paragraph mark's run properties; its revisions are held for the paragraph end.
void MarkPropertiesHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_ins) || IsW(importer, kEl_moveTo) || IsW(importer, kEl_del) || IsW(importer, kEl_moveFrom))
    ReadMarkRevision(importer);
  else
    RunPropertiesHandler(importer);
}

// The paragraph mark's own run properties go to the mark format; the runs keep the base.
void EndMarkProperties(CWpxImporter& importer) {
  // The copy comes first because the next line overwrites the character format.
  // m_paragraphBaseFormat was saved when w:rPr opened, so the reset undoes what the mark's
  // properties changed.
  importer.m_paragraphMarkFormat = importer.m_characterFormat;
  importer.m_characterFormat = importer.m_paragraphBaseFormat;
  importer.m_paragraphState |= pstate::kMarkFormat;
  RestoreHandler(importer);
}

}  // namespace

bool InTable(const CWpxImporter& importer) {
  return importer.m_story && importer.m_story->m_tables.current != nullptr;
}

// The bit goes up before the lookup, so a paragraph whose style number finds no record also counts
// as done. ReadParagraphStyle doesn't test the bit, which is how a w:pStyle can still replace a
// default applied earlier.
void ApplyParagraphStyleOnce(CWpxImporter& importer) {
  if (importer.m_paragraphState & pstate::kStyleApplied) return;
  importer.m_paragraphState |= pstate::kStyleApplied;
  const StyleRecord* style = StyleAt(importer, importer.m_paragraphFormat.style);
  if (!style) return;
  importer.m_paragraphBuiltinIndex = style->builtin;
  // Outside tables the style's formats were copied when the paragraph began or at w:pStyle.
  if (InTable(importer)) ReplayStyle(importer, *style);
}

void ApplyNumberingOnce(CWpxImporter& importer) {
  if (importer.m_paragraphState & pstate::kNumberingApplied) return;
  // Set even when numId is 0, so this must not be called before the paragraph's list is known: a
  // numId read later would be ignored.
  importer.m_paragraphState |= pstate::kNumberingApplied;
  if (importer.m_paragraphFormat.numId == 0) return;
  // The paragraph that only closes a section is not a list item.
  if (importer.m_storyKind == 0 && importer.m_currentImportSection + 1 < importer.m_importSections.size()) {
    // The last section is outside this test: with three sections, indexes 0 and 1 get here. The
    // paragraph is recognised by comparing its element pointer with the section's end element, and
    // one that has text of its own stays a list item.
    const ImportSection& section = importer.m_importSections[importer.m_currentImportSection];
    if (section.endElement != nullptr && section.endElement == importer.m_paragraphElement &&
        !(section.flags & ImportSection::kClosingParagraphHasText))
      return;
  }
  SelectFontForChar(importer, u'a');
  // The style goes in before the list level, so the level's values land on top of it. The kNumPr
  // bit then tells whether the paragraph had its own w:numPr.
  ApplyParagraphStyleOnce(importer);
  ApplyNumberingToParagraph(importer, (importer.m_paragraphState & pstate::kNumPr) != 0);
}

// Numbering comes first because it brings the style in itself for a list paragraph; the style call
// after it then does nothing, and serves paragraphs that left the numbering step early. The base
// run format and the host record come after both so that they include the results.
void ApplyParagraphPropertiesOnce(CWpxImporter& importer) {
  if (importer.m_paragraphState & pstate::kApplied) return;
  importer.m_paragraphState |= pstate::kApplied;
  ApplyNumberingOnce(importer);
  ApplyParagraphStyleOnce(importer);
  SelectFontForChar(importer, u'a');
  importer.m_paragraphBaseFormat = importer.m_characterFormat;
  BuildHostParagraphFormat(importer);
}

void ReadParagraphStyle(CWpxImporter& importer) {
  MarkHandled(importer);
  if (!FindAttribute(importer, kAttr_val) || (importer.m_stateFlags & kStylesUnavailable)) {
    ApplyParagraphStyleOnce(importer);
    return;
  }
  const std::uint32_t n = FindStyleByName(importer, Cursor(importer).Value());
  const StyleRecord* style = StyleAt(importer, n);
  if (!style) {
    ApplyParagraphStyleOnce(importer);
    return;
  }
  // Raised here so that the next sibling's ApplyParagraphStyleOnce doesn't replay the style over
  // properties already read.
  importer.m_paragraphState |= pstate::kStyleApplied;
  importer.m_paragraphBuiltinIndex = style->builtin;
  if (InTable(importer)) {
    ReplayStyle(importer, *style);
    importer.m_paragraphFormat.style = importer.m_characterFormat.style = n;
    return;
  }
  if (n > importer.m_styleCount) return;
  // A character or numbering style named here changes no format.
  if (style->type == StyleRecord::kParagraph || style->type == StyleRecord::kTable) {
    // The whole structs are replaced, which would wipe out properties read before w:pStyle. The
    // style number is written after the copy because the copy overwrites it too.
    importer.m_paragraphFormat = style->paragraphFormat;
    importer.m_characterFormat = style->characterFormat;
    importer.m_paragraphFormat.style = importer.m_characterFormat.style = n;
  }
}

// On/off elements are recognised through ParagraphFlagOf and end up as bits; the rest go through
// the switch. While kReadingStyles is set the properties describe a style, so no paragraph style
// is applied beneath them.
void ParagraphPropertiesHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (!IsWNamespace(top.namespaceIndex)) return;
  ParagraphFormat& pf = importer.m_paragraphFormat;
  const std::int32_t local = top.localIndex;
  // w:pStyle, first in the schema's order, may still replace the default style.
  if (local != kEl_pStyle && !(importer.m_stateFlags & kReadingStyles)) ApplyParagraphStyleOnce(importer);
  if (const std::uint32_t bit = ParagraphFlagOf(local)) {
    MarkHandled(importer);
    SetBit(pf.flags, bit, ReadValOnOff(importer));
    return;
  }
  std::int32_t n = 0;
  switch (local) {
    case kEl_pStyle: ReadParagraphStyle(importer); break;
    case kEl_numPr:
      importer.m_paragraphState |= pstate::kNumPr;
      PushHandler(importer, NumberingChildHandler, EndNumbering);
      break;
    case kEl_framePr:
      MarkHandled(importer);
      pf.extraFlags |= para::kHasFrame;
      ReadFrameProperties(importer, pf.frame);
      break;
    case kEl_pBdr:
      importer.m_borderScratch.Reset(kBorderStyleNone);
      PushHandler(importer, BorderElementHandler, EndParagraphBorders);
      break;
    case kEl_shd: MarkHandled(importer); ReadShadingAttributes(importer, pf.shading); break;
    case kEl_tabs: PushHandler(importer, ReadTabStop, RestoreHandler); break;
    case kEl_spacing: MarkHandled(importer); ReadSpacing(importer, pf); break;
    // With numId 0 the numbering step is put off rather than run, because running it would set its
    // done bit and shut out a w:numPr that comes later.
    case kEl_ind:
      MarkHandled(importer);
      // The list level's indents first, so that the paragraph's own override them.
      if (pf.numId != 0) ApplyNumberingOnce(importer);
      ReadIndent(importer, pf);
      break;
    case kEl_cnfStyle:
      MarkHandled(importer);
      if (InTable(importer)) pf.cnfStyle = ReadCnfStyle(importer);
      break;
    case kEl_jc:
      MarkHandled(importer);
      if (FindOwnVal(importer)) {
        const std::uint32_t i = FindValueIndex(ValueList::kJustification, Cursor(importer).Value());
        // An unlisted alignment is stored as 5, while a missing "val" keeps the inherited
        // alignment.
        pf.jc = i == 0xFFFFFFFFu ? 5 : i;
      }
      break;
    case kEl_textDirection: {
      MarkHandled(importer);
      std::uint32_t v = static_cast<std::uint32_t>(pf.textDirection);
      ReadListValue(importer, ValueList::kTextDirection, v);
      pf.textDirection = static_cast<std::int32_t>(v);
      break;
    }
    case kEl_textAlignment: MarkHandled(importer); ReadListValue(importer, ValueList::kTextAlignment, pf.textAlignment); break;
    case kEl_textboxTightWrap: MarkHandled(importer); ReadListValue(importer, ValueList::kTightWrap, pf.textboxTightWrap); break;
    case kEl_outlineLvl:
      MarkHandled(importer);
      // Levels 0 to 9 are taken; 10, -1 or text leave the inherited level in place.
      if (FindAttribute(importer, kAttr_val) && ParseInt32(Cursor(importer).Value(), &n) && n >= 0 && n <= 9)
        pf.outlineLevel = static_cast<std::uint32_t>(n);
      break;
    case kEl_divId:
      MarkHandled(importer);
      if (FindAttribute(importer, kAttr_val) && ParseInt32(Cursor(importer).Value(), &n)) pf.divId = static_cast<std::uint32_t>(n);
      break;
    case kEl_rPr:
      importer.m_paragraphBaseFormat = importer.m_characterFormat;
      PushHandler(importer, MarkPropertiesHandler, EndMarkProperties);
      break;
    default: break;
  }
}

}  // namespace ql
