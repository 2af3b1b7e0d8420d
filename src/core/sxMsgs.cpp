/*
 * Holds the fixed table of outside services. It is built once and handed out by reference, so
 * every caller reads the same seven rows in the same order.
 */
#include "core/sxMsgs.h"

namespace sxMsgs {

const std::array<TsxOutsideService, 7>& OutsideServices()
{
  // A function-local static is built on the first call, with thread-safe initialisation, and lives
  // until the process ends. Only the first row carries balance and history titles, and the last
  // three rows have no web address.
  static const std::array<TsxOutsideService, 7> services = {{
    {QStringLiteral("Онлайн-банк"), "ONLINEBANK", QStringLiteral("https://online.bank.example"),
     QStringLiteral("online.bank.example"), QStringLiteral("Баланс"), QStringLiteral("История операций")},
    {QStringLiteral("Электронный кошелек"),
     "EWALLET",
     QStringLiteral("https://wallet.example"),
     QStringLiteral("wallet.example"),
     {},
     {}},
    {QStringLiteral("Платежная система"),
     "PAYSYSTEM",
     QStringLiteral("https://pay.example"),
     QStringLiteral("pay.example"),
     {},
     {}},
    {QStringLiteral("Мобильная связь"),
     "MOBILE",
     QStringLiteral("https://mobile.example"),
     QStringLiteral("mobile.example"),
     {},
     {}},
    {QStringLiteral("Коммунальные платежи"), "UTILITIES", {}, QStringLiteral("utilities"), {}, {}},
    {QStringLiteral("Налоги"), "TAXES", {}, QStringLiteral("taxes"), {}, {}},
    {QStringLiteral("Штрафы"), "FINES", {}, QStringLiteral("fines"), {}, {}},
  }};
  // Returns a reference to the one table; callers must not expect a copy.
  return services;
}

} // namespace sxMsgs
