// FillModel.cpp - the deep copies of the fill and line records. Each builds the new objects
// before it drops its own, so a copy from a record that the destination holds stays sound.
#include "import/drawing/FillModel.h"

#include "ooxml/NameTables.h"

namespace ql::ooxml {
namespace {

// Gives the fill and line records value semantics although they hold their parts by shared
// pointer. CopyOf makes a new object from a slot, or leaves an empty slot empty, and the copy
// assignments use it for their nested parts. Copying a line therefore goes down through its fill
// and gradient to the single stops, each level through its own operator. Plain fields are assigned
// directly.
template <typename T>
std::shared_ptr<T> CopyOf(const std::shared_ptr<T>& source) {
  return source ? std::make_shared<T>(*source) : nullptr;
}

// The object of the chosen kind, copied; the other slots end empty.
template <typename Fill>
void CopyChosenFill(Fill& destination, const Fill& source) {
  std::shared_ptr<CT_SolidColorFillProperties> solid;
  std::shared_ptr<CT_GradientFillProperties> grad;
  std::shared_ptr<CT_PatternFillProperties> patt;
  // The kind decides what is copied: an object left in a slot that the kind does not name is not
  // carried over, and noFill leaves all three slots empty.
  if (source.kind == kEl_solidFill) solid = CopyOf(source.solid);
  else if (source.kind == kEl_gradFill) grad = CopyOf(source.grad);
  else if (source.kind == kEl_pattFill) patt = CopyOf(source.patt);
  destination.kind = source.kind;
  destination.solid = std::move(solid);
  destination.grad = std::move(grad);
  destination.patt = std::move(patt);
}

}  // namespace

CT_GradientStopList& CT_GradientStopList::operator=(const CT_GradientStopList& other) {
  if (this == &other) return *this;
  std::vector<std::shared_ptr<CT_GradientStop>> copy;
  copy.reserve(other.stops.size());
  for (const auto& stop : other.stops)
    if (stop) copy.push_back(std::make_shared<CT_GradientStop>(*stop));
  stops = std::move(copy);
  return *this;
}

CT_GradientFillProperties& CT_GradientFillProperties::operator=(const CT_GradientFillProperties& other) {
  if (this == &other) return *this;
  // CopyOf runs the list's copy constructor, which makes new stops, so the two gradients share
  // none.
  auto list = CopyOf(other.gsLst);
  auto shadeCopy = CopyOf(other.shade);
  gsLst = std::move(list);
  shade = std::move(shadeCopy);
  tileRect = other.tileRect;
  flip = other.flip;
  rotWithShape = other.rotWithShape;
  return *this;
}

void CopyBlipFill(CT_BlipFillProperties& destination, const CT_BlipFillProperties& source) {
  if (&destination == &source) return;
  auto blip = CopyOf(source.blip);
  // The assignment brings over the plain fields; the blip slot is then given the separate copy
  // made above.
  destination = source;
  destination.blip = std::move(blip);
}

EG_FillProperties& EG_FillProperties::operator=(const EG_FillProperties& other) {
  if (this == &other) return *this;
  // The picture is built before CopyChosenFill releases the old slots, because releasing them
  // could destroy other if this fill held it.
  std::shared_ptr<CT_BlipFillProperties> picture;
  if (other.kind == kEl_blipFill && other.blip) {
    picture = std::make_shared<CT_BlipFillProperties>();
    CopyBlipFill(*picture, *other.blip);
  }
  CopyChosenFill(*this, other);
  blip = std::move(picture);
  return *this;
}

LineFillProperties& LineFillProperties::operator=(const LineFillProperties& other) {
  if (this == &other) return *this;
  CopyChosenFill(*this, other);
  return *this;
}

CT_LineProperties& CT_LineProperties::operator=(const CT_LineProperties& other) {
  if (this == &other) return *this;
  // Dash stops are plain values in a vector, so copying the list object is already a full copy.
  auto dashes = CopyOf(other.custDash);
  fill = other.fill;
  dash = other.dash;
  prstDash = other.prstDash;
  custDash = std::move(dashes);
  join = other.join;
  miterLim = other.miterLim;
  headEnd = other.headEnd;
  tailEnd = other.tailEnd;
  w = other.w;
  cap = other.cap;
  cmpd = other.cmpd;
  algn = other.algn;
  return *this;
}

}  // namespace ql::ooxml
