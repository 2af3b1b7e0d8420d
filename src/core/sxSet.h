/*
 * Keeps a set of enumeration values as an integer bit mask. FromBits and ToBits convert to and
 * from the stored form, and +, - and * give union, difference and intersection.
 */
#pragma once
// Sets of enumeration values: bit n stands for the value with ordinal n, as files store them.

#include <cstdint>
#include <initializer_list>
#include <type_traits>

// Each ordinal must be below the bit width of Bits, so 0 to 31 for the default.
template <typename E, typename Bits = std::uint32_t>
class TsxSet
{
  static_assert(std::is_enum_v<E>, "TsxSet holds enumeration values");

public:
  constexpr TsxSet() = default;
  constexpr TsxSet(std::initializer_list<E> AValues)
  {
    for (E v : AValues)
      FBits |= bit(v);
  }

  // The mask is taken as it is: bits that stand for no enumerator are kept and round-trip through
  // ToBits.
  static constexpr TsxSet FromBits(Bits ABits)
  {
    TsxSet s;
    s.FBits = ABits;
    return s;
  }
  constexpr Bits ToBits() const { return FBits; }

  constexpr bool Contains(E AValue) const { return (FBits & bit(AValue)) != 0; }
  constexpr bool IsEmpty() const { return FBits == 0; }
  constexpr TsxSet& Include(E AValue)
  {
    FBits |= bit(AValue);
    return *this;
  }
  constexpr TsxSet& Exclude(E AValue)
  {
    FBits &= ~bit(AValue);
    return *this;
  }

  constexpr TsxSet operator+(TsxSet AOther) const { return FromBits(FBits | AOther.FBits); }
  // Example: {a, b} - {b, c} gives {a}.
  constexpr TsxSet operator-(TsxSet AOther) const { return FromBits(FBits & ~AOther.FBits); }
  constexpr TsxSet operator*(TsxSet AOther) const { return FromBits(FBits & AOther.FBits); }
  constexpr bool operator==(const TsxSet&) const = default;

private:
  // Example: ordinal 3 gives the mask 1 << 3 = 8.
  static constexpr Bits bit(E AValue) { return Bits(1) << static_cast<unsigned>(AValue); }
  Bits FBits = 0;
};
