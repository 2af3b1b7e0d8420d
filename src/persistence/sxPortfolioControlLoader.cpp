/*
 * Reads and writes the portfolio grid's configuration as XML. For each row it keeps the values,
 * deposit flags, loan terms, external account info and add/remove marks; for the control it keeps
 * the currency list and the three instrument lists. ReadConfigBody fixes the order: the currencies
 * first, then the rows through the base tree loader, then the other lists. Where a row lies in the
 * portfolio tree decides which attributes it writes and which it accepts, so writing and reading
 * use the same placement tests. Instrument items are merged into the lists by ID and by owner plus
 * code, with retired codes mapped to current ones. The main currency then settles the default
 * owners.
 */
#include "persistence/sxPortfolioControlLoader.h"

#include "core/sxCachedCast.h"
#include "core/sxExceptions.h"
#include "core/sxFloatRoutines.h"
#include "core/sxCurrencyOwners.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxISerializableXML.h"
#include "core/sxIThreadSafe.h"
#include "core/sxMoneyInstruments.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxCustomNode.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeRow.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "persistence/sxMoneyControlLoader.h"
#include "persistence/sxXMLValues.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

using namespace sxXMLValues;

const QString ConfigSection = QStringLiteral("MoneyControlConfig");

// Security codes the exchange retired, and the codes that replaced them.
const struct
{
  const char* Retired;
  const char* Current;
} RetiredCodes[] = {
  {"SBER03", "SBER"}, {"SBERP03", "SBERP"}, {"MTSI", "MTSS"}, {"RU14TATN3006", "TATN"}, {"IUES", "IRAO"},
  {"NOTK", "NVTK"},
};

// Calling this twice with one name gives the element two attributes of that name, because
// pugixml's append_attribute does not look for an existing one.
void SetText(pugi::xml_node AElement, const char* AName, const char* AValue)
{
  AElement.append_attribute(AName).set_value(AValue);
}

void SetText(pugi::xml_node AElement, const char* AName, const QString& AValue)
{
  // Stored as UTF-8, the form the reader decodes with QString::fromUtf8.
  SetText(AElement, AName, AValue.toUtf8().constData());
}

void SetTrue(pugi::xml_node AElement, const char* AName)
{
  SetText(AElement, AName, "true");
}

void SetFloat(pugi::xml_node AElement, const char* AName, double AValue)
{
  char buffer[TextBufferSize];
  SetText(AElement, AName, FloatToText(AValue, buffer));
}

void SetGUID(pugi::xml_node AElement, const char* AName, const QUuid& AValue)
{
  char buffer[TextBufferSize];
  SetText(AElement, AName, GUIDToText(AValue, buffer));
}

// A row's number: the storage form, or any form a person may have typed ("," as the decimal
// separator included). Blank text is 0.
bool TryRowNumber(const char* AText, double& AValue)
{
  // The strict storage form is tried first. The lenient parse of the trimmed text is accepted only
  // when its result is storable, so text that parses to a number the storage form cannot hold
  // still fails.
  if (TryTextToFloat(AText, AValue))
    return true;
  return sxFloatRoutines::TryTextToFloatAny(QString::fromUtf8(AText).trimmed(), AValue) && IsStorableNumber(AValue);
}

double NodeValue(TsxCustomRow* ARow, TsxCustomCol* ACol)
{
  // A missing row, column or node reads as 0, which WriteRowConfig treats as nothing to write.
  if (!ARow || !ACol)
    return 0;
  TsxCustomNode* node = ARow->GetNode(ACol->GetIndex());
  return node ? node->Value() : 0;
}

void SetNodeValue(TsxCustomRow* ARow, TsxCustomCol* ACol, double AValue)
{
  // Does nothing when the row, column or node is missing, so a file value for a column the grid
  // lacks is dropped.
  if (!ARow || !ACol)
    return;
  if (TsxCustomNode* node = ARow->GetNode(ACol->GetIndex()))
    node->SetValue(AValue);
}

bool SameCode(const QByteArray& A, const char* B)
{
  // Case-insensitive: "rur" and "RUR" match alike.
  return qstricmp(A.constData(), B) == 0;
}

// The instrument's rate for the owner: one per owner for international instruments.
double RateOf(const TsxCustomMoneyInstrument& AInstrument, const QByteArray& AOwnerCode)
{
  if (const auto* international = dynamic_cast<const TsxInternationalInstrument*>(&AInstrument))
    return international->GetRateEx(AOwnerCode);
  return AInstrument.Rate();
}

// The mirror of RateOf: an international instrument gets the rate for that owner only, and any
// other instrument gets its single rate.
void SetRateOf(TsxCustomMoneyInstrument& AInstrument, const QByteArray& AOwnerCode, double AValue)
{
  if (auto* international = dynamic_cast<TsxInternationalInstrument*>(&AInstrument))
    international->SetRateEx(AOwnerCode, AValue);
  else
    AInstrument.SetRate(AValue);
}

// Gives the instrument with the owner and code in the program-wide list the ID, unless
// another instrument there holds it already.
bool GiveGlobalID(TsxCustomMoneyInstrumentList& AList, const QByteArray& AOwnerCode, const QByteArray& ACode,
                  const QUuid& AID)
{
  // The list stays locked from the lookups to the change, so the ID check and the assignment see
  // the same contents.
  TsxItemsLockGuard lock(AList);
  const int index = AList.IndexOf(AOwnerCode, ACode);
  if (index < 0)
    return false;
  TsxCustomMoneyInstrument* instrument = AList.GetInstruments(index);
  const int holder = AList.IndexOfID(AID);
  if (instrument && instrument->ID() != AID && holder < 0)
    instrument->SetID(AID);
  // True means the instrument was found, whether or not it took the ID; the caller stops searching
  // the lists on true.
  return true;
}

} // namespace

TsxPortfolioControlLoader::TsxPortfolioControlLoader(TsxTreeGrid* AOwnerGrid)
  : TsxTreeGridLoader(AOwnerGrid), FControl(dynamic_cast<TsxPortfolioControl*>(AOwnerGrid))
{
  // FControl is null when the grid is not a portfolio control; the error names the grid's actual
  // class.
  if (!FControl)
    sxNotificator::Error(QStringLiteral("Загрузчик портфеля создан для другой таблицы: ") +
                         QString::fromLatin1(AOwnerGrid->className()));
  // Every row writes its title, which CheckRowConfig uses to name the row in its error message.
  FSaveTitle = true;
  FLoadMissingRows = false;
  FLoadMissingCols = false;
}

// --- pure decisions --------------------------------------------------------------------------

QByteArray TsxPortfolioControlLoader::CurrentInstrumentCode(const QByteArray& ACode, bool ACurrencyList)
{
  // The rouble's old code is mapped only in the currency list, while retired security codes are
  // mapped in any list. Example: a currency item coded "rur" reads as "RUB", but in the securities
  // list "RUR" is kept as it is. Codes not in the table come back unchanged.
  if (ACurrencyList && SameCode(ACode, "RUR"))
    return QByteArrayLiteral("RUB");
  for (const auto& entry : RetiredCodes)
    if (SameCode(ACode, entry.Retired))
      return QByteArray(entry.Current);
  return ACode;
}

QByteArray TsxPortfolioControlLoader::DefaultOwnerOfMainCurrency(const QByteArray& AMainCurrencyCode)
{
  return sxConstants::QuotingOwnerOf(AMainCurrencyCode);
}

// --- where a row lies ------------------------------------------------------------------------

bool TsxPortfolioControlLoader::IsUnder(const TsxCustomRow* ARow, const TsxCustomRow* AKind)
{
  return TsxPortfolioControlGrid::IsRowUnder(ARow, AKind);
}

// A null group means no row can lie inside it; the same holds for the placement tests below.
bool TsxPortfolioControlLoader::IsInsideDeposits(const TsxCustomRow* ARow) const
{
  return FControl->Investments() && IsUnder(ARow, FControl->Investments()->Deposits());
}

bool TsxPortfolioControlLoader::IsInsideTargetedLoans(const TsxCustomRow* ARow) const
{
  return FControl->Credits() && IsUnder(ARow, FControl->Credits()->Targeted());
}

bool TsxPortfolioControlLoader::IsInsideExternalAccounts(const TsxCustomRow* ARow) const
{
  const TsxPortfolioGroupAccounts* accounts = FControl->AccountCurrents();
  return accounts && (IsUnder(ARow, accounts->EMoney()) || IsUnder(ARow, accounts->Subscriber()));
}

// Realty, vehicles and equipment are the holdings whose rate the user sets by hand, so they are
// the only rows whose Rate the file may set.
bool TsxPortfolioControlLoader::IsPricedByUser(const TsxCustomRow* ARow) const
{
  const TsxPortfolioGroupInvestments* investments = FControl->Investments();
  const TsxPortfolioGroupAssets* assets = FControl->Actives();
  return (investments && IsUnder(ARow, investments->Realty())) ||
         (assets && (IsUnder(ARow, assets->Vehicles()) || IsUnder(ARow, assets->Equipment())));
}

bool TsxPortfolioControlLoader::KeepsBuiltInTitle(TsxCustomRow* ARow) const
{
  auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(ARow);
  if (!row)
    return false;
  // Level-2 rows, the kinds, keep their title wherever they lie.
  if (row->Level() == 2)
    return true;
  const TsxPortfolioGroupAccounts* accounts = FControl->AccountCurrents();
  // Other rows can keep it only inside deposits, credits, cash or bank accounts.
  const bool place = IsInsideDeposits(row) || IsUnder(row, FControl->Credits()) ||
                     (accounts && (IsUnder(row, accounts->Cash()) || IsUnder(row, accounts->BankAccount())));
  if (!place)
    return false;
  // A predefined account is titled after its currency: "<title> <code>".
  const QByteArray code = row->CurrencyCode();
  // Example: a cash row in USD titled "Cash usd" keeps its title, since the match ignores case.
  // The same row retitled "Wallet" has its title read from the file like any other row.
  return !code.isEmpty() &&
         row->StoredTitle().endsWith(QLatin1Char(' ') + QString::fromLatin1(code), Qt::CaseInsensitive);
}

// --- rows ------------------------------------------------------------------------------------

void TsxPortfolioControlLoader::WriteRowConfig(pugi::xml_node AParentElement, TsxCustomRow* ARow)
{
  TsxTreeGridLoader::WriteRowConfig(AParentElement, ARow);
  // Relies on the base call having appended this row's element last, so every attribute below
  // lands on it.
  pugi::xml_node element = AParentElement.last_child();
  // The current accounts' cash account in the main currency, which a new file chooses.
  WriteDefaultItem(element, ARow);
  auto* configurable = sxCachedCast<TsxConfigurableMoneyCategoryRow>(ARow);
  auto* holding = sxCachedCast<TsxPortfolioCategoryRow>(ARow);

  // Values, currency and the per-place settings belong to leaf rows only. The add/remove marks and
  // the user configuration further down are written for every configurable row.
  if (!ARow->HasChildRows()) {
    const TsxPortfolioControlGridColumns* columns = FControl->PortfolioColumns();
    // A zero rate or yield is left out; on reading, a missing attribute leaves the node as it is.
    if (const double rate = NodeValue(ARow, columns ? columns->Rate() : nullptr); rate != 0)
      SetFloat(element, "Rate", rate);
    if (const double yield = NodeValue(ARow, columns ? columns->Yield() : nullptr); yield != 0)
      SetFloat(element, "Yield", yield);
    if (auto* money = sxCachedCast<TsxMoneyCategoryRow>(ARow); money && !money->CurrencyID().isNull())
      SetGUID(element, "CurrencyID", money->CurrencyID());
    // Deposit flags are written only when true; the reader sets them from whatever the attribute
    // holds.
    if (holding && IsInsideDeposits(ARow)) {
      if (holding->ForceIncomeToIncomes())
        SetTrue(element, "ForceDepositIncomeToIncomes");
      if (holding->IncomeCapitalized())
        SetTrue(element, "DepositIncomeCapitalized");
    }
    // A targeted loan's terms are kept by its configuration, which writes them itself.
    if (configurable && configurable->HasUserConfig() && IsInsideTargetedLoans(ARow))
      if (auto* serializable = dynamic_cast<IsxSerializableXML*>(configurable->UserConfig()))
        serializable->Serialize(element.append_child("ExtendedProperties"));
    // Only external accounts with a non-empty external ID write it, and ReadRowConfig accepts it
    // back under the same placement test.
    if (holding && holding->HasUserConfig() && IsInsideExternalAccounts(ARow))
      if (const QString external = holding->UserConfig()->ExternalIDInfo(); !external.isEmpty())
        SetText(element, "ExternalIDInfo", external);
  }

  if (!configurable)
    return;
  // Each mark is written only when set, so a file without the attribute leaves the row's mark
  // untouched on reading.
  if (configurable->OfficiallyAdded())
    SetTrue(element, "OffyAdd");
  if (configurable->OfficiallyRemoved())
    SetTrue(element, "OffyRem");
  if (configurable->UserbyAdded())
    SetTrue(element, "UserAdd");
  if (configurable->UserbyRemoved())
    SetTrue(element, "UserRem");
  // The user configuration is written by the money control's loader, the same writer that grid
  // uses.
  TsxMoneyControlLoader::WriteUserConfig(element, *configurable);
}

void TsxPortfolioControlLoader::CheckRowConfig(const pugi::xml_node& AElement)
{
  TsxTreeGridLoader::CheckRowConfig(AElement);
  // Checked on every row that is read: the grid must not have changed by then. A rate is read
  // only by holdings the user prices; a row still to be made is checked as one of them.
  double value = 0;
  const TsxCustomRow* existing = ExistingRowFor(AElement);
  const bool readsRate = !existing || IsPricedByUser(existing);
  // The holding by the title the user knows it by (the portfolio writes every row's), the
  // value by its box.
  const auto holding = [&]() { return QString::fromUtf8(AElement.attribute("Title").value()); };
  // Yield is checked on every row and Rate only where ReadRowConfig will read it, so a bad Rate on
  // a deposit is ignored rather than rejected. Example: Rate="abc" on a realty row already in the
  // grid raises a corrupt-file error naming the attribute, its box and the row's title.
  for (const auto& [name, field] : {std::pair{"Rate", "Текущая стоимость"}, std::pair{"Yield", "Доходность"}})
    if (const pugi::xml_attribute attribute = AElement.attribute(name);
        attribute && (readsRate || std::strcmp(name, "Yield") == 0) && !TryRowNumber(attribute.value(), value))
      RaiseCorrupt(FReadingSection,
                   QStringLiteral("неверное число \"%1\" в атрибуте \"%2\" (%3) строки портфеля \"%4\"")
                     .arg(QString::fromUtf8(attribute.value()), QString::fromLatin1(name), QString::fromUtf8(field),
                          holding()));
}

void TsxPortfolioControlLoader::ReadRowConfig(const pugi::xml_node& AElement, TsxCustomRow* ARow)
{
  // Predefined titles (the kinds, and the accounts titled after their currency) stay as the
  // program names them, whatever title the file holds.
  const bool keepTitle = ARow && KeepsBuiltInTitle(ARow);
  // The built-in title is taken before the base read can overwrite it, and put back afterwards.
  const QString builtInTitle = keepTitle ? ARow->StoredTitle() : QString();
  TsxTreeGridLoader::ReadRowConfig(AElement, ARow);
  if (keepTitle)
    ARow->SetTitle(builtInTitle);
  ReadDefaultItem(AElement, ARow);

  const TsxPortfolioControlGridColumns* columns = FControl->PortfolioColumns();
  double value = 0;
  // Rate is taken only for user-priced holdings and only when it parses. Yield is taken for any
  // row whose text parses.
  if (const pugi::xml_attribute a = AElement.attribute("Rate");
      a && IsPricedByUser(ARow) && TryRowNumber(a.value(), value))
    SetNodeValue(ARow, columns ? columns->Rate() : nullptr, value);
  if (const pugi::xml_attribute a = AElement.attribute("Yield"); a && TryRowNumber(a.value(), value))
    SetNodeValue(ARow, columns ? columns->Yield() : nullptr, value);
  auto* money = dynamic_cast<TsxMoneyCategoryRow*>(ARow);
  // A missing, unreadable or null currency ID keeps the row's current one.
  if (QUuid currency; money && TryTextToGUID(AElement.attribute("CurrencyID").value(), currency) && !currency.isNull())
    money->SetCurrencyID(currency);
  auto* holding = dynamic_cast<TsxPortfolioCategoryRow*>(ARow);
  // Deposit flags are read only for holdings inside deposits; an absent attribute keeps the
  // current flag.
  if (holding && IsInsideDeposits(ARow)) {
    if (const pugi::xml_attribute a = AElement.attribute("ForceDepositIncomeToIncomes"))
      holding->SetForceIncomeToIncomes(TextToBool(a.value()));
    if (const pugi::xml_attribute a = AElement.attribute("DepositIncomeCapitalized"))
      holding->SetIncomeCapitalized(TextToBool(a.value()));
  }

  auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(ARow);
  if (!row)
    return;
  // Loan terms go to the row's configuration, and only for rows inside targeted loans whose
  // configuration can read XML.
  if (const pugi::xml_node extended = AElement.child("ExtendedProperties"); extended && IsInsideTargetedLoans(ARow))
    if (auto* serializable = dynamic_cast<IsxSerializableXML*>(row->UserConfig()))
      serializable->DeSerialize(extended);
  // An empty external ID is ignored, and a row without a user configuration drops it.
  if (const pugi::xml_attribute a = AElement.attribute("ExternalIDInfo");
      a && *a.value() && holding && IsInsideExternalAccounts(ARow))
    if (TsxCategoryRowConfig* config = row->UserConfig())
      config->SetExternalIDInfo(QString::fromUtf8(a.value()));

  if (const pugi::xml_attribute a = AElement.attribute("OffyAdd"))
    row->SetOfficiallyAdded(TextToBool(a.value()));
  if (const pugi::xml_attribute a = AElement.attribute("OffyRem"))
    row->SetOfficiallyRemoved(TextToBool(a.value()));
  if (const pugi::xml_attribute a = AElement.attribute("UserAdd"))
    row->SetUserbyAdded(TextToBool(a.value()));
  // Instruments quoted by the feeds are not removed by the user.
  if (const pugi::xml_attribute a = AElement.attribute("UserRem"); a && !FControl->IsAutoPricedCategory(ARow)) {
    row->SetUserbyRemoved(TextToBool(a.value()));
    // The row joins the control's register of user-removed categories, keyed by its ID and holding
    // its appointment; a row already there keeps its first entry. ReadConfigBody clears the
    // register before the rows are read, so it reflects this file only.
    if (row->UserbyRemoved() && !FControl->RemByUserCategories().contains(row->ID()))
      FControl->RemByUserCategories().insert(row->ID(), row->Appointment());
  }
  if (const pugi::xml_node user = AElement.child("UserConfig")) {
    // Each user setting is applied only if the row allows that property to be configured. A row
    // with no configurable properties, or without a configuration object, ignores the whole
    // UserConfig element.
    const TsxCategoryRowConfigProperties properties = row->ConfigurableProperties();
    if (!properties.IsEmpty())
      if (TsxCategoryRowConfig* config = row->UserConfig()) {
        if (const pugi::xml_attribute a = user.attribute("Hidden");
            a && properties.Contains(TsxCategoryRowConfigProperty::cfpHidden))
          config->SetHidden(TextToBool(a.value()));
        if (const pugi::xml_attribute a = user.attribute("Title");
            a && properties.Contains(TsxCategoryRowConfigProperty::cfpTitle))
          config->SetTitle(QString::fromUtf8(a.value()));
        if (const pugi::xml_attribute a = user.attribute("Descr");
            a && properties.Contains(TsxCategoryRowConfigProperty::cfpDescr))
          config->SetDescr(QString::fromUtf8(a.value()));
      }
  }
}

// --- the configuration body ------------------------------------------------------------------

template <typename TWork>
void TsxPortfolioControlLoader::GuardList(const char* AName, TWork&& AWork)
{
  try {
    const TsxReRaiseBracket bracket; // the outermost bracket logs
    AWork();
  } catch (const EsxException& E) {
    // The error is raised again with the list's name put in front of its message, so the log shows
    // which list failed.
    TsxReRaiseBracket::ReRaise(E, QStringLiteral("Список \"%1\": %2").arg(QString::fromLatin1(AName), E.Message()));
  }
}

void TsxPortfolioControlLoader::WriteConfigBody(pugi::xml_node AConfig)
{
  TsxTreeGridLoader::WriteConfigBody(AConfig);
  const struct
  {
    const char* Name;
    TsxCustomMoneyInstrumentList* List;
    TsxListKind Kind;
  } lists[] = {
    {CurrenciesName, FControl->Currencies(), TsxListKind::Currencies},
    {UnitTrustsName, FControl->MutualFundsList(), TsxListKind::Instruments},
    {SecuritiesName, FControl->SecuritiesList(), TsxListKind::Instruments},
    {PreciousMetalsName, FControl->MetalsList(), TsxListKind::Instruments},
  };
  // Lists the control lacks are skipped, and a failure in any list is reported with its name
  // through GuardList.
  for (const auto& list : lists)
    if (list.List)
      GuardList(list.Name, [&] { WriteInstrumentList(AConfig, list.Name, list.List, list.Kind); });
}

// A failure while reading the currency list reaches the caller without a list name, unlike the
// three lists read after the rows.
void TsxPortfolioControlLoader::ReadConfigBody(const pugi::xml_node& AConfig)
{
  // The currencies first: the rows read their currencies from the list.
  if (TsxCurrencyList* currencies = FControl->Currencies())
    ReadInstrumentList(AConfig, CurrenciesName, currencies, TsxListKind::Currencies);
  // As in the money control: the register belongs to the configuration read last.
  FControl->RemByUserCategories().clear();
  // The rows are read between the two phases: after the currencies they use and after the register
  // is cleared, before the other lists.
  TsxTreeGridLoader::ReadConfigBody(AConfig);
  const struct
  {
    const char* Name;
    TsxCustomMoneyInstrumentList* List;
  } lists[] = {
    {UnitTrustsName, FControl->MutualFundsList()},
    {SecuritiesName, FControl->SecuritiesList()},
    {PreciousMetalsName, FControl->MetalsList()},
  };
  for (const auto& list : lists)
    if (list.List)
      GuardList(list.Name, [&] { ReadInstrumentList(AConfig, list.Name, list.List, TsxListKind::Instruments); });
}

// --- the instrument lists --------------------------------------------------------------------

void TsxPortfolioControlLoader::WriteInstrumentList(pugi::xml_node AConfig, const char* AName,
                                                    TsxCustomMoneyInstrumentList* AList, TsxListKind AKind)
{
  // The list stays locked for the whole write, so the count and the items cannot shift between
  // reads.
  TsxItemsLockGuard lock(*AList);
  pugi::xml_node element = AConfig.append_child(AName);
  // The static_cast holds because WriteConfigBody passes the Currencies kind only together with
  // the control's currency list.
  if (AKind == TsxListKind::Currencies) {
    if (const QString main = static_cast<TsxCurrencyList*>(AList)->MainCurrencyAbbr(); !main.isEmpty())
      SetText(element, "MainCurrencyCode", main);
    if (const QByteArray owner = AList->DefaultOwner(); !owner.isEmpty())
      SetText(element, "DefaultOwnerCode", owner.constData());
  }
  SetText(element, "QuoteVersion", AList->QuoteVersion().constData());
  // Items are written from the last instrument to the first. Instruments without a code, an ID or
  // an owner are left out.
  for (int i = AList->Count() - 1; i >= 0; --i) {
    const TsxCustomMoneyInstrument* instrument = AList->GetInstruments(i);
    if (!instrument)
      continue;
    // Every reading of an instrument holds its list: what all its owners' items share is read
    // once.
    const QByteArray code = instrument->Code();
    const QUuid id = instrument->ID();
    if (code.isEmpty() || id.isNull())
      continue;
    const int owners = instrument->OwnersCount();
    if (owners <= 0)
      continue;
    const QByteArray currency = instrument->Currency();
    const QByteArray title = instrument->Title().toUtf8();
    char idText[TextBufferSize];
    GUIDToText(id, idText);
    // One item per owner: an instrument with two owners gives two items that share ID, code,
    // currency and title, each with its own owner code, owner title and rate.
    for (int o = 0; o < owners; ++o) {
      const TsxInstrumentOwner owner = instrument->GetOwnerInfo(o);
      pugi::xml_node item = element.append_child(InstrumentItemName);
      SetText(item, "ID", idText);
      SetText(item, "OwnerCode", owner.Code.constData());
      SetText(item, "OwnerTitle", owner.Title);
      SetText(item, "Code", code.constData());
      if (!currency.isEmpty())
        SetText(item, "Currency", currency.constData());
      SetText(item, "Title", title.constData());
      SetFloat(item, "Rate", RateOf(*instrument, owner.Code));
    }
  }
}

void TsxPortfolioControlLoader::ReadInstrumentList(const pugi::xml_node& AConfig, const char* AName,
                                                   TsxCustomMoneyInstrumentList* AList, TsxListKind AKind)
{
  // A file without this list changes nothing, not even the quote version.
  const pugi::xml_node element = AConfig.child(AName);
  if (!element)
    return;
  const bool currencies = AKind == TsxListKind::Currencies;
  const bool international = dynamic_cast<TsxInternationalInstrumentList*>(AList) != nullptr;
  TsxCurrencyList& globalCurrencies = sxConstants::GlobalCurrencyList();
  TsxItemsLockGuard lock(*AList);
  if (const pugi::xml_attribute version = element.attribute("QuoteVersion"))
    AList->SetQuoteVersion(QByteArray(version.value()));

  for (pugi::xml_node item = element.first_child(); item; item = item.next_sibling()) {
    // An item needs an ID and a code, and outside the currency list an owner code. The check is
    // repeated once the values are decoded, so an ID that parses to null or an empty owner also
    // drops the item.
    if (!item.attribute("ID") || !item.attribute("Code") || (!currencies && !item.attribute("OwnerCode")))
      continue;
    QByteArray owner(item.attribute("OwnerCode").value());
    // Without a Currency attribute, an item of an international list gets no currency, which
    // leaves its stored currency alone in the update below; items of other lists assume "RUB".
    QByteArray currency = item.attribute("Currency") ? QByteArray(item.attribute("Currency").value())
                          : international            ? QByteArray()
                                                     : QByteArrayLiteral("RUB");
    QString ownerTitle;
    // A currency item with no owner, or with the program-wide list's default owner, is bound to
    // that default owner and takes its owner title from the program-wide list rather than from the
    // file.
    if (const QByteArray globalOwner = currencies ? globalCurrencies.DefaultOwner() : QByteArray();
        currencies && (owner.isEmpty() || sxSameCode(owner, globalOwner))) {
      owner = globalOwner;
      ownerTitle = globalCurrencies.GetOwnerTitle(owner);
    } else {
      ownerTitle = QString::fromUtf8(item.attribute("OwnerTitle").value());
    }
    const QByteArray code = CurrentInstrumentCode(QByteArray(item.attribute("Code").value()), currencies);
    const QString title = QString::fromUtf8(item.attribute("Title").value());
    const QUuid id = TextToGUID(item.attribute("ID").value());
    double rate = 0;
    if (!TryTextToFloat(item.attribute("Rate").value(), rate))
      rate = 0; // an unreadable rate is missing: the stored one stays
    if (id.isNull() || code.isEmpty() || (!currencies && owner.isEmpty()))
      continue;

    // Example: the file gives ID X to owner O and code C. If neither is found, the instrument is
    // added. If O and C are found with ID X, only title, rate and currency are refreshed. If O and
    // C are found with another ID and X is unused, the instrument takes X, here and in the
    // program-wide list. If X is held by a different instrument, the item is logged and skipped.
    const int byID = AList->IndexOfID(id);
    const int byCode = AList->IndexOf(owner, code);
    if (byID < 0 && byCode < 0) {
      AList->AddInstrument(code, title, rate, id, owner, currency, ownerTitle);
      continue;
    }
    if (byCode >= 0) {
      TsxCustomMoneyInstrument* instrument = AList->GetInstruments(byCode);
      // Currency titles stay as the list has them. A zero rate, whether unreadable or absent,
      // keeps the stored rate, and an empty currency keeps the stored one.
      if (!currencies && !title.isEmpty() && title != instrument->Title())
        instrument->SetTitle(title);
      if (rate > 0)
        SetRateOf(*instrument, owner, rate);
      if (!currency.isEmpty())
        instrument->SetCurrency(currency);
      if (instrument->ID() == id)
        continue;
      if (byID < 0) {
        // The file's ID wins, here and in the program-wide list that holds the instrument.
        instrument->SetID(id);
        if (currencies)
          GiveGlobalID(globalCurrencies, owner, code, id);
        else
          for (TsxCustomMoneyInstrumentList* global :
               {&sxConstants::GlobalMutualFundList(), &sxConstants::GlobalSecuritiesList(),
                static_cast<TsxCustomMoneyInstrumentList*>(&sxConstants::GlobalMetalList())})
            if (GiveGlobalID(*global, owner, code, id))
              break;
        continue;
      }
    }
    // The ID belongs to another instrument: the item is left out, and the log says why.
    const TsxCustomMoneyInstrument* holder = AList->GetInstruments(byID);
    char buffer[TextBufferSize];
    sxNotificator::LogEvent(
      QStringLiteral("Instrument ID conflict in \"%1\": %2 belongs to %3:%4, the file gives it to %5:%6")
        .arg(QString::fromLatin1(AName), QString::fromLatin1(GUIDToText(id, buffer)),
             QString::fromLatin1(holder->OwnerCode()), QString::fromLatin1(holder->Code()),
             QString::fromLatin1(owner), QString::fromLatin1(code)));
  }
  // The main currency is read after the items, so it can be found among them.
  if (currencies)
    ReadMainCurrency(element);
}

void TsxPortfolioControlLoader::ReadMainCurrency(const pugi::xml_node& AList)
{
  const pugi::xml_attribute attribute = AList.attribute("MainCurrencyCode");
  // An absent or empty main currency code leaves the main currency as it is.
  if (!attribute || !*attribute.value())
    return;
  TsxCurrencyList* list = FControl->Currencies();
  QByteArray code(attribute.value());
  // Example: a file naming "RUR" as main, whose list still holds "RUR" and no "RUB", renames that
  // currency to "RUB" and makes it the main currency.
  if (SameCode(code, "RUB") || SameCode(code, "RUR")) {
    // The rouble's old code: the list's own "RUR" takes the current one.
    if (TsxCurrency* old = list->GetCurrency(QByteArrayLiteral("RUR")); old && !list->GetCurrency(QByteArrayLiteral("RUB")))
      old->SetCode(QByteArrayLiteral("RUB"));
    code = QByteArrayLiteral("RUB");
  }
  TsxCurrency* main = list->GetCurrency(code);
  // A code the list does not hold changes nothing.
  if (!main)
    return;
  TsxCurrencyList& global = sxConstants::GlobalCurrencyList();
  list->SetMainCurrency(main);
  {
    TsxItemsLockGuard globalLock(global);
    // The program-wide list follows only if it holds the same code.
    if (const TsxCurrency* globalMain = global.GetCurrency(code))
      global.SetMainCurrency(globalMain);
  }
  // The default owner is the quoting owner of the main currency; when there is none, the lists
  // keep their default owners.
  if (const QByteArray owner = DefaultOwnerOfMainCurrency(main->Code()); !owner.isEmpty()) {
    TsxCustomMoneyInstrumentList* lists[] = {list, &global, &sxConstants::GlobalMetalList(), FControl->MetalsList()};
    // Set on the control's and the program-wide currency and metal lists, each under its own lock;
    // a control without a metals list is skipped.
    for (TsxCustomMoneyInstrumentList* target : lists)
      if (target) {
        TsxItemsLockGuard lock(*target);
        target->SetDefaultOwner(owner);
      }
  }
  // The main currency is worth one of itself.
  main->SetRateEx(list->DefaultOwner(), 1);
}

// --- class object ----------------------------------------------------------------------------

TsxCustomGridLoader* TsxPortfolioControlLoaderClass::CreateLoader(TsxTreeGrid* AOwnerGrid) const
{
  // Each call makes a new loader for the given grid.
  return new TsxPortfolioControlLoader(AOwnerGrid);
}

const TsxPortfolioControlLoaderClass& TsxPortfolioControlLoaderClass::Instance()
{
  // One class object for the program, made on first call; the persistence module registers and
  // unregisters this same object.
  static const TsxPortfolioControlLoaderClass instance;
  return instance;
}
