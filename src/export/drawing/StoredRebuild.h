// StoredRebuild.h - the rules every rebuilder of a stored drawing follows: stored children
// matched by namespace and local name, listed attributes copied as text, the rest dropped.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "export/drawing/StoredDrawing.h"

namespace ql::exp {

// The hosted-control extension list (DrawingWriter.cpp).
void WriteControlExtension(CWpxExporter& exporter, const ObjectRecord& r, CWpxDomNode* parent, std::uint32_t extension,
                           bool withId, bool withPicture);

}  // namespace ql::exp

namespace ql::exp::stored {

// The element child after `after` (the first when null); null at the end.
Parsers::Element* NextElement(Parsers::Node& parent, Parsers::Element* after);
// The element children of a node, for range-for.
class Children {
public:
  explicit Children(Parsers::Node& parent) : m_parent(parent) {}
  class iterator {
  public:
    iterator(Parsers::Node& parent, Parsers::Element* element) : m_parent(&parent), m_element(element) {}
    Parsers::Element* operator*() const { return m_element; }
    iterator& operator++() {
      m_element = NextElement(*m_parent, m_element);
      return *this;
    }
    bool operator!=(const iterator& other) const { return m_element != other.m_element; }

  private:
    Parsers::Node* m_parent;
    Parsers::Element* m_element;
  };
  iterator begin() const { return {m_parent, NextElement(m_parent, nullptr)}; }
  iterator end() const { return {m_parent, nullptr}; }

private:
  Parsers::Node& m_parent;
};

// True when the element is in namespace row ns with local-name row local.
bool Is(Parsers::Element& element, std::int32_t ns, std::int32_t local);
// The first element child named local (local name only); null when none.
Parsers::Element* FirstNamed(Parsers::Node& parent, std::int32_t local);

// A new last child in the transitional DrawingML main namespace (prefix a).
CWpxDomNode* AddA(CWpxDomNode* parent, std::int32_t element);
// Copies each listed attribute whose value is not empty.
void Copy(Parsers::Element& from, CWpxDomNode* to, std::initializer_list<std::int32_t> attributes);
// Copies each listed boolean attribute; a present but empty one is written "1".
void CopyBool(Parsers::Element& from, CWpxDomNode* to, std::initializer_list<std::int32_t> attributes);
// Copies the listed attributes; false when one of them is missing or empty.
bool CopyRequired(Parsers::Element& from, CWpxDomNode* to, std::initializer_list<std::int32_t> attributes);

// Shape properties (StoredShapeProperties.cpp), called by the structure rebuilders.
bool ReemitShapeProperties(CWpxExporter& exporter, CWpxDomNode* out, Parsers::Element& stored, bool topLevel,
                           const EmuPair* offset, const EmuPair* extent);
bool ReemitGroupShapeProperties(CWpxExporter& exporter, CWpxDomNode* out, Parsers::Element& stored, bool topLevel);
bool ReemitSolidFill(CWpxExporter& exporter, CWpxDomNode* out, Parsers::Element& stored);
bool ReemitLine(CWpxExporter& exporter, CWpxDomNode* out, Parsers::Element& stored);
bool ReemitTransform(CWpxExporter& exporter, CWpxDomNode* out, Parsers::Element& stored, bool group,
                     const EmuPair* offset, const EmuPair* extent);

}  // namespace ql::exp::stored
