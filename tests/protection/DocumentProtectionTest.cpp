// DocumentProtectionTest.cpp - the record's setters and what completion derives.
#include "protection/DocumentProtection.h"

#include <gtest/gtest.h>

#include <functional>

#include "protection/ProtectionTables.h"
#include "protection/ProtectionTestSupport.h"

namespace ql {
namespace {

using test::Text;

// The lookups bisect these tables, so a row added out of order could make a name that is present
// go unfound. Order is by UTF-16 code unit, which puts capitals before small letters.
TEST(ProtectionTablesTest, AreSortedForBisection) {
  // The comparison is strict, so two rows with the same name fail the check as well as two in the
  // wrong order.
  auto sorted = [](const auto& table) {
    for (std::size_t i = 1; i < std::size(table); ++i)
      if (!(std::u16string_view(table[i - 1].name) < std::u16string_view(table[i].name))) return false;
    return true;
  };
  EXPECT_TRUE(sorted(kEditKindNames));
  EXPECT_TRUE(sorted(kProviderTypeNames));
  EXPECT_TRUE(sorted(kAlgorithmClassNames));
  EXPECT_TRUE(sorted(kAlgorithmTypeNames));
  EXPECT_TRUE(sorted(kHashAlgorithms));
  EXPECT_EQ(std::u16string_view(kHashAlgorithms[kSha512Index].name), u"SHA-512");
  // Walks sids 1 to 14 and checks that the lookup and the table agree in both directions: sid 14,
  // for example, leads to the SHA-512 row, whose own sid must be 14 again. A sid with no row gives
  // a negative index, which is skipped because it must not be used as a subscript.
  for (std::uint32_t sid = 1; sid < 15; ++sid) {
    const std::int32_t index = AlgorithmIndexForSid(sid);
    if (index >= 0) {
      EXPECT_EQ(kHashAlgorithms[index].sid, sid) << sid;
    }
  }
}

// One row of the setter table: an action on a record and a predicate on the outcome. The predicate
// takes the record as const, so checking cannot change what is checked.
struct SetterCase {
  // Becomes part of the test's name, so it must be unique among the rows and hold nothing but
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  std::function<void(DocumentProtection&)> set;
  std::function<bool(const DocumentProtection&)> holds;
};
// Rows such as SpinMinusFiveIsZero first store another value (7), so that the expected 0 must come
// from the setter and not from the default. Rejected input differs by field: an unknown algorithm
// name keeps its text with index -1, while a malformed AlgIdExt loses its text too. The AlgId row
// sets class and type to -1 beforehand because the setter fills unset fields; 0x8004 then gives
// class 1, type 1 and sid 4.
const SetterCase kSetters[] = {
    {"EditNotInTheTableIsNone", [](auto& r) { r.SetEdit(u"comment"); }, [](auto& r) { return r.edit == 2; }},
    {"EditReadOnly", [](auto& r) { r.SetEdit(u"readOnly"); }, [](auto& r) { return r.edit == 3; }},
    {"EditIsCaseSensitive", [](auto& r) { r.SetEdit(u"ReadOnly"); }, [](auto& r) { return r.edit == 2; }},
    {"EnforcementYesIsOn", [](auto& r) { r.enforcement = 0; r.SetEnforcement(u"yes"); }, [](auto& r) { return r.enforcement == 1; }},
    {"EnforcementEmptyIsOn", [](auto& r) { r.enforcement = 0; r.SetEnforcement(u""); }, [](auto& r) { return r.enforcement == 1; }},
    {"FormattingOffIsOff", [](auto& r) { r.formatting = 1; r.SetFormatting(u"off"); }, [](auto& r) { return r.formatting == 0; }},
    {"FormattingFalseIsOff", [](auto& r) { r.formatting = 1; r.SetFormatting(u"false"); }, [](auto& r) { return r.formatting == 0; }},
    {"LowerCaseAlgorithmKeepsItsTextButNoIndex", [](auto& r) { r.SetAlgorithmName(u"sha-512"); },
     [](auto& r) { return Text(r.algorithmName) == u"sha-512" && r.algorithmIndex == -1; }},
    {"AlgorithmName", [](auto& r) { r.SetAlgorithmName(u"SHA-256"); }, [](auto& r) { return r.algorithmIndex == 8; }},
    {"SidEightIsNone", [](auto& r) { r.SetCryptAlgorithmSid(u"8"); }, [](auto& r) { return r.algorithmSid == 0; }},
    {"SidFourteen", [](auto& r) { r.SetCryptAlgorithmSid(u"14"); }, [](auto& r) { return r.algorithmSid == 14; }},
    {"SidFifteenIsNone", [](auto& r) { r.SetCryptAlgorithmSid(u"15"); }, [](auto& r) { return r.algorithmSid == 0; }},
    {"AlgIdExtEightDigits", [](auto& r) { r.SetAlgIdExt(u"0000800E"); },
     [](auto& r) { return r.algIdExtNumber == 0x800E && Text(r.algIdExt) == u"0000800E"; }},
    {"AlgIdExtNotHexIsEmptied", [](auto& r) { r.SetAlgIdExt(u"0000800G"); },
     [](auto& r) { return r.algIdExtNumber == -1 && r.algIdExt.empty(); }},
    {"AlgIdExtZeroKeepsItsText", [](auto& r) { r.SetAlgIdExt(u"0"); },
     [](auto& r) { return r.algIdExtNumber == 0 && Text(r.algIdExt) == u"0"; }},
    {"ProviderTypeExtShortIsEmptied", [](auto& r) { r.SetCryptProviderTypeExt(u"18"); },
     [](auto& r) { return r.providerTypeExtNumber == -1 && r.providerTypeExt.empty(); }},
    {"HashAboveLatinOneDecodesToNothing", [](auto& r) { r.SetHashValue(u"AAEC\u0100"); },
     [](auto& r) { return r.hash.empty() && r.digestLength == 0 && Text(r.hashText) == u"AAEC\u0100"; }},
    {"HashDecodes", [](auto& r) { r.SetHashValue(u"AAECAw=="); },
     [](auto& r) { return r.hash.size() == 4 && r.digestLength == 4; }},
    {"EmptyHashKeepsTheDigestLength", [](auto& r) { r.digestLength = 20; r.SetHashValue(u""); },
     [](auto& r) { return r.hashText.empty() && r.digestLength == 20; }},
    {"Salt", [](auto& r) { r.SetSaltValue(u"AAECAwQFBgcICQoLDA0ODw=="); }, [](auto& r) { return r.saltLength == 16; }},
    {"SpinMinusFiveIsZero", [](auto& r) { r.spinCount = 7; r.SetSpinCount(u"-5"); }, [](auto& r) { return r.spinCount == 0; }},
    {"SpinWithExponentIsZero", [](auto& r) { r.spinCount = 7; r.SetSpinCount(u"1e5"); }, [](auto& r) { return r.spinCount == 0; }},
    {"ProviderTypeUnknown", [](auto& r) { r.SetCryptProviderType(u"rsaaes"); }, [](auto& r) { return r.providerType == -1; }},
    {"ClassCustom", [](auto& r) { r.SetCryptAlgorithmClass(u"custom"); }, [](auto& r) { return r.algorithmClass == 0; }},
    {"TypeUnknown", [](auto& r) { r.SetCryptAlgorithmType(u"any"); }, [](auto& r) { return r.algorithmType == -1; }},
    {"ProviderNumberOneIsRsaFull", [](auto& r) { r.SetProviderTypeNumber(u"1"); },
     [](auto& r) { return r.providerTypeNumber == 1 && r.providerType == 2; }},
    {"ProviderNumberTwentyFourIsRsaAes", [](auto& r) { r.SetProviderTypeNumber(u"+24"); },
     [](auto& r) { return r.providerTypeNumber == 24 && r.providerType == 1; }},
    {"ProviderNumberKeepsASetType", [](auto& r) { r.providerType = 0; r.SetProviderTypeNumber(u"1"); },
     [](auto& r) { return r.providerType == 0; }},
    {"ProviderNumberWithSpaceIsZero", [](auto& r) { r.SetProviderTypeNumber(u" 1"); },
     [](auto& r) { return r.providerTypeNumber == 0 && r.providerType == -1; }},
    {"AlgIdFillsUnsetClassTypeAndSid", [](auto& r) { r.algorithmClass = r.algorithmType = -1; r.SetAlgId(0x8004); },
     [](auto& r) { return r.algId == 0x8004 && r.algorithmClass == 1 && r.algorithmType == 1 && r.algorithmSid == 4; }},
    {"AlgIdOfNoAcceptedSid", [](auto& r) { r.SetAlgId(0x8008); }, [](auto& r) { return r.algorithmSid == 0; }},
};
// Gives the table its own suite; a row needs no state beyond the record that the test body makes.
class SetterTest : public ::testing::TestWithParam<SetterCase> {};
TEST_P(SetterTest, GivesItsValue) {
  // A new record for this row, so fields the row does not set are at their defaults and no row
  // depends on another.
  DocumentProtection record;
  GetParam().set(record);
  EXPECT_TRUE(GetParam().holds(record));
}
// The generator turns the row's name into the test's name, so a failure reports the row by name
// instead of by its position in the table.
INSTANTIATE_TEST_SUITE_P(Rows, SetterTest, ::testing::ValuesIn(kSetters),
                         [](const auto& i) { return std::string(i.param.name); });

// Completion works outward from the sid: 4 selects table row 7, which supplies the name SHA-1 and
// a digest length of 20 bytes. The provider type, not set here, becomes 2 with number 1, and the
// identifier becomes 0x8004, the same value that the AlgId setter maps back to sid 4.
TEST(CompleteTest, SidFourGivesSha1AndItsIdentifiers) {
  DocumentProtection record;
  record.SetCryptAlgorithmSid(u"4");
  record.SetCryptAlgorithmClass(u"hash");
  record.SetCryptAlgorithmType(u"typeAny");
  record.Complete(true);
  EXPECT_EQ(Text(record.algorithmName), u"SHA-1");
  EXPECT_EQ(record.algorithmIndex, 7);
  EXPECT_EQ(record.digestLength, 20u);
  EXPECT_EQ(record.providerType, 2);
  EXPECT_EQ(record.providerTypeNumber, 1u);
  EXPECT_EQ(record.algId, 0x8004u);
}

// The lower-case name matches no table row, so there is no index from which to derive an
// identifier or a sid. The provider number does not depend on the algorithm: rsaAES gives 24 by
// itself.
TEST(CompleteTest, AnUnknownNameFillsOnlyTheProviderNumber) {
  DocumentProtection record;
  record.SetAlgorithmName(u"sha-512");
  record.SetCryptProviderType(u"rsaAES");
  record.Complete(true);
  EXPECT_EQ(record.algorithmIndex, -1);
  EXPECT_EQ(record.providerTypeNumber, 24u);
  EXPECT_EQ(record.algId, 0u);
  EXPECT_EQ(record.algorithmSid, 0u);
}

// Sid 4 alone would lead to index 7 and 0x8004, as in the first completion test. With a valid
// extended identifier present, the record keeps index -1 and identifier 0, so nothing is derived
// that could contradict the extension.
TEST(CompleteTest, AnAlgIdExtStopsTheDerivation) {
  DocumentProtection record;
  record.SetCryptAlgorithmSid(u"4");
  record.SetAlgIdExt(u"0000800C");
  record.Complete(true);
  EXPECT_EQ(record.algorithmIndex, -1);
  EXPECT_EQ(record.algId, 0u);
}

// A bare key is a legacy key with no algorithm, salt or hash beside it. With true as its argument,
// Complete may build all of these from the key, choosing SHA-512 (row 10) with 100000 rounds.
TEST(CompleteTest, ABareLegacyKeyGetsASha512HashWhenAllowed) {
  test::CryptoSeamScope seams;
  seams.FixedSalt();
  DocumentProtection record;
  record.legacyKey = 0x64CEED7E;
  // Cleared by hand so that the 1 expected below must have been set by Complete once it had the
  // hash.
  record.keyVerified = 0;
  record.Complete(true);
  EXPECT_EQ(record.algorithmIndex, 10);
  EXPECT_EQ(record.spinCount, 100000u);
  EXPECT_EQ(record.hash.size(), 64u);
  EXPECT_EQ(record.keyVerified, 1);
  EXPECT_EQ(record.algId, 0x800Eu);
  EXPECT_EQ(record.providerTypeNumber, 24u);
}

// With false, Complete still settles on SHA-512 and makes the 16-byte salt, but computes no
// digest. IsLegacySha512 is true for a record in that state, and the hash can be computed from it
// later.
TEST(CompleteTest, ABareLegacyKeyGetsOnlyASaltWhenNotAllowed) {
  test::CryptoSeamScope seams;
  seams.FixedSalt();
  DocumentProtection record;
  record.legacyKey = 0x64CEED7E;
  record.Complete(false);
  EXPECT_EQ(record.algorithmIndex, 10);
  EXPECT_EQ(record.saltLength, 16u);
  EXPECT_TRUE(record.hash.empty());
  EXPECT_TRUE(record.IsLegacySha512());
}

// A failed salt leaves the record unchanged, so its key is still bare afterwards. Complete has to
// take the failure as the end, because a further attempt would start from the same state and fail
// again.
TEST(CompleteTest, AFailingGeneratorEndsTheLoop) {
  test::CryptoSeamScope seams;
  seams.FailRandom();
  DocumentProtection record;
  record.legacyKey = 0x64CEED7E;
  record.Complete(true);  // must return
  EXPECT_EQ(record.algorithmIndex, -1);
  EXPECT_TRUE(record.hash.empty());
  EXPECT_TRUE(record.salt.empty());
}

// The salt and algorithm are given, so the digest is the step that fails here. The key must not be
// marked as verified when no hash was made from it.
TEST(CompleteTest, AFailingHashLeavesTheKeyUnverified) {
  test::CryptoSeamScope seams;
  // Zero lets no digest succeed, so the very first one fails.
  seams.FixedSalt().FailDigestAfter(0);
  DocumentProtection record;
  record.SetAlgorithmName(u"SHA-512");
  record.SetSaltValue(u"AAECAwQFBgcICQoLDA0ODw==");
  record.legacyKey = 0x64CEED7E;
  record.Complete(true);
  EXPECT_TRUE(record.hash.empty());
  EXPECT_EQ(record.keyVerified, 0);
}

// The record is filled through setters and by direct assignment, covering texts, decoded bytes,
// numbers and flags, since a value surviving Clear would leak into the next use of the record.
TEST(ClearTest, RestoresEveryDefault) {
  DocumentProtection record;
  record.SetEdit(u"forms");
  record.SetHashValue(u"AAEC");
  record.SetSaltValue(u"AAEC");
  record.SetAlgorithmName(u"MD5");
  record.cryptProvider.Assign(std::u16string_view(u"p"));
  record.legacyKey = 5;
  record.enforceOnExport = record.noRestriction = 1;
  record.Clear();
  // Comparing with a new record keeps the check right if the default edit kind changes.
  DocumentProtection fresh;
  EXPECT_EQ(record.edit, fresh.edit);
  EXPECT_TRUE(record.hash.empty() && record.salt.empty() && record.hashText.empty() && record.saltText.empty());
  EXPECT_TRUE(record.algorithmName.empty() && record.cryptProvider.empty());
  EXPECT_EQ(record.legacyKey, 0u);
  EXPECT_EQ(record.algorithmIndex, -1);
  // Both flags were set to 1, so a sum of 0 shows that both were reset.
  EXPECT_EQ(record.enforceOnExport + record.noRestriction, 0);
}

}  // namespace
}  // namespace ql
