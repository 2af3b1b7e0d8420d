/*
 * Pure decision functions for the main window, each taking its facts as arguments and returning a
 * value, with no window or shared state involved. ChooseEntityDialog maps whether an item is
 * top-level and its accounting role to an edit dialog kind. DeleteOperationsByCategoryText builds
 * the confirmation shown before a category's operations are deleted. CopyOperationsQuestion builds
 * the copy confirmation, or returns nullopt when nothing should be asked. Callers may use them in
 * any order.
 */
#include "ui/sxMainFormHandlers.h"

#include "core/sxConstants.h"

namespace sxMainFormHandlers {

TsxEntityDialogKind ChooseEntityDialog(bool AIsTopEntity, TsxAccountingRole ARole)
{
  // A top entity gets the plain category dialog whatever its role, except a tag, which falls
  // through to edkTag below. For example, (true, acroIncome) gives edkCategory, while (false,
  // acroIncome) gives edkOverturnCategory.
  if (AIsTopEntity && ARole != TsxAccountingRole::acroTag)
    return TsxEntityDialogKind::edkCategory;
  switch (ARole) {
  case TsxAccountingRole::acroIncome:
  case TsxAccountingRole::acroExpense:
    return TsxEntityDialogKind::edkOverturnCategory;
  case TsxAccountingRole::acroInvestment:
  case TsxAccountingRole::acroAsset:
  case TsxAccountingRole::acroAccount:
  case TsxAccountingRole::acroLoan:
    return TsxEntityDialogKind::edkPortfolioAccount;
  case TsxAccountingRole::acroTag:
    return TsxEntityDialogKind::edkTag;
  // acroUnknown, like any value not listed in the switch, ends at edkNone.
  case TsxAccountingRole::acroUnknown:
    break;
  }
  return TsxEntityDialogKind::edkNone;
}

QString DeleteOperationsByCategoryText(TsxDeleteSource ASource, TsxPortfolioColumnKind AColumn,
                                       const QString& ACategoryTitle, const QString& APeriodText)
{
  switch (ASource) {
  case TsxDeleteSource::dsPortfolio: {
    // The subject names the focused column's kind of operation and ends in \r\n, so the account
    // part starts a new line. pckOther leaves only "все операции ", which asks about every
    // operation of the account.
    QString subject = QStringLiteral("все операции ");
    switch (AColumn) {
    case TsxPortfolioColumnKind::pckBringIn:
      subject += QStringLiteral("пополнения/покупки\r\n");
      break;
    case TsxPortfolioColumnKind::pckBringOut:
      subject += QStringLiteral("расхода/продажи\r\n");
      break;
    case TsxPortfolioColumnKind::pckAccumulatedInterest:
      subject += QStringLiteral("начисления дохода\r\n");
      break;
    case TsxPortfolioColumnKind::pckAccumulatedFee:
      subject += QStringLiteral("списания издержек\r\n");
      break;
    case TsxPortfolioColumnKind::pckOther:
      break;
    }
    // Every year in the all-years mode, named as the tag questions name it.
    const QString period = APeriodText.isEmpty() ? QStringLiteral(" По всем годам") : QStringLiteral(" за ") + APeriodText;
    // The subject already carries its trailing space or line break, so %1 is placed directly
    // before "по счету". With an empty period the text ends "\"<title>\" По всем годам?".
    return QStringLiteral("Удалить %1по счету \"%2\"%3?").arg(subject, ACategoryTitle, period);
  }
  case TsxDeleteSource::dsMoneyControlPlan:
    return QStringLiteral("Удалить все планы по категории \"%1\" на %2?").arg(ACategoryTitle, APeriodText);
  case TsxDeleteSource::dsMoneyControl:
    break;
  }
  // dsMoneyControl, and any source not listed, takes the fact wording "за", where the plan source
  // uses "на".
  return QStringLiteral("Удалить все операции по категории \"%1\" за %2?").arg(ACategoryTitle, APeriodText);
}

std::optional<QString> CopyOperationsQuestion(const TsxCopyQuestion& Q)
{
  QString text = (Q.SourceIsPlan ? QStringLiteral("Копировать все (%1) планы на %2 в")
                                 : QStringLiteral("Копировать все (%1) операции за %2 в"))
                   .arg(Q.Count)
                   .arg(Q.SourcePeriodName);
  // An Option below 1 means every month. Below -100 the end month is looked up by CurrentMonth -
  // 1, so month 1 takes the first genitive name.
  if (Q.Option < 1) {
    if (Q.Option < -100)
      text += QStringLiteral(" каждый месяц до ") + sxConstants::MonthNamesGenitive.value(Q.CurrentMonth - 1);
    else
      text += QStringLiteral(" каждый месяц до конца года");
  } else {
    const bool otherRow = !Q.OtherRowTitle.isEmpty();
    // When copying between plan and fact, the destination kind is named. A different destination
    // row adds its title, worded as that category's plan or fact when the kind changes, or as the
    // category itself when it does not.
    if (Q.ToPlan != Q.SourceIsPlan) {
      text += Q.ToPlan ? QStringLiteral(" план") : QStringLiteral(" факт");
      if (otherRow)
        text += QStringLiteral(" категории \"") + Q.OtherRowTitle + QStringLiteral("\" за");
    } else if (otherRow) {
      text += QStringLiteral(" категорию \"") + Q.OtherRowTitle + QStringLiteral("\" за");
    }
    // Copying into the source's own period asks nothing. The check comes after the row wording is
    // built, which is then discarded.
    if (Q.Option == Q.SourcePeriodValue)
      return std::nullopt;
    text += QStringLiteral(" ") + Q.DestPeriodName;
  }
  // The source path follows a blank line under the question.
  text += QStringLiteral("?\r\n\r\n") + Q.SourcePath;
  if (Q.SourceHasChildren)
    text += QStringLiteral(" (и все вложенные категории)");
  return text;
}

} // namespace sxMainFormHandlers
