// ThemeStyles.cpp - the format scheme's style lists, and references into them resolved.
#include "import/drawing/ThemeStyles.h"

#include <memory>

#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"
#include "import/drawing/FillReaders.h"
#include "ooxml/generated/OoxmlValues.h"

namespace ql {
namespace {

// Collects the theme's fill, background-fill and line styles into three importer lists, in
// document order, and later copies one of them into a shape style by its index. The lists have to
// be filled before a reference is resolved. A reference is resolved when its element ends, since
// only then is the colour known that replaces the placeholder in the copied fill or line.
constexpr std::uint32_t kBackgroundBase = 1000;

bool IsA(std::int32_t ns) { return ns == kNs_a || ns == kNs_aStrict; }

bool IsA(CWpxImporter& importer, std::int32_t local) {
  const ElementRecord& top = WalkState(importer).Top();
  return top.localIndex == local && IsA(top.namespaceIndex);
}

// Every child takes an entry, fill or not, so that a reference's index counts the children.
void AppendFillStyle(CWpxImporter& importer, std::vector<std::shared_ptr<ooxml::EG_FillProperties>>& list) {
  auto fill = std::make_shared<ooxml::EG_FillProperties>();
  list.push_back(fill);
  ReadFillProperties(importer, *fill);
}

void FillStyleListHandler(CWpxImporter& importer) { AppendFillStyle(importer, importer.m_themeFillStyles); }

void BackgroundFillStyleListHandler(CWpxImporter& importer) {
  AppendFillStyle(importer, importer.m_themeBackgroundFillStyles);
}

void LineStyleListHandler(CWpxImporter& importer) {
  // Only a:ln takes an entry here; other children do not count towards the index.
  if (!IsA(importer, kEl_ln)) return;
  auto line = std::make_shared<ooxml::CT_LineProperties>();
  importer.m_themeLineStyles.push_back(line);
  ReadLineProperties(importer, *line);
}

bool IsPlaceholder(const ColorRecord& colour) {
  return colour.kind == kEl_schemeClr && colour.schemeIndex == kSchemeClr_phClr;
}

// The placeholder takes the reference's colour, with the theme entry's own transforms
// applied to it; every colour's transform list is emptied, replaced or not.
void ReplacePlaceholder(ColorRecord& colour, const ColorRecord& reference, bool given) {
  if (given && IsPlaceholder(colour)) {
    // The entry's transforms are moved out first because assigning the reference would overwrite
    // them; they then run on the new colour in list order.
    const std::vector<ColorTransform> transforms = std::move(colour.transforms);
    colour = reference;
    for (const ColorTransform& t : transforms) ApplyColorTransforms(colour, t);
  }
  colour.transforms.clear();
}

template <typename Fill>
void ReplacePlaceholders(Fill& fill, const ColorRecord& reference) {
  // Kind -1 means the reference gave no colour: a placeholder then stays, but its transforms are
  // still emptied.
  const bool given = reference.kind != -1;
  if (fill.kind == kEl_gradFill && fill.grad && fill.grad->gsLst) {
    for (const auto& stop : fill.grad->gsLst->stops)
      if (stop) ReplacePlaceholder(stop->color, reference, given);
  } else if (fill.kind == kEl_solidFill && fill.solid) {
    ReplacePlaceholder(fill.solid->color, reference, given);
  }
}

template <typename Entry>
const Entry* EntryAt(const std::vector<std::shared_ptr<Entry>>& list, std::uint32_t oneBased) {
  if (oneBased == 0 || oneBased > list.size()) return nullptr;
  return list[oneBased - 1].get();
}

}  // namespace

void FormatSchemeHandler(CWpxImporter& importer) {
  // Each list gets its own child handler, which RestoreHandler takes off again when the list ends.
  if (IsA(importer, kEl_fillStyleLst)) PushHandler(importer, FillStyleListHandler, RestoreHandler);
  else if (IsA(importer, kEl_bgFillStyleLst)) PushHandler(importer, BackgroundFillStyleListHandler, RestoreHandler);
  else if (IsA(importer, kEl_lnStyleLst)) PushHandler(importer, LineStyleListHandler, RestoreHandler);
}

void ResolveFillReference(CWpxImporter& importer, ooxml::CT_ShapeStyle& style) {
  // Index 2 picks the second fill and 1002 the second background fill. 0 and 1000 both come out as
  // position 0, which EntryAt answers with null.
  const std::uint32_t idx = style.fillRef.idx;
  const ooxml::EG_FillProperties* entry =
      idx >= kBackgroundBase ? EntryAt(importer.m_themeBackgroundFillStyles, idx - kBackgroundBase)
                             : EntryAt(importer.m_themeFillStyles, idx);
  if (!entry) return;
  style.fill = *entry;
  ReplacePlaceholders(style.fill, style.fillRef.color);
}

void ResolveLineReference(CWpxImporter& importer, ooxml::CT_ShapeStyle& style) {
  const ooxml::CT_LineProperties* entry = EntryAt(importer.m_themeLineStyles, style.lnRef.idx);
  if (!entry) return;
  style.line = *entry;
  ReplacePlaceholders(style.line.fill, style.lnRef.color);
}

void FillRefEnd(CWpxImporter& importer) {
  // Without a current style nothing is resolved, but the handler must be restored either way.
  if (importer.m_drawingStyle) ResolveFillReference(importer, *importer.m_drawingStyle);
  RestoreHandler(importer);
}

void LineRefEnd(CWpxImporter& importer) {
  if (importer.m_drawingStyle) ResolveLineReference(importer, *importer.m_drawingStyle);
  RestoreHandler(importer);
}

}  // namespace ql
