#pragma once
// User messages and the table of outside payment and personal-finance services.

#include <QByteArray>
#include <QString>
#include <array>

namespace sxMsgs {

// "%d" is the limit of tags on one operation.
inline const QString TooManyTagsMsg =
  QStringLiteral("К одной операции можно добавить %d меток.\r\nУдалите лишние метки чтобы добавить новые");

struct TsxOutsideService
{
  QString Title;
  QByteArray Code; // upper case
  QString Address; // empty for services without a web address
  QString DisplayName;
  QString BalanceTitle; // first row only
  QString HistoryTitle; // first row only
};

const std::array<TsxOutsideService, 7>& OutsideServices();

} // namespace sxMsgs
