#pragma once
// The family of the system's exceptions. Each carries only its message and answers its
// exact class name (written to the log). Raise them through sxNotificator.

#include <QByteArray>
#include <QString>
#include <exception>
#include <memory>

class EsxException : public std::exception
{
public:
  explicit EsxException(const QString& AMessage = QString());

  const QString& Message() const { return FMessage; }
  void SetMessage(const QString& AMessage);

  const char* what() const noexcept override { return FWhat.constData(); }

  // The exact class name, stable across builds (no RTTI name mangling).
  virtual const char* className() const { return "EsxException"; }
  virtual std::unique_ptr<EsxException> clone() const { return std::make_unique<EsxException>(*this); }
  // Throws a copy of the exception with its dynamic type.
  [[noreturn]] virtual void raise() const { throw *this; }

private:
  QString FMessage;
  QByteArray FWhat;
};

// A class reference: makes an exception of one class with a message.
using EsxExceptionClass = std::unique_ptr<EsxException> (*)(const QString&);

template <typename E>
std::unique_ptr<EsxException> sxMakeException(const QString& AMessage)
{
  return std::make_unique<E>(AMessage);
}

template <typename E>
constexpr EsxExceptionClass sxExceptionClass()
{
  return &sxMakeException<E>;
}

#define SX_DECLARE_EXCEPTION(Name, Parent)                                                                             \
  class Name : public Parent                                                                                           \
  {                                                                                                                    \
  public:                                                                                                              \
    using Parent::Parent;                                                                                              \
    const char* className() const override { return #Name; }                                                           \
    std::unique_ptr<EsxException> clone() const override { return std::make_unique<Name>(*this); }                     \
    [[noreturn]] void raise() const override { throw *this; }                                                          \
  };

SX_DECLARE_EXCEPTION(EsxFatalError, EsxException)
SX_DECLARE_EXCEPTION(EsxWarning, EsxException)
SX_DECLARE_EXCEPTION(EsxPaintError, EsxException)
SX_DECLARE_EXCEPTION(EsxFileOperationError, EsxException)
SX_DECLARE_EXCEPTION(EsxFileCorrupt, EsxFileOperationError)
SX_DECLARE_EXCEPTION(EsxVersionMismatch, EsxFileOperationError)
SX_DECLARE_EXCEPTION(EsxReadingDataForNilObject, EsxException)
SX_DECLARE_EXCEPTION(EsxInvalidTagPropertyValue, EsxException)
SX_DECLARE_EXCEPTION(EsxDuplicateName, EsxException)
SX_DECLARE_EXCEPTION(EsxDataModificationError, EsxException)
SX_DECLARE_EXCEPTION(EsxInvalidCurrencyRateValue, EsxException)
SX_DECLARE_EXCEPTION(EsxInternetError, EsxException)
SX_DECLARE_EXCEPTION(EsxMD5Mismatch, EsxInternetError)
SX_DECLARE_EXCEPTION(EsxAppUpdateFailed, EsxInternetError)
SX_DECLARE_EXCEPTION(EsxCheckForUpdateFailed, EsxInternetError)
SX_DECLARE_EXCEPTION(EsxNoInternet, EsxInternetError)
// An operating-system call failed; the message holds the system's text.
SX_DECLARE_EXCEPTION(EOSError, EsxException)
// A text or number that does not convert (the routines that raise on bad input).
SX_DECLARE_EXCEPTION(EConvertError, EsxException)

// The class name of any exception: the exact name for the system's own, a readable
// name for others.
QString sxExceptionClassName(const std::exception& AException);
// The message of any exception.
QString sxExceptionMessage(const std::exception& AException);
