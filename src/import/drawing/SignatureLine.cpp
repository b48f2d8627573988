// SignatureLine.cpp - signature lines in VML and DrawingML.
#include "import/drawing/SignatureLine.h"

#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"

namespace ql {
namespace {

// The story kind in which ReadSignatureLine reads a signature line; in any other story it only
// flags the payload.
constexpr std::uint32_t kStoryBody = 0;

// The closing TAB is written for an empty field too, so the fields after it keep their position.
void AppendField(std::u16string& out, const std::u16string& field) {
  for (char16_t c : field) out.push_back(c == u'\t' ? u' ' : c);
  out.push_back(u'\t');
}

}  // namespace

// The e-mail comes after the additional XML, unlike in the struct. With signer "Ann", e-mail "a"
// and the rest empty, the text is "Ann", three TABs, "a", two TABs.
std::u16string BuildSignatureText(const SignatureLineData& data) {
  std::u16string text;
  AppendField(text, data.suggestedSigner);
  AppendField(text, data.suggestedSigner2);
  AppendField(text, data.additionalXml);
  AppendField(text, data.suggestedSignerEmail);
  text.push_back(u'\t');
  return text;
}

void ReadSignatureLine(CWpxImporter& importer) {
  CFIShape* f = importer.m_drawingFrame;
  if (!f) return;
  // A picture read before the line has become the frame's anchored payload.
  CObject* p = importer.m_drawingPayload;
  // May still be null after this; then the frame alone is marked.
  if (!p) p = f->payload ? f->payload.get() : f->anchoredPayload.get();
  // Leaves before the attributes are read, so the flag does not depend on what they say, and the
  // frame keeps its kind and title.
  if (f->storyKind != kStoryBody) {
    if (p) p->flags |= CObject::kMakePlaceholder;
    return;
  }
  // The element's own namespace picks the vocabulary: lower-case attribute names count for VML,
  // the camel-case ones for DrawingML.
  const std::int32_t elementNs = WalkState(importer).Top().namespaceIndex;
  const bool vml = elementNs == kNs_o;
  const std::int32_t ns = vml ? kNs_o : kNs_a15;
  SignatureLineData data;
  while (NextAttribute(importer)) {
    if (Cursor(importer).currentNamespaceIndex != ns) continue;
    const std::u16string& v = Cursor(importer).Value();
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_suggestedsigner: if (vml) data.suggestedSigner = v; break;
      case kAttr_suggestedsigner2: if (vml) data.suggestedSigner2 = v; break;
      case kAttr_suggestedsigneremail: if (vml) data.suggestedSignerEmail = v; break;
      case kAttr_addlxml: if (vml) data.additionalXml = v; break;
      // Any value but "f" or "false" turns the line on; without the attribute it stays 0.
      case kAttr_issignatureline: if (vml) data.isSignatureLine = v == u"f" || v == u"false" ? 0 : 1; break;
      case kAttr_suggestedSigner: if (!vml) data.suggestedSigner = v; break;
      case kAttr_suggestedSigner2: if (!vml) data.suggestedSigner2 = v; break;
      case kAttr_suggestedSignerEmail: if (!vml) data.suggestedSignerEmail = v; break;
      case kAttr_addlXml: if (!vml) data.additionalXml = v; break;
      case kAttr_isSignatureLine:
        if (!vml) data.isSignatureLine = v == u"0" || v == u"false" || v == u"off" ? 0 : 1;
        break;
      default: break;
    }
  }
  // Frame and payload are still untouched here, so the object stays what it was.
  if (!data.isSignatureLine) return;
  const std::uint32_t title = importer.m_objectTitles.Add(BuildSignatureText(data));
  // Frame and payload get the same kind and title atom, so they agree whichever one is read later.
  f->kind = CObject::kSignatureLine;
  f->titleAtom = title;
  if (p) {
    p->kind = CObject::kSignatureLine;
    p->titleAtom = title;
  }
}

// Elements other than a15:signatureLine are left unmarked and change nothing.
void SignatureLineExtensionHandler(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  if (top.namespaceIndex != kNs_a15 || top.localIndex != kEl_signatureLine) return;
  MarkHandled(importer);
  ReadSignatureLine(importer);
}

}  // namespace ql
