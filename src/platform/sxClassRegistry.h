#pragma once
// Classes that the program finds at run time (by name, or by what they descend from).
// A class is represented by one stateless class object; registering it makes it known.

#include <QString>
#include <vector>

class TsxPersistentClass
{
public:
  virtual ~TsxPersistentClass() = default;
  // The exact class name, stable across builds.
  virtual const char* className() const = 0;
};

namespace sxClassRegistry {
// Makes the class known. Registering the same class again changes nothing; a different class
// under a name already taken (ignoring case) is refused: false.
bool RegisterClass(const TsxPersistentClass& AClass);
void UnRegisterClass(const TsxPersistentClass& AClass);
// The class registered under the name (ignoring case), or nullptr.
const TsxPersistentClass* FindClass(const QString& AClassName);
// Every registered class, in the order of registration.
std::vector<const TsxPersistentClass*> RegisteredClasses();
} // namespace sxClassRegistry
