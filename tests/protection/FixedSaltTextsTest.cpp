// FixedSaltTextsTest.cpp - protection texts made here with the fixed salt, one per hash
// algorithm and hash path, must equal tests/protection/fixed-salt-texts.tsv: the Windows
// check verifies the same file through the DLL, so both platforms agree on every digest.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/GlobalMemory.h"
#include "protection/PasswordFunctions.h"
#include "protection/PasswordHash.h"
#include "protection/ProtectionTestSupport.h"
#include "protection/ProtectionText.h"
#include "frame/Base64.h"

namespace ql {
namespace {

std::string Narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }  // the texts are ASCII

std::string Format(const DocumentProtection& record) {
  SecureText text;
  EXPECT_EQ(FormatProtectionRecord(record, &text), platform::kS_OK);
  return Narrow(text.View());
}

// The hash of the key's text, with the key itself left out of the text.
std::string KeyTextRow(const char16_t* algorithm, const char16_t* password, std::uint32_t spin) {
  DocumentProtection r;
  r.SetEdit(u"readOnly");
  r.SetAlgorithmName(algorithm);
  r.salt.Assign(test::kFixedSalt, 16);
  r.saltLength = 16;
  r.SetSaltValue(u"AAECAwQFBgcICQoLDA0ODw==");
  r.spinCount = spin;
  r.legacyKey = LegacyPasswordHash(password);
  EXPECT_EQ(r.ComputeHash(), platform::kS_OK);
  r.Complete(false);
  r.legacyKey = 0;
  return Format(r);
}

// Another program's form: the hash of the password's own UTF-16LE bytes, in the legacy
// provider attributes when sid is given.
std::string OwnBytesRow(std::int32_t index, const char16_t* password, std::uint32_t spin, const char16_t* sid) {
  std::u16string_view pw(password);
  std::string bytes;
  for (char16_t c : pw) bytes += static_cast<char>(c & 0xFF), bytes += static_cast<char>(c >> 8);
  SecureBytes hash;
  EXPECT_EQ(ComputeSaltedHash(index, test::kFixedSalt, 16, bytes.data(), static_cast<std::uint32_t>(bytes.size()), spin, &hash),
            platform::kS_OK);
  DocumentProtection r;
  r.SetEdit(u"forms");
  if (sid) {
    r.SetCryptProviderType(u"rsaFull");
    r.SetCryptAlgorithmSid(sid);
  } else {
    r.SetAlgorithmName(u"SHA-512");
  }
  r.hash = hash;
  std::u16string text;
  Base64EncodeW(hash.data(), static_cast<std::uint32_t>(hash.size()), &text);
  r.SetHashValue(text);
  r.SetSaltValue(u"AAECAwQFBgcICQoLDA0ODw==");
  r.spinCount = spin;
  r.Complete(false);
  return Format(r);
}

TEST(FixedSaltTextsTest, MatchTheFileTheWindowsCheckVerifies) {
  std::ostringstream made;
  auto row = [&](const char* password, const char* wrong, const std::string& text) {
    made << password << '\t' << wrong << '\t' << text << '\n';
  };
  row("Example", "example", KeyTextRow(u"MD2", u"Example", 1000));
  row("Example", "Exampl", KeyTextRow(u"MD4", u"Example", 1000));
  row("secret", "Secret", KeyTextRow(u"MD5", u"secret", 1000));
  row("secret", "secret2", KeyTextRow(u"SHA-1", u"secret", 1000));
  row("p@ss word", "pass word", KeyTextRow(u"SHA-256", u"p@ss word", 1000));
  row("abcdefghijklmnop", "abcdefghijklmn", KeyTextRow(u"SHA-384", u"abcdefghijklmnop", 1000));
  row("Example", "Other", KeyTextRow(u"SHA-512", u"Example", 100000));
  row("Example", "Other", OwnBytesRow(10, u"Example", 100000, nullptr));
  row("Example", "Other", OwnBytesRow(7, u"Example", 100000, u"4"));
  {
    test::CryptoSeamScope seams;
    seams.FixedSalt();
    QM_HGLOBAL h = EncryptPasswordText(u"Example");
    ASSERT_NE(h, nullptr);
    row("Example", "Other", Narrow(static_cast<const char16_t*>(h)));
    platform::GlobalFree(h);
  }
  std::ifstream in(std::string(QM_SOURCE_DIR) + "/tests/protection/fixed-salt-texts.tsv");
  std::ostringstream committed;
  committed << in.rdbuf();
  EXPECT_EQ(committed.str(), made.str()) << "the texts made here:\n" << made.str();
  // Each row verifies here too, and fails for its wrong password.
  std::istringstream rows(made.str());
  for (std::string line; std::getline(rows, line);) {
    std::istringstream fields(line);
    std::string password, wrong, text;
    std::getline(fields, password, '\t');
    std::getline(fields, wrong, '\t');
    std::getline(fields, text);
    const std::u16string p(password.begin(), password.end()), w(wrong.begin(), wrong.end()), t(text.begin(), text.end());
    EXPECT_EQ(VerifyPasswordText(p.c_str(), t.c_str()), 1) << line;
    EXPECT_EQ(VerifyPasswordText(w.c_str(), t.c_str()), 0) << line;
  }
}

}  // namespace
}  // namespace ql
