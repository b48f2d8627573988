// ParagraphProperties.cpp - w:pPr children into the current paragraph format.
#include "import/core/ParagraphProperties.h"

#include "frame/NumberParsing.h"
#include "import/core/AttributeReaders.h"
#include "import/core/CWpxImporter.h"
#include "import/core/RunProperties.h"
#include "import/core/TabStops.h"
#include "import/core/WalkHelpers.h"
#include "ooxml/MeasureValues.h"

namespace ql {
namespace {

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
      case kAttr_left: if (strict) break; [[fallthrough]];
      case kAttr_start: ParseSignedTwipsMeasure(v, pf.startIndent); break;
      case kAttr_right: if (strict) break; [[fallthrough]];
      case kAttr_end: ParseSignedTwipsMeasure(v, pf.endIndent); break;
      case kAttr_leftChars: if (strict) break; [[fallthrough]];
      case kAttr_startChars: if (ParseInt32(v, &n)) pf.startChars = n; break;
      case kAttr_rightChars: if (strict) break; [[fallthrough]];
      case kAttr_endChars: if (ParseInt32(v, &n)) pf.endChars = n; break;
      case kAttr_hanging:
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

void NumberingChildHandler(CWpxImporter& importer) {
  std::uint32_t* slot = IsW(importer, kEl_ilvl) ? &importer.m_paragraphFormat.ilvl
                        : IsW(importer, kEl_numId) ? &importer.m_paragraphFormat.numId
                                                   : nullptr;
  if (!slot) return;
  MarkHandled(importer);
  if (ReadValInt(importer, 0) && Cursor(importer).valueSlot >= 0) *slot = static_cast<std::uint32_t>(Cursor(importer).valueSlot);
}

// The paragraph mark's own run properties go to the mark format; the runs keep the base.
void EndMarkProperties(CWpxImporter& importer) {
  importer.m_paragraphMarkFormat = importer.m_characterFormat;
  importer.m_characterFormat = importer.m_paragraphBaseFormat;
  importer.m_paragraphState |= pstate::kMarkFormat;
  RestoreHandler(importer);
}

}  // namespace

void ParagraphPropertiesHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (!IsWNamespace(top.namespaceIndex)) return;
  ParagraphFormat& pf = importer.m_paragraphFormat;
  const std::int32_t local = top.localIndex;
  if (const std::uint32_t bit = ParagraphFlagOf(local)) {
    MarkHandled(importer);
    SetBit(pf.flags, bit, ReadValOnOff(importer));
    return;
  }
  std::int32_t n = 0;
  switch (local) {
    case kEl_pStyle:
      // Paragraph styles come with the styles part; without it the defaults stay.
      MarkHandled(importer);
      importer.m_paragraphState |= pstate::kStyleApplied;
      break;
    case kEl_numPr:
      importer.m_paragraphState |= pstate::kNumPr;
      PushHandler(importer, NumberingChildHandler, RestoreHandler);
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
    case kEl_ind: MarkHandled(importer); ReadIndent(importer, pf); break;
    case kEl_jc:
      MarkHandled(importer);
      if (FindOwnVal(importer)) {
        const std::uint32_t i = FindValueIndex(ValueList::kJustification, Cursor(importer).Value());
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
      if (FindAttribute(importer, kAttr_val) && ParseInt32(Cursor(importer).Value(), &n) && n >= 0 && n <= 9)
        pf.outlineLevel = static_cast<std::uint32_t>(n);
      break;
    case kEl_divId:
      MarkHandled(importer);
      if (FindAttribute(importer, kAttr_val) && ParseInt32(Cursor(importer).Value(), &n)) pf.divId = static_cast<std::uint32_t>(n);
      break;
    case kEl_rPr:
      importer.m_paragraphBaseFormat = importer.m_characterFormat;
      PushHandler(importer, RunPropertiesHandler, EndMarkProperties);
      break;
    default: break;
  }
}

}  // namespace ql
