/*
 * Tests TsxCrypt in four areas. The first is an RC2 cipher in CBC mode whose padding always adds
 * bytes. The second is two built-in text keys, S and P, that produce upper-case hex. The third is
 * a stream kind U that uses a built-in key until user credentials are set. The fourth is the
 * rebuilding of key material by Finalise and Initialise. Text decryption returns its input
 * unchanged whenever it cannot decrypt.
 */
#include "persistence/sxCrypt.h"

#include <QBuffer>
#include <gtest/gtest.h>

TEST(Crypt, RC2WithA128BitEffectiveKeyMatchesTheRFC2268Vector)
{
  const QByteArray key = QByteArray::fromHex("88bca90e90875a7f0f79c384627bafb2");
  const QByteArray cipher = TsxCrypt::CipherEncrypt(key, QByteArray(8, '\0'));
  // With a zero IV the first CBC block is the plain RC2 block; a full padding block follows.
  ASSERT_EQ(cipher.size(), 16);
  EXPECT_EQ(cipher.left(8).toHex(), QByteArray("2269552ab0f85ca6"));
  QByteArray plain;
  ASSERT_TRUE(TsxCrypt::CipherDecrypt(key, cipher, plain));
  EXPECT_EQ(plain, QByteArray(8, '\0'));
}

TEST(Crypt, CipherRefusesBadPaddingAndPartialBlocks)
{
  const QByteArray key = QByteArray::fromHex("88bca90e90875a7f0f79c384627bafb2");
  const QByteArray other = QByteArray::fromHex("00112233445566778899aabbccddeeff");
  const QByteArray cipher = TsxCrypt::CipherEncrypt(key, QByteArrayLiteral("семейный бюджет"));
  QByteArray plain = "untouched";
  // Cutting three bytes leaves a partial block, which is refused. The output is emptied rather
  // than left holding its old text.
  EXPECT_FALSE(TsxCrypt::CipherDecrypt(key, cipher.left(cipher.size() - 3), plain));
  EXPECT_TRUE(plain.isEmpty());
  EXPECT_FALSE(TsxCrypt::CipherDecrypt(key, QByteArray(), plain));
  // A wrong key almost never yields valid padding; this pair is checked not to.
  EXPECT_FALSE(TsxCrypt::CipherDecrypt(other, cipher, plain));
}

TEST(Crypt, StreamsOfKindURoundTripWithTheirCiphertextLengths)
{
  struct Case
  {
    int plainSize;
    int cipherSize;
  };
  // Ciphertext length is the plain length rounded up to the next multiple of 8, plus a whole extra
  // block when it already is a multiple: 0 gives 8, 1 gives 8, 8 gives 16 and 1000 gives 1008.
  for (const Case c : {Case{0, 8}, Case{1, 8}, Case{8, 16}, Case{1000, 1008}}) {
    SCOPED_TRACE(c.plainSize);
    QByteArray plain(c.plainSize, Qt::Uninitialized);
    for (int i = 0; i < c.plainSize; ++i)
      plain[i] = static_cast<char>(i * 37 + 11);
    QBuffer source(&plain);
    source.open(QIODevice::ReadOnly);
    source.seek(c.plainSize / 2); // encryption always starts at the beginning
    QByteArray cipher;
    QBuffer encrypted(&cipher);
    encrypted.open(QIODevice::ReadWrite);
    ASSERT_TRUE(TsxCrypt::EncryptU(source, encrypted));
    EXPECT_EQ(cipher.size(), c.cipherSize);
    if (c.plainSize > 0) {
      EXPECT_NE(cipher.left(c.plainSize), plain);
    }

    QByteArray back;
    QBuffer decrypted(&back);
    decrypted.open(QIODevice::ReadWrite);
    // The encrypted buffer sits at its end after writing, yet DecryptU still recovers the plain
    // text, so it too reads from the start.
    ASSERT_TRUE(TsxCrypt::DecryptU(encrypted, decrypted));
    EXPECT_EQ(back, plain);
  }
}

TEST(Crypt, KeysAreStableAcrossInitialisationAndDifferByKind)
{
  const QByteArray text = QByteArrayLiteral("Tallyra");
  const QByteArray s = TsxCrypt::EncryptS(text);
  const QByteArray p = TsxCrypt::EncryptP(text);
  EXPECT_NE(s, p);
  // EncryptS yields upper-case hexadecimal of the cipher bytes.
  EXPECT_EQ(s, s.toUpper());
  EXPECT_EQ(s.size(), 16 * 1); // 7 bytes pad to one block, two hex digits per byte
  EXPECT_EQ(QByteArray::fromHex(s).size(), 8);

  // Files encrypted by one run must open in the next: the material is rebuilt the same.
  QByteArray plain = QByteArrayLiteral("<a/>");
  QBuffer source(&plain);
  source.open(QIODevice::ReadOnly);
  QByteArray cipher;
  QBuffer encrypted(&cipher);
  encrypted.open(QIODevice::ReadWrite);
  ASSERT_TRUE(TsxCrypt::EncryptU(source, encrypted));
  // Finalise followed by Initialise must rebuild the same keys. The S and P results match byte for
  // byte, and the U stream written before the rebuild still decrypts after it.
  TsxCrypt::Finalise();
  TsxCrypt::Initialise();
  EXPECT_EQ(TsxCrypt::EncryptS(text), s);
  EXPECT_EQ(TsxCrypt::EncryptP(text), p);
  QByteArray back;
  QBuffer decrypted(&back);
  decrypted.open(QIODevice::ReadWrite);
  ASSERT_TRUE(TsxCrypt::DecryptU(encrypted, decrypted));
  EXPECT_EQ(back, plain);
}

TEST(Crypt, TextsRoundTripAndBadCiphertextComesBackUnchanged)
{
  const QString russian = QStringLiteral("Сбережения на отпуск 2024");
  EXPECT_EQ(TsxCrypt::DecryptS(TsxCrypt::EncryptS(russian)), russian);
  EXPECT_EQ(TsxCrypt::DecryptP(TsxCrypt::EncryptP(russian)), russian);
  EXPECT_TRUE(TsxCrypt::EncryptS(QString()).isEmpty());
  EXPECT_TRUE(TsxCrypt::DecryptP(QByteArray()).isEmpty());

  const struct
  {
    const char* name;
    QByteArray text;
  } bad[] = {
    {"not hexadecimal", "not a ciphertext"},
    {"odd length", "ABC"},
    {"one block of the wrong key", TsxCrypt::EncryptP(QByteArrayLiteral("x"))},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    // Undecryptable input comes back as given: text that is not hex, an odd number of digits, or a
    // block made with the P key.
    EXPECT_EQ(TsxCrypt::DecryptS(c.text), c.text);
  }
  EXPECT_EQ(TsxCrypt::DecryptS(QStringLiteral("неверно")), QStringLiteral("неверно"));
}

TEST(Crypt, UserTextsNeedCredentials)
{
  EXPECT_FALSE(TsxCrypt::UserSecurityAvailable());
  // With no credentials set, encrypting user text yields an empty result.
  EXPECT_TRUE(TsxCrypt::EncryptU(QStringLiteral("секрет")).isEmpty());

  struct Case
  {
    const char* name;
    QString login;
    QString password;
  };
  // Three sets are refused: a login of four characters, a password of 101 characters, and a
  // password equal to the login when case is ignored. Each refusal leaves user security
  // unavailable.
  const Case refused[] = {
    {"login too short", QStringLiteral("anna"), QStringLiteral("password1")},
    {"password too long", QStringLiteral("annushka"), QString(101, QLatin1Char('x'))},
    {"same text in another case", QStringLiteral("Annushka"), QStringLiteral("aNNUSHKA")},
  };
  QByteArray plain = QByteArrayLiteral("<doc/>");
  QBuffer source(&plain);
  source.open(QIODevice::ReadOnly);
  QByteArray before;
  QBuffer beforeBuffer(&before);
  beforeBuffer.open(QIODevice::ReadWrite);
  ASSERT_TRUE(TsxCrypt::EncryptU(source, beforeBuffer));
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(TsxCrypt::SetCurrentUserCredentials(c.login, c.password));
    EXPECT_FALSE(TsxCrypt::UserSecurityAvailable());
  }

  // A seven-character Cyrillic login, split over two literals, and an eight-character password are
  // accepted.
  ASSERT_TRUE(TsxCrypt::SetCurrentUserCredentials(QStringLiteral("Анна"
                                                                 "шка"),
                                                  QStringLiteral("пароль-1")));
  EXPECT_TRUE(TsxCrypt::UserSecurityAvailable());
  const QString secret = QStringLiteral("секрет");
  const QString cipher = TsxCrypt::EncryptU(secret);
  EXPECT_FALSE(cipher.isEmpty());
  EXPECT_EQ(TsxCrypt::DecryptU(cipher), secret);
  // The user's key differs from the built-in one.
  QByteArray after;
  QBuffer afterBuffer(&after);
  afterBuffer.open(QIODevice::ReadWrite);
  // The same source buffer is read a second time. EncryptU starts from the beginning, so the
  // comparison below tests the key and not a different input.
  ASSERT_TRUE(TsxCrypt::EncryptU(source, afterBuffer));
  EXPECT_NE(after, before);
}
