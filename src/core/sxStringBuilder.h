#pragma once
// Growing string builders: join many pieces with one allocation per doubling of the buffer
// instead of one per piece. TsxStringBuilder holds 16-bit text, TsxRawByteStringBuilder
// 8-bit text (the compound appointment codes are joined with it).

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace sxDetail {

template <typename Char, typename Text>
class TsxCustomStringBuilder
{
public:
  static constexpr std::int32_t MinBufferSize = 1024;

  explicit TsxCustomStringBuilder(std::int32_t ABufferSize = MinBufferSize)
    : FBuffMax(std::max(ABufferSize, MinBufferSize) - 1),
      FBuffSize(std::max(ABufferSize, MinBufferSize)),
      FBuffer(static_cast<size_t>(FBuffSize))
  {}

  void Append(const Text& AString)
  {
    const auto length = static_cast<std::int32_t>(AString.size());
    if (length == 0)
      return;
    // One slot always stays free for the terminating zero that AsString writes.
    while (FIndex + length > FBuffMax) {
      FBuffSize *= 2;
      FBuffMax = FBuffSize - 1;
      FBuffer.resize(static_cast<size_t>(FBuffSize));
    }
    const Char* source = reinterpret_cast<const Char*>(AString.constData());
    std::copy(source, source + length, FBuffer.data() + FIndex);
    FIndex += length;
  }

  TsxCustomStringBuilder& AppendStr(const Text& AString)
  {
    Append(AString);
    return *this;
  }

  // Forgets the text; the buffer keeps its size.
  void Clear() { FIndex = 0; }

  // The written text, up to the first zero character in it.
  Text AsString()
  {
    FBuffer[static_cast<size_t>(FIndex)] = Char(0);
    const Char* data = FBuffer.data();
    const Char* zero = std::find(data, data + FIndex, Char(0));
    return Text(reinterpret_cast<const typename Text::value_type*>(data), static_cast<qsizetype>(zero - data));
  }
  void SetAsString(const Text& AString)
  {
    Clear();
    Append(AString);
  }

  std::int32_t Length() const { return FIndex; }
  std::int32_t Capacity() const { return FBuffSize; }

  static Text Concat(std::initializer_list<Text> AStrings)
  {
    TsxCustomStringBuilder builder(MinBufferSize);
    for (const Text& s : AStrings)
      builder.Append(s);
    return builder.AsString();
  }
  template <typename List>
  static Text Concat(const List& AStrings)
  {
    TsxCustomStringBuilder builder(MinBufferSize);
    for (const Text& s : AStrings)
      builder.Append(s);
    return builder.AsString();
  }

private:
  std::int32_t FBuffMax;   // the highest usable index: capacity minus one
  std::int32_t FBuffSize;  // capacity
  std::int32_t FIndex = 0; // characters written
  std::vector<Char> FBuffer;
};

} // namespace sxDetail

using TsxStringBuilder = sxDetail::TsxCustomStringBuilder<char16_t, QString>;
using TsxRawByteStringBuilder = sxDetail::TsxCustomStringBuilder<char, QByteArray>;
