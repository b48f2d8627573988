// SdtCapture.cpp - the markup of a content control as XML text for the host field that
// carries it: the w:sdt with its properties, every namespace in scope declared on it, strict
// namespaces written as their transitional ones.
#include <memory>
#include <string>
#include <vector>

#include "import/core/CWpxImporter.h"
#include "import/core/ContentControls.h"
#include "ooxml/MarkupCompatibility.h"
#include "ooxml/NameTables.h"
#include "parsers/CharacterData.h"
#include "parsers/Document.h"
#include "parsers/Element.h"
#include "parsers/Serializer.h"

namespace ql {
namespace {

constexpr std::uint32_t kCaptureOpen = 0x1000, kCaptureFields = 0x2000;
constexpr std::u16string_view kXmlns = u"xmlns";

bool IsDeclaration(const Parsers::BasicAttribute& a) {
  return (a.prefix().empty() && a.localName() == kXmlns) || a.prefix() == kXmlns;
}

// The transitional form of a strict namespace URI; any other comes back unchanged.
std::u16string TransitionalUri(const std::u16string& uri) {
  const std::int32_t index = FindNamespace(uri);
  if (index < 0) return uri;
  const std::uint32_t t = StrictToTransitionalNamespace(static_cast<std::uint32_t>(index));
  if (t == static_cast<std::uint32_t>(index) || t >= kNamespaceCount) return uri;
  return std::u16string(kNamespaces[t].uri, kNamespaces[t].length);
}

void Declare(Parsers::Element& e, const std::u16string& key, const std::u16string& uri) {
  if (key == kXmlns) e.setAttribute(kXmlns, uri);
  else e.setPrefixedAttribute(std::u16string_view(key).substr(kXmlns.size() + 1), kXmlns, uri);
}

// A copy of the element without its children; declarations made on it name transitional
// namespaces.
std::unique_ptr<Parsers::Element> CopyElement(const Parsers::Element& source) {
  std::unique_ptr<Parsers::Element> copy(Parsers::Document::createPrefixedElement(source.getName(), source.prefix()));
  for (const Parsers::BasicAttribute& a : source.attributes()) {
    if (IsDeclaration(a)) {
      Parsers::BasicAttribute d(a.localName(), a.prefix(), TransitionalUri(std::u16string(a.value().begin(), a.value().end())));
      copy->setAttributeNode(d);
    } else {
      copy->setAttributeNode(a);
    }
  }
  return copy;
}

// Copies the children of from that come before `stop` under to, in a loop over the subtree.
void CopyChildrenBefore(const Parsers::Element& from, const Parsers::Node* stop, Parsers::Element& to) {
  struct Level {
    const Parsers::Node* next;  // the next source child to copy
    Parsers::Element* target;
  };
  std::vector<Level> stack{{from.firstChild(), &to}};
  while (!stack.empty()) {
    Level& top = stack.back();
    const Parsers::Node* n = top.next;
    if (n == nullptr || (stack.size() == 1 && n == stop)) {
      stack.pop_back();
      continue;
    }
    top.next = n->nextSibling();
    if (n->hidden()) continue;
    if (n->nodeType() == Parsers::NodeType::Text) {
      top.target->appendChild(
          Parsers::Document::createTextNode(std::u16string_view(static_cast<const Parsers::TextNode&>(*n).data())));
    } else if (n->nodeType() == Parsers::NodeType::Element) {
      const auto& source = static_cast<const Parsers::Element&>(*n);
      Parsers::Element* copy = CopyElement(source).release();
      top.target->appendChild(copy);
      if (source.hasChildNodes()) stack.push_back({source.firstChild(), copy});
    }
  }
}

}  // namespace

void CaptureSdtAsXml(CWpxImporter& importer) {
  ContentControlState& cc = importer.m_structure.controls;
  SdtRecord* record = cc.current;
  if (!record || !record->element) return;
  cc.mode = ContentControlState::kCapturing;
  cc.modeDepth = cc.depth;
  cc.capture = record;
  importer.m_stateFlags |= kCaptureOpen | kCaptureFields;
  const Parsers::Element& sdt = *record->element;

  NamespaceMap scope;
  CollectScopeNamespaces(sdt, scope);
  for (auto& [key, binding] : scope) {
    if (binding.namespaceIndex < 0) continue;
    const std::uint32_t t = StrictToTransitionalNamespace(static_cast<std::uint32_t>(binding.namespaceIndex));
    if (t == static_cast<std::uint32_t>(binding.namespaceIndex) || t >= kNamespaceCount) continue;
    binding.namespaceIndex = static_cast<std::int32_t>(t);
    binding.uri.assign(kNamespaces[t].uri, kNamespaces[t].length);
  }
  std::vector<NamespaceDeclaration> declarations;
  CollectNamespaceDeclarations(sdt, declarations);
  const auto declared = [&](const std::u16string& prefix) {
    const std::u16string key = std::u16string(kXmlns).append(1, u':').append(prefix);
    for (const NamespaceDeclaration& d : declarations)
      if (d.key == key) return true;
    return false;
  };

  std::unique_ptr<Parsers::Document> document(Parsers::Document::create());
  auto* root = Parsers::Document::createPrefixedElement(sdt.getName(), sdt.prefix());
  document->appendChild(root);
  for (const auto& [key, binding] : scope) Declare(*root, key, binding.uri);
  for (const Parsers::BasicAttribute& a : sdt.attributes()) {
    if (IsDeclaration(a)) continue;
    // An attribute whose prefix nothing binds (a markup-compatibility attribute written
    // without its declaration) cannot be written as markup: it is left out.
    if (!a.prefix().empty() && a.prefix() != u"xml" && !declared(a.prefix())) continue;
    root->setAttributeNode(a);
  }
  CopyChildrenBefore(sdt, record->contentElement, *root);
  cc.capturedXml.clear();
  Parsers::serializeTree(*root, cc.capturedXml);
}

}  // namespace ql
