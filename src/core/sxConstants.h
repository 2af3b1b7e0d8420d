#pragma once
// Plain constants shared across the system.

#include "core/sxCommonTypes.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace sxConstants {

inline const QByteArray AppointmentSeparator = QByteArrayLiteral(":");
inline const QString TextSeparator = QStringLiteral(":");
inline const QString CaptionSeparator = QStringLiteral(": ");
constexpr double HundredPercent = 100.0;

inline const TsxOperationAttributes CurrencyOperationAttributes{TsxOperationAttribute::atrCurrency};
inline const TsxOperationAttributes OnlineOperationAttributes{TsxOperationAttribute::atrOnline};

// The virtual account into which capitalised income goes.
inline const QString CapitalizationAccountIDText = QStringLiteral("{52D93477-EA25-4F6B-BDAE-8E16609F6C20}");
inline const QUuid CapitalizationAccountID = QUuid::fromString(CapitalizationAccountIDText);
// The virtual account "Бюджетные средства" that stands for the income and expense budget.
inline const QString BudgetAccountIDText = QStringLiteral("{778DAD7A-F3A9-4461-A459-E4F764942FDD}");
inline const QUuid BudgetAccountID = QUuid::fromString(BudgetAccountIDText);
// The currency of an account that accepts any currency (no currency name is shown for it).
inline const QString AnyCurrencyIDText = QStringLiteral("{0CFB9B39-43F0-4064-B2C3-3BBDF97F1FD2}");
inline const QUuid AnyCurrencyID = QUuid::fromString(AnyCurrencyIDText);

// Month names, twelve each, January first. Nominative: the period columns' titles.
inline const QStringList MonthNames = {QStringLiteral("Январь"),  QStringLiteral("Февраль"), QStringLiteral("Март"),
                                       QStringLiteral("Апрель"),  QStringLiteral("Май"),     QStringLiteral("Июнь"),
                                       QStringLiteral("Июль"),    QStringLiteral("Август"),  QStringLiteral("Сентябрь"),
                                       QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"),  QStringLiteral("Декабрь")};
// Genitive ("5 Января").
inline const QStringList MonthNamesGenitive = {
  QStringLiteral("Января"),   QStringLiteral("Февраля"), QStringLiteral("Марта"),  QStringLiteral("Апреля"),
  QStringLiteral("Мая"),      QStringLiteral("Июня"),    QStringLiteral("Июля"),   QStringLiteral("Августа"),
  QStringLiteral("Сентября"), QStringLiteral("Октября"), QStringLiteral("Ноября"), QStringLiteral("Декабря")};
// Prepositional ("в Январе").
inline const QStringList MonthNamesPrepositional = {
  QStringLiteral("Январе"),   QStringLiteral("Феврале"), QStringLiteral("Марте"),  QStringLiteral("Апреле"),
  QStringLiteral("Мае"),      QStringLiteral("Июне"),    QStringLiteral("Июле"),   QStringLiteral("Августе"),
  QStringLiteral("Сентябре"), QStringLiteral("Октябре"), QStringLiteral("Ноябре"), QStringLiteral("Декабре")};
// Three-letter 8-bit (UTF-8) short names.
inline const QByteArrayList ShortMonthNames = {
  QByteArrayLiteral("янв"), QByteArrayLiteral("фев"), QByteArrayLiteral("мар"), QByteArrayLiteral("апр"),
  QByteArrayLiteral("май"), QByteArrayLiteral("июн"), QByteArrayLiteral("июл"), QByteArrayLiteral("авг"),
  QByteArrayLiteral("сен"), QByteArrayLiteral("окт"), QByteArrayLiteral("ноя"), QByteArrayLiteral("дек")};

// The 25-character seed of the encryption unit's key material; only that unit reads it.
extern const QByteArray CryptSeedText;

} // namespace sxConstants
