/*
 * Keeps one process-wide list of class objects behind a single mutex; each call takes it, and
 * lookups scan the list in registration order, matching names without regard to case.
 */
#include "platform/sxClassRegistry.h"

#include <algorithm>
#include <mutex>

namespace sxClassRegistry {
namespace {

struct Registry
{
  std::mutex lock;
  std::vector<const TsxPersistentClass*> classes;
};

Registry& registry()
{
  static Registry r;
  return r;
}

bool sameName(const TsxPersistentClass* AClass, const QString& AName)
{
  return QString::fromLatin1(AClass->className()).compare(AName, Qt::CaseInsensitive) == 0;
}

} // namespace

bool RegisterClass(const TsxPersistentClass& AClass)
{
  auto& r = registry();
  std::lock_guard guard(r.lock);
  const QString name = QString::fromLatin1(AClass.className());
  for (const TsxPersistentClass* known : r.classes)
    if (sameName(known, name))
      return known == &AClass;
  r.classes.push_back(&AClass);
  return true;
}

void UnRegisterClass(const TsxPersistentClass& AClass)
{
  auto& r = registry();
  std::lock_guard guard(r.lock);
  r.classes.erase(std::remove(r.classes.begin(), r.classes.end(), &AClass), r.classes.end());
}

const TsxPersistentClass* FindClass(const QString& AClassName)
{
  auto& r = registry();
  std::lock_guard guard(r.lock);
  for (const TsxPersistentClass* known : r.classes)
    if (sameName(known, AClassName))
      return known;
  return nullptr;
}

std::vector<const TsxPersistentClass*> RegisteredClasses()
{
  auto& r = registry();
  std::lock_guard guard(r.lock);
  // Returned by value under the lock, so callers iterate a snapshot.
  return r.classes;
}

} // namespace sxClassRegistry
