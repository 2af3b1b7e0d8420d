/*
 * Stores each exception's message twice: as a QString, and as the UTF-8 bytes that what() returns.
 * It also reads the class name and message from any std::exception, using the system's own fields
 * when the dynamic type is EsxException.
 */
#include "core/sxExceptions.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

EsxException::EsxException(const QString& AMessage) : FMessage(AMessage), FWhat(AMessage.toUtf8()) {}

void EsxException::SetMessage(const QString& AMessage)
{
  FMessage = AMessage;
  FWhat = AMessage.toUtf8();
}

QString sxExceptionClassName(const std::exception& AException)
{
  if (const auto* own = dynamic_cast<const EsxException*>(&AException))
    return QString::fromLatin1(own->className());
  const char* mangled = typeid(AException).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // A failed demangle leaves status nonzero, so the raw RTTI name is returned.
  QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
  std::free(demangled);
  return name;
}

QString sxExceptionMessage(const std::exception& AException)
{
  if (const auto* own = dynamic_cast<const EsxException*>(&AException))
    return own->Message();
  return QString::fromUtf8(AException.what());
}
