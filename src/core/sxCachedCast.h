#pragma once
// A dynamic_cast that remembers its last few answers by the object's dynamic type.
//
// Grids ask "is this row one of mine?" for every row they build; with 150,000 rows a
// dynamic_cast walking a deep class tree (and comparing type names on every miss) costs
// more than the work it guards. For one complete type the way from the static type to the
// target never changes, so the answer is kept per dynamic type: a hit costs one look at the
// object's type and a pointer adjustment, a miss is an ordinary dynamic_cast.
//
// Types seen through different type_info objects (the same class from two shared objects)
// merely miss the cache. Each thread keeps its own cache.

#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <type_traits>

template <typename TTarget, typename TSource>
TTarget* sxCachedCast(TSource* AObject)
{
  static_assert(std::is_polymorphic_v<std::remove_cv_t<TSource>>, "the source must be polymorphic");
  using TByte = std::conditional_t<std::is_const_v<TSource>, const char, char>;
  if (!AObject)
    return nullptr;
  struct TsxEntry
  {
    const std::type_info* Type = nullptr;
    std::ptrdiff_t Offset = 0;
    bool Found = false;
  };
  constexpr int Size = 4;
  thread_local TsxEntry cache[Size];
  thread_local int next = 0;
  const std::type_info* type = &typeid(*AObject);
  for (const TsxEntry& entry : cache)
    if (entry.Type == type)
      return entry.Found ? reinterpret_cast<TTarget*>(reinterpret_cast<TByte*>(AObject) + entry.Offset) : nullptr;
  TTarget* result = dynamic_cast<TTarget*>(AObject);
  TsxEntry& entry = cache[next];
  next = (next + 1) % Size;
  entry.Type = type;
  entry.Found = result != nullptr;
  entry.Offset = result ? reinterpret_cast<const char*>(result) - reinterpret_cast<const char*>(AObject) : 0;
  return result;
}
