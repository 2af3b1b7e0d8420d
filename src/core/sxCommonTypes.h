#pragma once
// The shared vocabulary: enumerations (values in their declared order, as files store
// them), sets, and the small records that travel between subsystems.

#include "core/sxSet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <vector>

using TsxYear = std::int32_t;   // 1900..2100
using TsxNumber = std::int32_t; // 0..2147483647
using TsxTrivialEvent = std::function<void()>;
using TSetOfUnicodeChars = std::vector<char16_t>;
using TDateTime = double; // days since 1899-12-30, the time as the fraction

enum class TsxCurrencyDisplayMode : std::uint8_t
{
  cudmWhenNeeded,
  cudmNoChange,
  cudmFull
};
enum class TsxDisplayAdditionalPeriodsChoice : std::uint8_t
{
  dapercMin,
  dapercMid,
  dapercMax
};
enum class TsxDecimalValueDisplayOption : std::uint8_t
{
  ndoHideZero,
  ndoHideOne,
  ndoHighlightNegative,
  ndoShowPositiveSign,
  ndoPercentSign,
  ndoDisplayValueCurrency
};
using TsxDecimalValueDisplayOptions = TsxSet<TsxDecimalValueDisplayOption>;
enum class TsxMoneyOperationType : std::uint8_t
{
  mtpUnknown,
  mtpIncomes,
  mtpExpenses,
  mtpPortfolioUnknown,
  mtpPortfolioIncPos,
  mtpPortfolioDecPos
};
enum class TsxAccountingRole : std::uint8_t
{
  acroUnknown,
  acroIncome,
  acroExpense,
  acroInvestment,
  acroAsset,
  acroAccount,
  acroLoan,
  acroTag
};
enum class TsxAccountingScenario : std::uint8_t
{
  acsoUnknown,
  acsoCash,
  acsoBankAccount,
  acsoDebitCard,
  acsoEMoneyAccount,
  acsoSubscriberAccount,
  acsoDeposit,
  acsoMutualFund,
  acsoSecurities,
  acsoPreciousMetals,
  acsoRealty,
  acsoVehicle,
  acsoWelfare,
  acsoEquipment,
  acsoCreditCard,
  acsoProject,
  acsoIdentity,
  acsoContractor,
  acsoLocation,
  acsoGoal
};
enum class TsxUtilClassType : std::uint8_t
{
  uctLoader,
  uctEventSubscriber
};
enum class TsxValueAggregation : std::uint8_t
{
  vaNone,
  vaAdd,
  vaSubstract,
  vaMultiplier
};
enum class TsxRequiredAttribute : std::uint8_t
{
  reqUnknown,
  reqForbidden,
  reqAvailable,
  reqRequired
};
enum class TsxOperationAttribute : std::uint8_t
{
  atrAccount,
  atrComment,
  atrQuantity,
  atrTags,
  atrOnline,
  atrCommiss,
  atrCurrency,
  atrPrices,
  atrCharge
};
using TsxOperationAttributes = TsxSet<TsxOperationAttribute, std::uint16_t>;
enum class TsxCategoryAttribute : std::uint8_t
{
  catrComment,
  catrCurrency,
  catrDividends,
  catrCapitalize,
  catrTags,
  catrOnline,
  catrPayments
};
using TsxCategoryAttributes = TsxSet<TsxCategoryAttribute, std::uint8_t>;
enum class TsxMoneyFile : std::uint8_t
{
  mofConfig,
  mofData,
  mofHeader
};
using TsxMoneyFiles = TsxSet<TsxMoneyFile, std::uint8_t>;
enum class TsxDragStatus : std::uint8_t
{
  dgsNone,
  dgsDragging
};
enum class TsxCommissCalcType : std::uint8_t
{
  cmtNone,
  cmtIncluded,
  cmtAdditional
};
enum class TsxSortOrder : std::uint8_t
{
  sordNone,
  sordAsc,
  sordDesc,
  sordCustom
};
enum class TsxOperationEditOption : std::uint8_t
{
  oeoPlanAllowed,
  oeoFactAllowed,
  oeoOwnCurrencyOnly
};
using TsxOperationEditOptions = TsxSet<TsxOperationEditOption, std::uint8_t>;
enum class TsxTagRankCalcMode : std::uint8_t
{
  rcmByUseCount,
  rcmByValue
};
enum class TsxFileCorruptReason : std::uint8_t
{
  crptUnknown,
  crptVersionMismatch,
  crptBroken
};
enum class TsxGridDrawSample : std::uint8_t
{
  gdsUnknown,
  gdsPlaceholder,
  gdsCheckChecked,
  gdsCheckUnchecked,
  gdsExpandBtn,
  gdsCollapseBtn,
  gdsSortAsc,
  gdsSortDesc,
  gdsMenu,
  gdsStop
};
enum class TsxCategoryRowConfigProperty : std::uint8_t
{
  cfpUnknown,
  cfpTitle,
  cfpHidden,
  cfpQuantitativeAccounting,
  cfpSortIndex,
  cfpDescr,
  cfpCurrency,
  cfpParent
};
using TsxCategoryRowConfigProperties = TsxSet<TsxCategoryRowConfigProperty, std::uint8_t>;

// The record that carries one money operation between dialogs, services, grids and export.
// The default value is the empty record: zero GUIDs, empty texts, zero numbers.
struct TsxMoneyOperationInfo
{
  QUuid OperationID;
  QUuid ChequeID;
  QUuid CategoryID;
  QUuid PortfolioCategoryID;
  QUuid CurrencyID;
  QUuid AccountID;
  TsxMoneyOperationType OperationType = TsxMoneyOperationType::mtpUnknown;
  TDateTime OperationDate = 0;
  QString ExternalIDInfo;
  QString Comment;
  QByteArray CategoryTags;
  QByteArray TagList; // tag GUIDs in their braced text form joined with ";"
  double Sum = 0;
  double UnitQuantity = 0;
  double UnitPrice = 0;
  double CurrencySum = 0;
  double CurrencyRate = 0;
  double AccSum = 0;
  double AccRate = 0;
  double TransferSum = 0;
  double TransferRate = 0;
  double InvestResult = 0;
  double CommissCurrencySum = 0;
  double CommissPercent = 0;
  TsxCommissCalcType CommissCalcType = TsxCommissCalcType::cmtNone;
  double ChargeCurrencySum = 0;
  std::int32_t InternalIndex = 0;
  bool IsPlan = false;
  TsxOperationAttributes ActiveAttributes;
  // The amount is a digit typed over the operation's amount in a list: the dialog goes on after
  // it with the keys typed next instead of selecting it.
  bool AmountTyped = false;
  bool Result = false;
};

// The shared empty operation record; code that resets a record copies it.
extern const TsxMoneyOperationInfo EmptyMoneyOperationInfo;

// Values last used in the operation dialog for a category.
struct TsxOperationEditLastUsedData
{
  QUuid SubCategoryID;
  QUuid AccountID;
  QUuid CurrencyID;
  TsxOperationAttributes Attributes;
  std::uint16_t PlanDay = 0;
  std::uint16_t FactDay = 0;
};

// What goes into and comes out of the operation dialog. The lists are borrowed.
struct TsxOperationEditData
{
  TsxMoneyOperationInfo OperationEditData;
  QStringList* CategoriesList = nullptr;
  QStringList* AccountsList = nullptr;
  QStringList* CurrenciesList = nullptr;
  TsxOperationAttributes Attributes;
  TsxOperationAttributes ActivatedAttributes;
  TsxOperationEditLastUsedData LastUsed;
  TDateTime MinDate = 0;
  TDateTime MaxDate = 0;
  TsxOperationEditOptions ElementaryCategoryOptions;
  TsxOperationEditOptions GroupCategoryOptions;
};

// Which row class a category uses: a factory name registered by the grids that know it.
using TsxCategoryKind = QByteArray;

struct TsxMoneyCategoryInfo
{
  QUuid CategoryID;
  QString Title;
  QString NamePath;
  QString NameTop;
  QByteArray Appointment;
  TsxCategoryKind CategoryKind;
  bool Visible = false;
  bool Readonly = false;
  bool Result = false;
};

// One row of an expenses cheque.
struct TsxChequeRowData
{
  QUuid CategoryID;
  QUuid OperationID;
  double UnitQuantity = 0;
  double UnitPrice = 0;
  double CurrencySum = 0;
  std::int32_t RowOrder = 0;
  QString Comment;
};
using TsxChequeRows = std::vector<TsxChequeRowData>;
