// BinarySerializable.h - the common base of DOM nodes and attributes.
// It holds nothing and is never deleted through: nodes and attributes carry no vtable, so a
// 50 MB part's million nodes do not pay eight bytes each for one.
#pragma once

namespace Parsers {

class BinarySerializable {
protected:
  BinarySerializable() = default;
  ~BinarySerializable() = default;
  BinarySerializable(const BinarySerializable&) = default;
  BinarySerializable& operator=(const BinarySerializable&) = default;
};

}  // namespace Parsers
