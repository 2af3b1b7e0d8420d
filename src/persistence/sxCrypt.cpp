#include "persistence/sxCrypt.h"

#include "core/sxConstants.h"
#include "core/sxNotificatorClass.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>

#include <nettle/arctwo.h>
#include <nettle/sha1.h>

#include <array>
#include <cstring>
#include <mutex>
#include <string.h> // explicit_bzero

namespace {

// Fixed texts of the key material. They stand in for run-time failure messages and the
// product's texts that the key building mixes in; any change makes every ".xdt" file
// written before unreadable, so they never change.
//   - the class name that every pass appends or prepends;
const QByteArray cCryptClassName = QByteArrayLiteral("TsxCrypt");
//   - pass S: the text of an integer division by zero;
const QByteArray cDivisionFailureText = QByteArrayLiteral("Division by zero");
//   - pass P: the text of a failed conversion of a web address to an integer (the
//     doubled quotes are made single by the pass, as the text had them escaped);
const QByteArray cConversionFailureTextP =
  QByteArrayLiteral("''https://tallyra.orvanel.ru/'' is not a valid integer value");
//   - pass U: the maker and the product.
const QByteArray cMakerProductText = QByteArrayLiteral("Orvanel Tallyra");

constexpr int cBlockSize = ARCTWO_BLOCK_SIZE; // 8
constexpr int cKeySize = 16;
constexpr unsigned cEffectiveKeyBits = 128;

enum class TsxKeyKind
{
  kkS,
  kkP,
  kkU
};

void wipe(void* AData, std::size_t ASize)
{
  if (AData && ASize)
    explicit_bzero(AData, ASize);
}

void wipe(QByteArray& A)
{
  if (!A.isEmpty() && !A.isDetached())
    A.detach(); // never wipe bytes that another copy still reads
  wipe(A.data(), static_cast<std::size_t>(A.size()));
  A.clear();
}

void wipe(QString& A)
{
  if (!A.isEmpty() && !A.isDetached())
    A.detach();
  wipe(A.data(), static_cast<std::size_t>(A.size()) * sizeof(QChar));
  A.clear();
}

// Zero-fills the byte array when the scope ends.
class TsxWipeGuard
{
public:
  explicit TsxWipeGuard(QByteArray& A) : FBytes(A) {}
  ~TsxWipeGuard() { wipe(FBytes); }
  TsxWipeGuard(const TsxWipeGuard&) = delete;
  TsxWipeGuard& operator=(const TsxWipeGuard&) = delete;

private:
  QByteArray& FBytes;
};

QByteArray toCodePage(const QString& AText)
{
  QStringEncoder encoder("windows-1251");
  if (!encoder.isValid())
    return AText.toLatin1();
  return encoder.encode(AText);
}

QString fromCodePage(const QByteArray& AText)
{
  QStringDecoder decoder("windows-1251");
  if (!decoder.isValid())
    return QString::fromLatin1(AText);
  return decoder.decode(AText);
}

// The bytes of a text: the first n bytes of its UTF-16 form, n being its length.
QByteArray textBytes(const QByteArray& AText)
{
  QString wide = fromCodePage(AText);
  QByteArray result(reinterpret_cast<const char*>(wide.utf16()), wide.size());
  wipe(wide);
  return result;
}

QByteArray toHex(const QByteArray& ABytes)
{
  static const char digits[] = "0123456789ABCDEF";
  QByteArray result(ABytes.size() * 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < ABytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(ABytes[i]);
    result[2 * i] = digits[b >> 4];
    result[2 * i + 1] = digits[b & 0x0F];
  }
  return result;
}

int hexDigit(char C)
{
  if (C >= '0' && C <= '9')
    return C - '0';
  if (C >= 'A' && C <= 'F')
    return C - 'A' + 10;
  if (C >= 'a' && C <= 'f')
    return C - 'a' + 10;
  return -1;
}

// Two characters per byte; a pair that is no hexadecimal number gives "?"; an odd last
// character is ignored.
QByteArray fromHex(const QByteArray& AHex)
{
  QByteArray result(AHex.size() / 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < result.size(); ++i) {
    const int hi = hexDigit(AHex[2 * i]);
    const int lo = hexDigit(AHex[2 * i + 1]);
    result[i] = (hi < 0 || lo < 0) ? '?' : static_cast<char>(hi * 16 + lo);
  }
  return result;
}

// The unit's state: the hash prefix, one key material per kind and the user flag.
struct TsxCryptState
{
  std::recursive_mutex Lock;
  bool Built = false;
  bool UserSecurity = false;
  QByteArray Prefix;
  QByteArray MaterialS;
  QByteArray MaterialP;
  QByteArray MaterialU;

  QByteArray& Material(TsxKeyKind AKind)
  {
    switch (AKind) {
    case TsxKeyKind::kkS: return MaterialS;
    case TsxKeyKind::kkP: return MaterialP;
    case TsxKeyKind::kkU: break;
    }
    return MaterialU;
  }

  void Clear()
  {
    wipe(Prefix);
    wipe(MaterialS);
    wipe(MaterialP);
    wipe(MaterialU);
    UserSecurity = false;
    Built = false;
  }
};

TsxCryptState& state()
{
  static TsxCryptState instance;
  return instance;
}

// SHA-1 of the prefix and the kind's material; its first 16 bytes are the key.
QByteArray deriveKey(TsxCryptState& S, TsxKeyKind AKind)
{
  sha1_ctx hash;
  sha1_init(&hash);
  sha1_update(&hash, static_cast<std::size_t>(S.Prefix.size()), reinterpret_cast<const uint8_t*>(S.Prefix.constData()));
  const QByteArray& material = S.Material(AKind);
  sha1_update(&hash, static_cast<std::size_t>(material.size()), reinterpret_cast<const uint8_t*>(material.constData()));
  std::array<uint8_t, SHA1_DIGEST_SIZE> digest{};
  sha1_digest(&hash, digest.size(), digest.data());
  QByteArray key(reinterpret_cast<const char*>(digest.data()), cKeySize);
  wipe(digest.data(), digest.size());
  wipe(&hash, sizeof hash);
  return key;
}

void buildKeyMaterial(TsxCryptState& S);

TsxCryptState& builtState()
{
  TsxCryptState& S = state();
  if (!S.Built)
    buildKeyMaterial(S);
  return S;
}

QByteArray encryptBytes(TsxCryptState& S, TsxKeyKind AKind, const QByteArray& APlain)
{
  QByteArray key = deriveKey(S, AKind);
  TsxWipeGuard keyGuard(key);
  return TsxCrypt::CipherEncrypt(key, APlain);
}

bool decryptBytes(TsxCryptState& S, TsxKeyKind AKind, const QByteArray& ACipher, QByteArray& APlain)
{
  QByteArray key = deriveKey(S, AKind);
  TsxWipeGuard keyGuard(key);
  return TsxCrypt::CipherDecrypt(key, ACipher, APlain);
}

QByteArray encryptText(TsxCryptState& S, TsxKeyKind AKind, const QByteArray& AText)
{
  if (AText.isEmpty())
    return {};
  QByteArray cipher = encryptBytes(S, AKind, AText);
  TsxWipeGuard guard(cipher);
  if (cipher.isEmpty())
    sxNotificator::Error<EsxFileOperationError>(TsxCrypt::EncryptFailedText());
  return toHex(cipher);
}

QByteArray decryptText(TsxCryptState& S, TsxKeyKind AKind, const QByteArray& AHex)
{
  if (AHex.isEmpty())
    return {};
  QByteArray cipher = fromHex(AHex);
  TsxWipeGuard guard(cipher);
  QByteArray plain;
  if (!decryptBytes(S, AKind, cipher, plain))
    return AHex;
  return plain;
}

// One pass of the key building. The prefix starts as the seed each time; the working
// text is turned into the kind's material, encrypted once more (with S for the pass S,
// with P for the passes P and U) and the result's bytes become the final material; the
// prefix then becomes the S-encryption of itself.
void buildPass(TsxCryptState& S, TsxKeyKind AKind, QByteArray ASource)
{
  S.Prefix = sxConstants::CryptSeedText;
  QByteArray working = AKind == TsxKeyKind::kkS ? toHex(ASource) : encryptText(S, TsxKeyKind::kkS, ASource);
  wipe(ASource);
  QByteArray& material = S.Material(AKind);
  wipe(material);
  material = textBytes(working);
  QByteArray encrypted = encryptText(S, AKind == TsxKeyKind::kkS ? TsxKeyKind::kkS : TsxKeyKind::kkP, working);
  wipe(working);
  wipe(material);
  material = textBytes(encrypted);
  wipe(encrypted);
  QByteArray prefix = encryptText(S, TsxKeyKind::kkS, S.Prefix);
  wipe(S.Prefix);
  S.Prefix = prefix;
  wipe(prefix);
}

void buildKeyMaterial(TsxCryptState& S)
{
  S.Clear();
  // S: the class name followed by the failure text.
  buildPass(S, TsxKeyKind::kkS, cCryptClassName + cDivisionFailureText);
  // P: the failure text with its doubled quotes made single, followed by the class name.
  QByteArray failureP = cConversionFailureTextP;
  failureP.replace("''", "'");
  buildPass(S, TsxKeyKind::kkP, failureP + cCryptClassName);
  // U: the maker and the product followed by the class name.
  buildPass(S, TsxKeyKind::kkU, cMakerProductText + cCryptClassName);
  S.Built = true;
}

} // namespace

void TsxCrypt::Initialise()
{
  TsxCryptState& S = state();
  std::lock_guard guard(S.Lock);
  buildKeyMaterial(S);
}

void TsxCrypt::Finalise()
{
  TsxCryptState& S = state();
  std::lock_guard guard(S.Lock);
  S.Clear();
}

QByteArray TsxCrypt::CipherEncrypt(const QByteArray& AKey, const QByteArray& APlain)
{
  arctwo_ctx ctx;
  arctwo_set_key_ekb(&ctx, static_cast<std::size_t>(AKey.size()), reinterpret_cast<const uint8_t*>(AKey.constData()),
                     cEffectiveKeyBits);
  const qsizetype padding = cBlockSize - APlain.size() % cBlockSize;
  QByteArray result(APlain.size() + padding, Qt::Uninitialized);
  auto* out = reinterpret_cast<uint8_t*>(result.data());
  std::memcpy(out, APlain.constData(), static_cast<std::size_t>(APlain.size()));
  std::memset(out + APlain.size(), static_cast<int>(padding), static_cast<std::size_t>(padding));
  // CBC with a zero IV: each block is mixed with the previous ciphertext block.
  std::array<uint8_t, cBlockSize> chain{};
  for (qsizetype offset = 0; offset < result.size(); offset += cBlockSize) {
    uint8_t* block = out + offset;
    for (int i = 0; i < cBlockSize; ++i)
      block[i] ^= chain[static_cast<std::size_t>(i)];
    arctwo_encrypt(&ctx, cBlockSize, block, block);
    std::memcpy(chain.data(), block, cBlockSize);
  }
  wipe(&ctx, sizeof ctx);
  return result;
}

bool TsxCrypt::CipherDecrypt(const QByteArray& AKey, const QByteArray& ACipher, QByteArray& APlain)
{
  APlain.clear();
  if (ACipher.isEmpty() || ACipher.size() % cBlockSize != 0)
    return false;
  arctwo_ctx ctx;
  arctwo_set_key_ekb(&ctx, static_cast<std::size_t>(AKey.size()), reinterpret_cast<const uint8_t*>(AKey.constData()),
                     cEffectiveKeyBits);
  QByteArray plain(ACipher.size(), Qt::Uninitialized);
  auto* out = reinterpret_cast<uint8_t*>(plain.data());
  const auto* in = reinterpret_cast<const uint8_t*>(ACipher.constData());
  std::array<uint8_t, cBlockSize> chain{};
  for (qsizetype offset = 0; offset < ACipher.size(); offset += cBlockSize) {
    arctwo_decrypt(&ctx, cBlockSize, out + offset, in + offset);
    for (int i = 0; i < cBlockSize; ++i)
      out[offset + i] ^= chain[static_cast<std::size_t>(i)];
    std::memcpy(chain.data(), in + offset, cBlockSize);
  }
  wipe(&ctx, sizeof ctx);
  // PKCS#5: 1 to 8 bytes, each holding their count.
  const int padding = out[plain.size() - 1];
  bool valid = padding >= 1 && padding <= cBlockSize;
  for (int i = 1; valid && i <= padding; ++i)
    valid = out[plain.size() - i] == padding;
  if (!valid) {
    wipe(plain);
    return false;
  }
  plain.truncate(plain.size() - padding);
  APlain = plain;
  return true;
}

QByteArray TsxCrypt::EncryptS(const QByteArray& AText)
{
  std::lock_guard guard(state().Lock);
  return encryptText(builtState(), TsxKeyKind::kkS, AText);
}

QString TsxCrypt::EncryptS(const QString& AText)
{
  QByteArray text = toCodePage(AText);
  TsxWipeGuard textGuard(text);
  return QString::fromLatin1(EncryptS(text));
}

QByteArray TsxCrypt::DecryptS(const QByteArray& AHex)
{
  std::lock_guard guard(state().Lock);
  return decryptText(builtState(), TsxKeyKind::kkS, AHex);
}

QString TsxCrypt::DecryptS(const QString& AHex)
{
  const QByteArray hex = AHex.toLatin1();
  QByteArray plain = DecryptS(hex);
  TsxWipeGuard plainGuard(plain);
  return plain == hex ? AHex : fromCodePage(plain);
}

QByteArray TsxCrypt::EncryptP(const QByteArray& AText)
{
  std::lock_guard guard(state().Lock);
  return encryptText(builtState(), TsxKeyKind::kkP, AText);
}

QString TsxCrypt::EncryptP(const QString& AText)
{
  QByteArray text = toCodePage(AText);
  TsxWipeGuard textGuard(text);
  return QString::fromLatin1(EncryptP(text));
}

QByteArray TsxCrypt::DecryptP(const QByteArray& AHex)
{
  std::lock_guard guard(state().Lock);
  return decryptText(builtState(), TsxKeyKind::kkP, AHex);
}

QString TsxCrypt::DecryptP(const QString& AHex)
{
  const QByteArray hex = AHex.toLatin1();
  QByteArray plain = DecryptP(hex);
  TsxWipeGuard plainGuard(plain);
  return plain == hex ? AHex : fromCodePage(plain);
}

QByteArray TsxCrypt::EncryptU(const QByteArray& AText)
{
  std::lock_guard guard(state().Lock);
  TsxCryptState& S = builtState();
  if (!S.UserSecurity)
    return {};
  return encryptText(S, TsxKeyKind::kkU, AText);
}

QString TsxCrypt::EncryptU(const QString& AText)
{
  QByteArray text = toCodePage(AText);
  TsxWipeGuard textGuard(text);
  return QString::fromLatin1(EncryptU(text));
}

QByteArray TsxCrypt::DecryptU(const QByteArray& AHex)
{
  std::lock_guard guard(state().Lock);
  TsxCryptState& S = builtState();
  if (!S.UserSecurity)
    return {};
  return decryptText(S, TsxKeyKind::kkU, AHex);
}

QString TsxCrypt::DecryptU(const QString& AHex)
{
  if (!UserSecurityAvailable())
    return {};
  const QByteArray hex = AHex.toLatin1();
  QByteArray plain = DecryptU(hex);
  TsxWipeGuard plainGuard(plain);
  return plain == hex ? AHex : fromCodePage(plain);
}

bool TsxCrypt::EncryptU(QIODevice& ASource, QIODevice& ADest)
{
  ASource.seek(0);
  ADest.seek(0);
  QByteArray plain = ASource.readAll();
  TsxWipeGuard plainGuard(plain);
  QByteArray cipher;
  {
    std::lock_guard guard(state().Lock);
    cipher = encryptBytes(builtState(), TsxKeyKind::kkU, plain);
  }
  return ADest.write(cipher) == cipher.size();
}

bool TsxCrypt::DecryptU(QIODevice& ASource, QIODevice& ADest)
{
  ASource.seek(0);
  ADest.seek(0);
  QByteArray cipher = ASource.readAll();
  QByteArray plain;
  TsxWipeGuard plainGuard(plain);
  bool ok = false;
  {
    std::lock_guard guard(state().Lock);
    ok = decryptBytes(builtState(), TsxKeyKind::kkU, cipher, plain);
  }
  return ok && ADest.write(plain) == plain.size();
}

bool TsxCrypt::UserSecurityAvailable()
{
  TsxCryptState& S = state();
  std::lock_guard guard(S.Lock);
  return S.UserSecurity;
}

bool TsxCrypt::SetCurrentUserCredentials(const QString& ALogin, const QString& APassword)
{
  const auto fits = [](const QString& AText) { return AText.size() >= 5 && AText.size() <= 100; };
  if (!fits(ALogin) || !fits(APassword) || ALogin.compare(APassword, Qt::CaseInsensitive) == 0)
    return false;

  std::lock_guard guard(state().Lock);
  TsxCryptState& S = builtState();
  QByteArray login = toCodePage(ALogin);
  QByteArray password = toCodePage(APassword);
  QByteArray a = encryptText(S, TsxKeyKind::kkS, login) + encryptText(S, TsxKeyKind::kkS, password);
  QByteArray b = encryptText(S, TsxKeyKind::kkP, password) + a;
  QByteArray c = encryptText(S, TsxKeyKind::kkP, a) + b;
  QByteArray d = encryptText(S, TsxKeyKind::kkP, c) + login;
  QByteArray e = encryptText(S, TsxKeyKind::kkP, d) + c;
  wipe(S.MaterialU);
  S.MaterialU = textBytes(e);
  S.UserSecurity = true;
  QByteArray last = encryptText(S, TsxKeyKind::kkU, c);
  wipe(S.MaterialU);
  S.MaterialU = textBytes(last);
  for (QByteArray* text : {&login, &password, &a, &b, &c, &d, &e, &last})
    wipe(*text);
  return true;
}
