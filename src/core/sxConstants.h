#pragma once
// Plain constants shared across the system.

#include "core/sxCommonTypes.h"

#include <QByteArray>
#include <QString>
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

// The 25-character seed of the encryption unit's key material; only that unit reads it.
extern const QByteArray CryptSeedText;

} // namespace sxConstants
