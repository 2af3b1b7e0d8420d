#pragma once
// Encryption of texts and whole streams with keys derived in memory.
//
// Three key kinds: S and P serve the unit's own key building and the text operations,
// U encrypts documents (the ".xdt" form). Each key is the SHA-1 of a hash prefix followed
// by the kind's key material; its first 16 bytes are an RC2 key with 128 effective bits,
// used in CBC mode with a zero IV and PKCS#5 padding over the whole message. The key
// material is built once (Initialise) from fixed texts of the program and never leaves
// memory. Buffers that held keys or plain data are zero-filled before they are freed.

#include <QByteArray>
#include <QString>

class QIODevice;

class TsxCrypt
{
public:
  // Builds the key material (module initialisation). Safe to call again: it rebuilds the
  // same material and forgets the user credentials.
  static void Initialise();
  // Zero-fills and frees the key material (module finalisation).
  static void Finalise();

  // Texts: ciphertext is upper-case hexadecimal; empty input gives an empty result.
  // The wide variants go through the Windows-1251 code page. A failed encryption raises
  // a file error (EncryptFailedText); a failed decryption gives back the input unchanged.
  static QByteArray EncryptS(const QByteArray& AText);
  static QString EncryptS(const QString& AText);
  static QByteArray DecryptS(const QByteArray& AHex);
  static QString DecryptS(const QString& AHex);
  static QByteArray EncryptP(const QByteArray& AText);
  static QString EncryptP(const QString& AText);
  static QByteArray DecryptP(const QByteArray& AHex);
  static QString DecryptP(const QString& AHex);
  // As above with key U, but empty whenever UserSecurityAvailable() is false.
  static QByteArray EncryptU(const QByteArray& AText);
  static QString EncryptU(const QString& AText);
  static QByteArray DecryptU(const QByteArray& AHex);
  static QString DecryptU(const QString& AHex);

  // Whole streams with key U (not gated by UserSecurityAvailable). Both start from
  // position 0 of the source and write at the destination's current position. The
  // ciphertext is 1 to 8 bytes longer than the plain bytes. DecryptU answers false and
  // writes nothing when the source is not a ciphertext of key U.
  static bool EncryptU(QIODevice& ASource, QIODevice& ADest);
  // The message of the file error raised when data could not be encrypted.
  static QString EncryptFailedText() { return QStringLiteral("Не удалось зашифровать данные"); }
  static bool DecryptU(QIODevice& ASource, QIODevice& ADest);

  static bool UserSecurityAvailable();
  // True when both texts are 5 to 100 characters long and differ without regard to
  // case; then key U is rebuilt from them.
  static bool SetCurrentUserCredentials(const QString& ALogin, const QString& APassword);

  // The cipher itself: RC2 (16-byte key, 128 effective bits), CBC with a zero IV, PKCS#5
  // padding. Decrypt answers false on a length that is not a whole number of blocks or
  // on bad padding.
  static QByteArray CipherEncrypt(const QByteArray& AKey, const QByteArray& APlain);
  static bool CipherDecrypt(const QByteArray& AKey, const QByteArray& ACipher, QByteArray& APlain);
};
