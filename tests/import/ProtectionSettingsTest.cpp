// ProtectionSettingsTest.cpp - w:documentProtection and qmProtect on small fragments in both
// WordprocessingML namespaces, and through the settings part of a package.
#include "import/parts/ProtectionSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "HandlerWalk.h"
#include "TestPackage.h"
#include "protection/ProtectionText.h"

namespace ql {
namespace {

constexpr const char* kQm = "http://schemas.qm34.org/wpx/2025/main";

// The prefix is declared on the element itself, so the fragment can stand anywhere. Attributes
// still need qm: unless a test leaves it out on purpose.
std::string QmProtect(const std::string& attributes) {
  return std::string("<qm:qmProtect xmlns:qm=\"") + kQm + "\" " + attributes + "/>";
}

// The base64 lengths matter to the tests: 28 characters with one pad decode to a hash of 20 bytes,
// and 24 with two pads to a salt of 16 bytes.
const std::string kSha1Protection =
    "<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\" w:cryptProviderType=\"rsaFull\" "
    "w:cryptAlgorithmClass=\"hash\" w:cryptAlgorithmType=\"typeAny\" w:cryptAlgorithmSid=\"4\" "
    "w:cryptSpinCount=\"100000\" w:hash=\"AAECAwQFBgcICQoLDA0ODxAREhM=\" w:salt=\"AAECAwQFBgcICQoLDA0ODw==\"/>";

// The parameter chooses the strict namespace when true, so every TEST_P here runs in both.
class ProtectionSettingsTest : public ::testing::TestWithParam<bool> {
protected:
  // The importer lives as long as the test, so a second Walk in one test starts from the state the
  // first one left.
  void Walk(const std::string& children) { test::WalkFragment(importer, children, ProtectionSettingsHandler, GetParam()); }
  CWpxImporter importer;
};

TEST_P(ProtectionSettingsTest, TheLegacyFormIsReadAndCompleted) {
  Walk(kSha1Protection);
  const DocumentProtection& r = importer.m_protection;
  EXPECT_EQ(r.edit, DocumentProtection::kReadOnly);
  // Index, name and algId are not in the markup. They are filled in from cryptAlgorithmSid 4, as
  // the provider number 1 is from rsaFull.
  EXPECT_EQ(r.algorithmIndex, 7);
  EXPECT_EQ(std::u16string(r.algorithmName.View()), u"SHA-1");
  EXPECT_EQ(r.providerTypeNumber, 1u);
  EXPECT_EQ(r.algId, 32772u);
  EXPECT_EQ(r.spinCount, 100000u);
  EXPECT_EQ(r.hash.size(), 20u);
  EXPECT_EQ(r.saltLength, 16u);
}

TEST_P(ProtectionSettingsTest, TheAlgorithmNameFormAndALaterAttributeWins) {
  // hash decodes to 3 bytes and hashValue to 4, so the length alone shows which was kept. This
  // form names its algorithm directly, and SHA-512 gives index 10 and algId 0x800E.
  Walk("<w:documentProtection w:edit=\"forms\" w:formatting=\"1\" w:algorithmName=\"SHA-512\" "
       "w:hash=\"AAEC\" w:hashValue=\"AAECAw==\" w:saltValue=\"AAEC\" w:spinCount=\"5\" o:edit=\"readOnly\"/>");
  const DocumentProtection& r = importer.m_protection;
  EXPECT_EQ(r.edit, DocumentProtection::kForms) << "not the other namespace's";
  EXPECT_EQ(r.hash.size(), 4u) << "the later of hash and hashValue";
  EXPECT_EQ(r.formatting, 1);
  EXPECT_EQ(r.algorithmIndex, 10);
  EXPECT_EQ(r.algId, 0x800Eu);
  EXPECT_EQ(r.spinCount, 5u);
}

TEST_P(ProtectionSettingsTest, AnElementWithoutAttributesIsCompleted) {
  Walk("<w:documentProtection/>");
  // An index of -1 stands for no known algorithm.
  EXPECT_EQ(importer.m_protection.algorithmIndex, -1);
  EXPECT_EQ(importer.m_protection.edit, DocumentProtection::kNone);
}

TEST_P(ProtectionSettingsTest, AKeyAfterTheHashBelongsToIt) {
  Walk(kSha1Protection + QmProtect("qm:doch=\"12345\" qm:doceh=\"0\" qm:perm=\"4095\" qm:none=\"1\""));
  EXPECT_EQ(importer.m_protection.legacyKey, 12345u);
  EXPECT_EQ(importer.m_protection.keyVerified, 0);
  // Only the low ten bits of perm are kept, and 0x400 is added to mark that a perm was read: 4095
  // & 0x3FF is 0x3FF, so the flags are 0x7FF.
  EXPECT_EQ(importer.m_protectionFlags, 0x3FFu | 0x400u);
  EXPECT_TRUE(importer.m_noProtection);
}

TEST_P(ProtectionSettingsTest, AKeyBeforeTheHashIsDropped) {
  // The order decides here: the same key is kept when qmProtect follows the hash, as the test
  // above shows.
  Walk(QmProtect("qm:doch=\"12345\"") + kSha1Protection);
  EXPECT_EQ(importer.m_protection.legacyKey, 0u);
}

TEST_P(ProtectionSettingsTest, QmProtectReadsOnlyItsOwnNamespace) {
  Walk(QmProtect("w:perm=\"3\" qm:none=\"off\""));
  // Without a perm of its own the flags stay at their starting value of 0x3FF, and the 0x400 bit
  // stays clear.
  EXPECT_EQ(importer.m_protectionFlags, 0x3FFu) << "a w: attribute is not the maker's";
  EXPECT_FALSE(importer.m_noProtection);
  Walk(QmProtect("perm=\"2\""));
  EXPECT_EQ(importer.m_protectionFlags, 0x402u) << "an unprefixed attribute takes its element's namespace";
  // The last walk left 0x402 behind, so the flags are put back to show that an unreadable perm
  // changes nothing.
  importer.m_protectionFlags = 0x3FF;
  Walk(QmProtect("qm:perm=\"x\" qm:doceh=\"maybe\""));
  EXPECT_EQ(importer.m_protectionFlags, 0x3FFu);
  Walk(QmProtect("qm:perm=\"+66\""));
  // A leading plus sign is accepted: 66 is 0x42, and with 0x400 that gives 0x442.
  EXPECT_EQ(importer.m_protectionFlags, 0x442u);
}

INSTANTIATE_TEST_SUITE_P(Namespaces, ProtectionSettingsTest, ::testing::Values(false, true),
                         [](const auto& i) { return std::string(i.param ? "Strict" : "Transitional"); });

TEST(SettingsPartTest, ProtectionReachesTheImporter) {
  test::PackageBuilder p;
  p.body = "<w:p><w:r><w:t>x</w:t></w:r></w:p>";
  p.DocumentPart("settings", "settings.xml", "settings",
                 "<w:zoom w:percent=\"100\"/>" + kSha1Protection + QmProtect("qm:doch=\"99\""),
                 "settings");
  // back() is the settings part only while it is the last one added, and the first '>' must be the
  // one that closes its root start tag.
  p.parts.back().content.insert(p.parts.back().content.find('>'), std::string(" xmlns:qm=\"") + kQm + "\"");
  test::ImportRun run(p);
  const DocumentProtection& r = run.Importer().m_protection;
  EXPECT_EQ(r.edit, DocumentProtection::kReadOnly);
  EXPECT_EQ(r.algId, 32772u);
  // The key survives because qmProtect follows documentProtection in the part, the same order rule
  // as in the fragment tests.
  EXPECT_EQ(r.legacyKey, 99u);
}

}  // namespace
}  // namespace ql
