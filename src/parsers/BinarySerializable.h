// BinarySerializable.h - the common polymorphic base of DOM nodes and attributes.
#pragma once

namespace Parsers {

class BinarySerializable {
public:
  virtual ~BinarySerializable() = default;

protected:
  BinarySerializable() = default;
  BinarySerializable(const BinarySerializable&) = default;
  BinarySerializable& operator=(const BinarySerializable&) = default;
};

}  // namespace Parsers
