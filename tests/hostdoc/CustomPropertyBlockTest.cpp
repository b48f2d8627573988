// CustomPropertyBlockTest.cpp - the record's setters, the block writer and the bounded reader.
#include "hostdoc/CustomPropertyBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/GlobalMemory.h"

namespace {

using namespace std::literals;
using ql::CustomProperty;

// Turns units outside printable ASCII into their decimal number in angle brackets, so a separator
// 1 between A and B prints as A<1>B and a NUL as <0>. Comparing this form keeps failure messages
// readable.
std::string Show(std::u16string_view s) {
  std::string r;
  for (char16_t c : s) {
    if (c >= 0x20 && c < 0x7F) {
      r += static_cast<char>(c);
    } else {
      r += "<" + std::to_string(c) + ">";
    }
  }
  return r;
}

// A host block holding the units (little-endian), and optionally one more byte.
class HostBlock {
public:
  // Writes each unit low byte first, so the block has the same layout whatever the byte order of
  // the machine. With oddByte the size becomes 2 * n + 1 and the extra byte lies at index 2 * n,
  // where it cannot form a whole unit. The lock is released again, so a test starts with an
  // unlocked block.
  HostBlock(std::u16string_view units, std::uint32_t flags, bool oddByte = false) {
    const std::size_t bytes = units.size() * 2 + (oddByte ? 1 : 0);
    m_h = ql::platform::GlobalAlloc(flags, bytes);
    auto* p = static_cast<std::uint8_t*>(ql::platform::GlobalLock(m_h));
    for (std::size_t i = 0; i < units.size(); ++i) {
      p[2 * i] = static_cast<std::uint8_t>(units[i]);
      p[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
    }
    if (oddByte) p[bytes - 1] = 'X';
    ql::platform::GlobalUnlock(m_h);
  }
  // The object owns the handle and frees it once; copying is deleted because two owners would free
  // the same block twice.
  ~HostBlock() { ql::platform::GlobalFree(m_h); }
  HostBlock(const HostBlock&) = delete;
  HostBlock& operator=(const HostBlock&) = delete;
  QM_HGLOBAL Get() const { return m_h; }

private:
  QM_HGLOBAL m_h;
};

// Reads the block up to its allocated size, not up to a terminator, so slack or missing NULs show
// in the result. The test i + 1 < bytes drops a lone last byte. The caller keeps ownership of the
// handle.
std::u16string UnitsOf(QM_HGLOBAL h) {
  const std::size_t bytes = ql::platform::GlobalSize(h);
  const auto* p = static_cast<const std::uint8_t*>(ql::platform::GlobalLock(h));
  std::u16string r;
  for (std::size_t i = 0; i + 1 < bytes; i += 2) r += static_cast<char16_t>(p[i] | p[i + 1] << 8);
  ql::platform::GlobalUnlock(h);
  return r;
}

// The type has to be set before the value, because SetValue decides by type what it accepts:
// "True" passes for a Boolean, while a record without a type refuses any value tried here. A
// refusal is reported as a test failure, but the record is still returned.
CustomProperty Make(std::u16string_view name, std::u16string_view type, std::u16string_view value) {
  CustomProperty p;
  p.m_name = name;
  EXPECT_TRUE(p.SetTypeName(std::u16string(type))) << Show(type);
  EXPECT_TRUE(p.SetValue(std::u16string(value))) << Show(value);
  return p;
}

// ---- Setters -------------------------------------------------------------------------

TEST(CustomPropertyTest, SetTypeGivesTheTypeName) {
  // The position in this array is the type number, 0 for Boolean up to 3 for String, so the order
  // must match the constants of CustomProperty.
  const std::u16string_view names[] = {u"Boolean", u"Double", u"Int32", u"String"};
  for (std::uint32_t t = 0; t < 4; ++t) {
    CustomProperty p;
    EXPECT_TRUE(p.SetType(t));
    EXPECT_EQ(p.m_type, t);
    EXPECT_EQ(p.m_typeName, names[t]);
  }
}

TEST(CustomPropertyTest, SetTypeAboveStringChangesNothing) {
  CustomProperty p;
  ASSERT_TRUE(p.SetType(CustomProperty::kInt32));
  // 4 is the first number after String. A refused type must leave number and name together as they
  // were, otherwise the two would disagree.
  EXPECT_FALSE(p.SetType(4));
  EXPECT_FALSE(p.SetType(CustomProperty::kNoType));
  EXPECT_EQ(p.m_type, CustomProperty::kInt32);
  EXPECT_EQ(p.m_typeName, u"Int32");
}

struct TypeNameCase {
  const char* label;
  std::u16string_view name;
  // kNoType marks a name that must be refused; the expected return value and the expected
  // m_typeName are both derived from this field.
  std::uint32_t type;
};
// EmbeddedNul needs the sv suffix: it keeps all seven units, while a plain literal would be cut at
// the NUL and equal the valid name Int32. Matching is exact in case and length.
constexpr TypeNameCase kTypeNameCases[] = {
    {"Boolean", u"Boolean", 0},          {"Double", u"Double", 1},
    {"Int32", u"Int32", 2},              {"String", u"String", 3},
    {"LowerCase", u"string", CustomProperty::kNoType},
    {"Prefix", u"Int", CustomProperty::kNoType},
    {"Longer", u"Int32x", CustomProperty::kNoType},
    {"EmbeddedNul", u"Int32\0x"sv, CustomProperty::kNoType},
    {"Empty", u"", CustomProperty::kNoType},
    {"OtherSchemaType", u"Date", CustomProperty::kNoType},
};

class CustomPropertyTypeNameTest : public ::testing::TestWithParam<TypeNameCase> {};

TEST_P(CustomPropertyTypeNameTest, SetsTheTypeOrNone) {
  const TypeNameCase& c = GetParam();
  CustomProperty p;
  ASSERT_TRUE(p.SetType(CustomProperty::kString));  // an unknown name must clear it
  EXPECT_EQ(p.SetTypeName(std::u16string(c.name)), c.type != CustomProperty::kNoType);
  EXPECT_EQ(p.m_type, c.type);
  // A refused name is not kept: the text is emptied along with the type, unlike SetType, which
  // leaves the record alone when it refuses a number.
  EXPECT_EQ(p.m_typeName, c.type == CustomProperty::kNoType ? u"" : c.name);
}

INSTANTIATE_TEST_SUITE_P(Rows, CustomPropertyTypeNameTest, ::testing::ValuesIn(kTypeNameCases),
                         [](const auto& i) { return std::string(i.param.label); });

struct ValueCase {
  const char* label;
  std::uint32_t type;
  std::u16string_view value;
  bool accepted;
  std::uint8_t boolean;
};
// A Boolean takes exactly "True" or "False". For Double and Int32 the rows show that empty text is
// refused, and Double does not check that the text is a number. A String may be empty. StringTrue
// expects boolean 0, since the text "True" sets the flag only under the Boolean type.
constexpr ValueCase kValueCases[] = {
    {"BooleanTrue", 0, u"True", true, 1},        {"BooleanFalse", 0, u"False", true, 0},
    {"BooleanLowerCase", 0, u"true", false, 0},  {"BooleanDigit", 0, u"1", false, 0},
    {"BooleanEmpty", 0, u"", false, 0},          {"DoubleText", 1, u"2.5", true, 0},
    {"DoubleNotChecked", 1, u"abc", true, 0},    {"DoubleEmpty", 1, u"", false, 0},
    {"Int32", 2, u"-7", true, 0},                {"Int32Empty", 2, u"", false, 0},
    {"StringEmpty", 3, u"", true, 0},            {"StringTrue", 3, u"True", true, 0},
    {"NoType", CustomProperty::kNoType, u"x", false, 0},
};

class CustomPropertyValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(CustomPropertyValueTest, AcceptsByType) {
  const ValueCase& c = GetParam();
  CustomProperty p;
  // SetType refuses kNoType, so the NoType row skips the call and relies on a fresh record having
  // no type.
  if (c.type != CustomProperty::kNoType) {
    ASSERT_TRUE(p.SetType(c.type));
  }
  // The old value is planted directly so that a refused SetValue can be seen to leave it in place.
  p.m_value = u"old";
  EXPECT_EQ(p.SetValue(std::u16string(c.value)), c.accepted);
  EXPECT_EQ(p.m_value, c.accepted ? c.value : u"old");
  EXPECT_EQ(p.m_boolean, c.boolean);
}

INSTANTIATE_TEST_SUITE_P(Rows, CustomPropertyValueTest, ::testing::ValuesIn(kValueCases),
                         [](const auto& i) { return std::string(i.param.label); });

// The flag must be written on each accepted Boolean value, not just raised by "True"; otherwise it
// would stay 1 after the change to "False".
TEST(CustomPropertyTest, BooleanMemberFollowsALaterValue) {
  CustomProperty p;
  ASSERT_TRUE(p.SetType(CustomProperty::kBoolean));
  ASSERT_TRUE(p.SetValue(u"True"));
  ASSERT_TRUE(p.SetValue(u"False"));
  EXPECT_EQ(p.m_boolean, 0);
}

// ---- Writing -------------------------------------------------------------------------

struct RawProperty {
  // These are views of string literals, which live as long as the program, so the tables may hold
  // them without copies. Texts with an embedded NUL need the sv suffix to keep their full length.
  std::u16string_view name, typeName, value;
};
struct WriteCase {
  const char* label;
  RawProperty properties[2];
  // Says how many of the two slots are in use; the others stay empty and are not copied into the
  // list.
  std::size_t count;
  std::u16string_view units;
};
const WriteCase kWriteCases[] = {
    {"OneInt32", {{u"Ver", u"Int32", u"3"}}, 1, u"Ver\u0001Int32\u0001\u00013\0\0"sv},
    {"TwoInOrder",
     {{u"B", u"String", u"x"}, {u"A", u"Boolean", u"True"}},
     2,
     u"B\u0001String\u0001\u0001x\0A\u0001Boolean\u0001\u0001True\0\0"sv},
    {"EmptyValue", {{u"Note", u"String", u""}}, 1, u"Note\u0001String\u0001\u0001\0\0"sv},
    {"MarksDroppedFromName", {{u"A\u0001B\0C"sv, u"String", u"v"}}, 1, u"ABC\u0001String\u0001\u0001v\0\0"sv},
    {"MarksDroppedFromTypeName", {{u"N", u"Str\u0001in\0g"sv, u"v"}}, 1, u"N\u0001String\u0001\u0001v\0\0"sv},
    {"ValueKeepsMarkLosesNul", {{u"N", u"String", u"a\u0001b\0c"sv}}, 1, u"N\u0001String\u0001\u0001a\u0001bc\0\0"sv},
    {"NonAsciiKept", {{u"\u00c4nderung", u"String", u"\u20ac\U0001F600"}}, 1,
     u"\u00c4nderung\u0001String\u0001\u0001\u20ac\U0001F600\0\0"sv},
};

class WriteCustomPropertyBlockTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteCustomPropertyBlockTest, WritesTheBlockFormat) {
  const WriteCase& c = GetParam();
  std::vector<CustomProperty> props(c.count);
  for (std::size_t i = 0; i < c.count; ++i) {
    // The fields are filled directly, since the setters would refuse a type name such as "Str",
    // mark, "in", NUL, "g". As m_type is left untouched, the rows also show that the writer goes
    // by m_typeName.
    props[i].m_name = c.properties[i].name;
    props[i].m_typeName = c.properties[i].typeName;
    props[i].m_value = c.properties[i].value;
  }
  ql::CGlobalMem out;
  ql::WriteCustomPropertyBlock(props, &out);
  ASSERT_NE(out.Handle(), nullptr);
  EXPECT_NE(out.Flags() & ql::CGlobalMem::kFixed, 0u);
  EXPECT_EQ(ql::platform::GlobalSize(out.Handle()), c.units.size() * 2);  // no slack, no overrun
  EXPECT_EQ(Show(UnitsOf(out.Handle())), Show(c.units));
}

INSTANTIATE_TEST_SUITE_P(Rows, WriteCustomPropertyBlockTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto& i) { return std::string(i.param.label); });

// 3 units of name, 1 mark, 5 of type name, 2 marks, 1 of value and 2 NULs make 14 units, or 28
// bytes.
TEST(WriteCustomPropertyBlockTest, OneInt32IsTwentyEightBytes) {
  ql::CGlobalMem out;
  ql::WriteCustomPropertyBlock({Make(u"Ver", u"Int32", u"3")}, &out);
  EXPECT_EQ(ql::platform::GlobalSize(out.Handle()), 28u);
}

TEST(WriteCustomPropertyBlockTest, EmptyListFreesAndLeavesNoBlock) {
  ql::CGlobalMem out;
  // Gives the holder a block beforehand, so the null handle afterwards shows that an empty list
  // clears an earlier result instead of leaving it to be taken for the new one.
  out.Allocate(16, ql::platform::kGMEM_FIXED);
  ql::WriteCustomPropertyBlock({}, &out);
  EXPECT_EQ(out.Handle(), nullptr);
}

TEST(WriteCustomPropertyBlockTest, FailedAllocationIsBadAlloc) {
  ql::CGlobalMem out;
  // The setting makes the writer's allocation fail. It must be put back to 0 before another test
  // allocates; EXPECT_THROW does not leave the function when it fails, so the reset below is
  // reached either way.
  ql::platform::FailGlobalAllocAfter(1);
  EXPECT_THROW(ql::WriteCustomPropertyBlock({Make(u"Ver", u"Int32", u"3")}, &out), std::bad_alloc);
  ql::platform::FailGlobalAllocAfter(0);
  EXPECT_EQ(out.Handle(), nullptr);
}

TEST(WriteCustomPropertyBlockTest, ParseReadsBackWhatWasWritten) {
  const std::vector<CustomProperty> props = {
      Make(u"Flag", u"Boolean", u"True"), Make(u"Off", u"Boolean", u"False"), Make(u"Rate", u"Double", u"0.5"),
      Make(u"Ver", u"Int32", u"-3"),      Make(u"Note", u"String", u""),      Make(u"Marks", u"String", u"a\u0001b"),
  };
  ql::CGlobalMem out;
  ql::WriteCustomPropertyBlock(props, &out);
  std::vector<CustomProperty> back;
  ql::ParseCustomPropertyBlock(&back, out.Handle());
  EXPECT_EQ(back, props);
}

// ---- Parsing -------------------------------------------------------------------------

struct ParseCase {
  const char* label;
  std::u16string_view units;
  RawProperty expected[3];
  std::size_t count;
};
// Two kinds of bad entry are told apart. An empty name skips that entry and reading goes on, while
// a missing mark, an unknown type or a refused value ends the reading and keeps what came before.
// An entry counts only when its own NUL lies inside the block: NoListTerminator gives both
// entries, LastEntryUnterminated only the first. An empty entry is the list terminator, and
// whatever follows it is ignored.
const ParseCase kParseCases[] = {
    {"OnlyTerminator", u"\0"sv, {}, 0},
    {"OneInt32", u"Ver\u0001Int32\u0001\u00013\0\0"sv, {{u"Ver", u"Int32", u"3"}}, 1},
    {"BooleanCaseSensitiveKeepsEarlier",
     u"A\u0001String\u0001\u0001x\0B\u0001Boolean\u0001\u0001true\0C\u0001String\u0001\u0001y\0\0"sv,
     {{u"A", u"String", u"x"}},
     1},
    {"StringEmptyValueKept", u"N\u0001String\u0001\u0001\0\0"sv, {{u"N", u"String", u""}}, 1},
    {"Int32EmptyValueEnds", u"N\u0001Int32\u0001\u0001\0M\u0001String\u0001\u0001v\0\0"sv, {}, 0},
    {"DoubleNotChecked", u"D\u0001Double\u0001\u0001abc\0\0"sv, {{u"D", u"Double", u"abc"}}, 1},
    {"EmptyNameSkippedParseGoesOn", u"\u0001String\u0001\u0001v\0B\u0001Int32\u0001\u00015\0\0"sv,
     {{u"B", u"Int32", u"5"}}, 1},
    {"TextBeforeThirdMarkIgnored", u"A\u0001String\u0001junk\u0001v\0\0"sv, {{u"A", u"String", u"v"}}, 1},
    {"ValueMayHoldMark", u"A\u0001String\u0001\u0001x\u0001y\0\0"sv, {{u"A", u"String", u"x\u0001y"}}, 1},
    {"UnknownTypeEnds", u"A\u0001String\u0001\u0001v\0B\u0001Text\u0001\u0001w\0C\u0001String\u0001\u0001z\0\0"sv,
     {{u"A", u"String", u"v"}}, 1},
    {"TypeNameCaseSensitive", u"A\u0001string\u0001\u0001v\0\0"sv, {}, 0},
    {"NoNameMarkEnds", u"A\u0001String\u0001\u0001v\0Bare\0\0"sv, {{u"A", u"String", u"v"}}, 1},
    {"NoTypeMarkEnds", u"A\u0001String\0\0"sv, {}, 0},
    {"NoValueMarkEnds", u"A\u0001String\u0001v\0\0"sv, {}, 0},
    {"StopsAtListTerminator", u"A\u0001String\u0001\u0001v\0\0B\u0001String\u0001\u0001w\0\0"sv,
     {{u"A", u"String", u"v"}}, 1},
    {"NoListTerminator", u"A\u0001String\u0001\u0001v\0B\u0001Int32\u0001\u00012\0"sv,
     {{u"A", u"String", u"v"}, {u"B", u"Int32", u"2"}}, 2},
    {"NoTerminatorAtAll", u"A\u0001String\u0001\u0001v"sv, {}, 0},
    {"LastEntryUnterminated", u"A\u0001String\u0001\u0001v\0B\u0001String\u0001\u0001w"sv,
     {{u"A", u"String", u"v"}}, 1},
    {"MarksOnlyUnterminated", u"\u0001\u0001\u0001\u0001"sv, {}, 0},
    {"BooleanValues", u"T\u0001Boolean\u0001\u0001True\0F\u0001Boolean\u0001\u0001False\0\0"sv,
     {{u"T", u"Boolean", u"True"}, {u"F", u"Boolean", u"False"}}, 2},
};

class ParseCustomPropertyBlockTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCustomPropertyBlockTest, ReadsUntilTheFirstMalformedEntry) {
  const ParseCase& c = GetParam();
  // Each row runs on a fixed and on a moveable block, because the host may hand over either and
  // the result must not depend on it.
  for (std::uint32_t flags : {ql::platform::kGMEM_FIXED, ql::platform::kGMEM_MOVEABLE}) {
    HostBlock block(c.units, flags);
    std::vector<CustomProperty> out(1);  // emptied first
    ql::ParseCustomPropertyBlock(&out, block.Get());
    // Stops here on a wrong count, since the loop below indexes out by the expected count and
    // would otherwise run past its end.
    ASSERT_EQ(out.size(), c.count) << "flags " << flags;
    for (std::size_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(Show(out[i].m_name), Show(c.expected[i].name));
      EXPECT_EQ(out[i].m_typeName, c.expected[i].typeName);
      EXPECT_EQ(Show(out[i].m_value), Show(c.expected[i].value));
      // The flag is derived, not stored in the table: it is 1 only for a Boolean whose value is
      // "True", and 0 for other types and for "False".
      EXPECT_EQ(out[i].m_boolean, c.expected[i].typeName == u"Boolean" && c.expected[i].value == u"True" ? 1 : 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ParseCustomPropertyBlockTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& i) { return std::string(i.param.label); });

TEST(ParseCustomPropertyBlockTest, SetsTheTypeFromItsName) {
  // The two adjacent literals are joined before the sv suffix applies, so the NULs inside both
  // halves are kept. The entries stand in the order of the type numbers, which lets the loop
  // compare m_type with the index.
  HostBlock block(u"A\u0001Boolean\u0001\u0001True\0B\u0001Double\u0001\u00011\0C\u0001Int32\u0001\u00012\0"
                  u"D\u0001String\u0001\u0001s\0\0"sv,
                  ql::platform::kGMEM_FIXED);
  std::vector<CustomProperty> out;
  ql::ParseCustomPropertyBlock(&out, block.Get());
  ASSERT_EQ(out.size(), 4u);
  for (std::uint32_t t = 0; t < 4; ++t) EXPECT_EQ(out[t].m_type, t);
}

// The list starts with two records, so this also checks that the output is emptied before the
// handle is looked at, not only on success.
TEST(ParseCustomPropertyBlockTest, NullBlockGivesNothing) {
  std::vector<CustomProperty> out(2);
  ql::ParseCustomPropertyBlock(&out, nullptr);
  EXPECT_TRUE(out.empty());
}

TEST(ParseCustomPropertyBlockTest, BlockThatCannotBeLockedGivesNothing) {
  // The address of a local variable was never returned by GlobalAlloc, so locking it fails; the
  // reader must then return an empty list without reading through the pointer.
  int notABlock = 0;
  std::vector<CustomProperty> out(2);
  ql::ParseCustomPropertyBlock(&out, &notABlock);
  EXPECT_TRUE(out.empty());
}

TEST(ParseCustomPropertyBlockTest, OddLastByteIsNoUnit) {
  // Without its last byte the list terminator is gone, but the entry is whole.
  HostBlock block(u"A\u0001String\u0001\u0001v\0"sv, ql::platform::kGMEM_FIXED, true);
  std::vector<CustomProperty> out;
  ql::ParseCustomPropertyBlock(&out, block.Get());
  // The block has 12 units and one stray byte, 25 bytes in all. Reading ends at byte 24, so the
  // stray byte neither starts another entry nor costs the complete one.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].m_value, u"v");
}

TEST(ParseCustomPropertyBlockTest, HostsBlockStaysAsItWas) {
  HostBlock block(u"A\u0001String\u0001\u0001v\0\0"sv, ql::platform::kGMEM_MOVEABLE);
  ASSERT_NE(ql::platform::GlobalLock(block.Get()), nullptr);  // the host holds one lock
  std::vector<CustomProperty> out;
  ql::ParseCustomPropertyBlock(&out, block.Get());
  EXPECT_EQ(out.size(), 1u);
  // 13 units of 2 bytes each: 1 for the name, 6 for the type name, 3 marks, 1 for the value and 2
  // NULs.
  EXPECT_EQ(ql::platform::GlobalSize(block.Get()), 26u);  // not freed
  // GlobalUnlock returns false once the lock count reaches zero. With the host's single lock left,
  // this call brings it there; a lock forgotten by the parser would leave the count at 1 and
  // return true.
  EXPECT_FALSE(ql::platform::GlobalUnlock(block.Get()));  // the parse took its own lock back
}

}  // namespace
