#include "persistence/sxMoneyOperationsLoader.h"

#include "core/sxDataChangeStamp.h"
#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxPeriodController.h"
#include "money/sxCustomMoneyOperations.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxOperationLinks.h"
#include "persistence/sxDataFileCheck.h"
#include "persistence/sxReleasedPeriods.h"
#include "persistence/sxSimpleXMLFileLoader.h"
#include "persistence/sxXMLAttributes.h"
#include "persistence/sxXMLValues.h"

#include <QDate>
#include <QHash>
#include <cstring>
#include <optional>
#include <utility>

namespace {

using namespace sxXMLValues;
using Col = TsxMoneyOperationsColumn;

const QString SectionName = QStringLiteral("OperationsDetails");

// What the user calls the value an attribute of an operation holds.
QString FieldOf(const char* AAttribute)
{
  static const struct
  {
    const char* Attribute;
    const char* Field;
  } fields[] = {
    {"Day", "день"},
    {"Month", "месяц"},
    {"IsPlan", "план"},
    {"Fact", "сумма"},
    {"AccSum", "сумма в валюте счёта"},
    {"TransferSum", "сумма перевода"},
    {"OperationType", "вид операции"},
    {"UnitQuantity", "количество"},
    {"CurrencySum", "сумма в валюте операции"},
    {"AccRate", "курс валюты счёта"},
    {"TransferRate", "курс перевода"},
    {"UnitPrice", "цена"},
    {"CurrencyRate", "курс валюты"},
    {"InvestResult", "финансовый результат"},
    {"CommissCalcType", "способ расчёта комиссии"},
    {"CommissSum", "комиссия"},
    {"CommissPercent", "комиссия в процентах"},
    {"ChargeSum", "сбор"},
    {"InternalIndex", "порядок в дне"},
    {"DateCreate", "дата создания"},
  };
  for (const auto& field : fields)
    if (std::strcmp(field.Attribute, AAttribute) == 0)
      return QString::fromUtf8(field.Field);
  return QString::fromLatin1(AAttribute);
}

// The operation of a value: its ID and, when they are stored, its day and month.
QString OperationText(const pugi::xml_node& AOperation)
{
  QString text = QStringLiteral("операция %1").arg(QString::fromUtf8(AOperation.attribute("OperationID").value()));
  if (AOperation.attribute("Day") && AOperation.attribute("Month"))
    text += QStringLiteral(" от %1.%2").arg(QString::fromUtf8(AOperation.attribute("Day").value()),
                                            QString::fromUtf8(AOperation.attribute("Month").value()));
  return text;
}

[[noreturn]] void RaiseBadValue(const pugi::xml_node& AOperation, const char* AAttribute, const char* AValue, int AYear)
{
  TsxTreeGridLoader::RaiseCorrupt(SectionName, QStringLiteral("год %1, %2: неверное значение \"%3\" в атрибуте \"%4\" (%5)")
                                                 .arg(AYear)
                                                 .arg(OperationText(AOperation), QString::fromUtf8(AValue),
                                                      QString::fromLatin1(AAttribute), FieldOf(AAttribute)));
}

[[noreturn]] void RaiseWrittenTwice(const pugi::xml_node& AOperation, const char* AAttribute, int AYear)
{
  TsxTreeGridLoader::RaiseCorrupt(
    SectionName,
    QStringLiteral("год %1, %2: %3")
      .arg(AYear)
      .arg(OperationText(AOperation), sxXMLAttributes::WrittenTwicePhrase(AOperation, AAttribute)));
}

// The names of an operation's attributes that its reader knows, as met: each adds its bit to
// both the union and the sum. While no name comes twice the two are equal; a name met again adds
// its bit to the sum once more, and to the union nothing (64 bits: no operation holds the 2^36
// attributes that would wrap the sum). Two operations on a word for each name keep the walk as
// cheap as it was.
struct TsxNamesMet
{
  std::uint64_t Any = 0;
  std::uint64_t Sum = 0;
};

// Whether AName is AKnown, the reader's name number ANumber (then noted in AMet).
inline bool Is(const char* AName, const char* AKnown, int ANumber, TsxNamesMet& AMet)
{
  if (std::strcmp(AName, AKnown) != 0)
    return false;
  AMet.Any |= std::uint64_t(1) << ANumber;
  AMet.Sum += std::uint64_t(1) << ANumber;
  return true;
}

double ReadFloat(const pugi::xml_attribute& AAttribute, const pugi::xml_node& AOperation, int AYear)
{
  double value = 0;
  if (!TryTextToFloat(AAttribute.value(), value))
    RaiseBadValue(AOperation, AAttribute.name(), AAttribute.value(), AYear);
  return value;
}

// A rate, a price, a commission or a charge: the save writes them only above 0, so a negative
// one would be gone after the next save.
double ReadNotNegative(const pugi::xml_attribute& AAttribute, const pugi::xml_node& AOperation, int AYear)
{
  const double value = ReadFloat(AAttribute, AOperation, AYear);
  if (value < 0)
    RaiseBadValue(AOperation, AAttribute.name(), AAttribute.value(), AYear);
  return value;
}

// A flag of the file: "true" or "false" in any case, blank for none. Any other text ("1",
// "yes") would read as false and be written back so, turning a plan into a fact.
bool ReadBool(const pugi::xml_attribute& AAttribute, const pugi::xml_node& AOperation, int AYear)
{
  const char* value = AAttribute.value();
  if (TextToBool(value))
    return true;
  if (*value && qstricmp(value, "false") != 0)
    RaiseBadValue(AOperation, AAttribute.name(), value, AYear);
  return false;
}

// The last creation stamp a date can have: the end of 31 December 9999 (UTC), in 100-ns ticks
// since 1 January 1601.
constexpr std::int64_t MaxDateCreate = std::int64_t(3067671) * 864000000000 - 1;

std::int64_t ReadInt(const pugi::xml_attribute& AAttribute, const pugi::xml_node& AOperation, int AYear,
                     std::int64_t AMin, std::int64_t AMax)
{
  std::int64_t value = 0;
  if (!TryTextToInt(AAttribute.value(), value) || value < AMin || value > AMax)
    RaiseBadValue(AOperation, AAttribute.name(), AAttribute.value(), AYear);
  return value;
}

// The "Year" of a "Period"; -1 when it cannot be read (such a period belongs to no loader).
int PeriodYear(const pugi::xml_node& APeriod)
{
  std::int64_t year = -1;
  const pugi::xml_attribute attribute = APeriod.attribute("Year");
  if (!attribute || !TryTextToInt(attribute.value(), year) || year < 1 || year > 9999)
    return -1;
  return static_cast<int>(year);
}

bool IsNamed(const pugi::xml_node& ANode, const char* AName)
{
  return std::strcmp(ANode.name(), AName) == 0;
}

// Whether a stored "TotalsOfYear" holds a figure other than 0 (or one that does not read).
bool HoldsTotal(const pugi::xml_node& ATotals)
{
  for (const char* name : {"FactValue", "PlanValue", "Value"}) {
    double value = 0;
    if (const pugi::xml_attribute a = ATotals.attribute(name); a && (!TryTextToTotal(a.value(), value) || value != 0))
      return true;
  }
  return false;
}

// Whether the data section's stored yearly totals hold a figure other than 0.
bool HoldsStoredTotals(const pugi::xml_node& ADataSection)
{
  const pugi::xml_node totals = ADataSection.child("OperationsSummary").child(TsxTreeGridLoader::TemporalDataName);
  for (const pugi::xml_node category : totals.children("Category"))
    for (const pugi::xml_node year : category.children("TotalsOfYear"))
      if (HoldsTotal(year))
        return true;
  return false;
}

// The first element of ANode's subtree (ANode included) that AMatch accepts, none when there
// is none; the subtrees of ASkip and ASkipToo are not entered. Walked without recursion, so a
// deeply nested damaged file cannot exhaust the stack.
template <typename TMatch>
pugi::xml_node FirstElementIn(const pugi::xml_node& ANode, TMatch AMatch, const pugi::xml_node& ASkip = {},
                              const pugi::xml_node& ASkipToo = {})
{
  pugi::xml_node node = ANode;
  while (node) {
    const bool enter = node.type() == pugi::node_element && node != ASkip && node != ASkipToo;
    if (enter && AMatch(node))
      return node;
    if (enter && node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != ANode && !node.next_sibling())
      node = node.parent();
    if (node == ANode)
      break;
    node = node.next_sibling();
  }
  return pugi::xml_node();
}

// The first "Operation" element of ANode's subtree (ANode included), none when it holds none.
pugi::xml_node FirstOperationIn(const pugi::xml_node& ANode)
{
  return FirstElementIn(ANode, [](const pugi::xml_node& AElement) { return IsNamed(AElement, "Operation"); });
}

// The first stored operation, or yearly total other than 0, in ANode's subtree (ANode
// included) outside ASkip and ASkipToo; none when there is none.
pugi::xml_node FirstStoredDataIn(const pugi::xml_node& ANode, const pugi::xml_node& ASkip,
                                 const pugi::xml_node& ASkipToo)
{
  return FirstElementIn(
    ANode,
    [](const pugi::xml_node& AElement) {
      return IsNamed(AElement, "Operation") || (IsNamed(AElement, "TotalsOfYear") && HoldsTotal(AElement));
    },
    ASkip, ASkipToo);
}

// Operations and yearly totals are read only from the first "OperationsDetails" and the first
// "OperationsSummary" of the data section. The program writes them nowhere else, and every save
// of its data writes that section, which no later save removes (a new file has none until
// its data are first saved). So operations or totals elsewhere (a section whose name was
// damaged, one moved into another element, a second one) are data the file lost from where
// they are read: such a file is damaged, not empty.
void CheckNoStrayData(const pugi::xml_document& ADocument)
{
  const pugi::xml_node section = TsxTreeGridLoader::FindSection(ADocument, TsxTreeGridLoader::DataSectionName);
  const pugi::xml_node stray = FirstStoredDataIn(ADocument.document_element(), section.child("OperationsSummary"),
                                                 section.child(TsxMoneyOperationsLoader::DetailsName));
  if (!stray)
    return;
  QString place;
  for (pugi::xml_node node = stray.parent(); node && node.type() == pugi::node_element; node = node.parent())
    place = QStringLiteral("\"%1\"").arg(QString::fromUtf8(node.name())) +
            (place.isEmpty() ? QString() : QStringLiteral(" > ") + place);
  TsxTreeGridLoader::RaiseCorrupt(
    SectionName, QStringLiteral("%1 записан%2 вне раздела данных, где программа их читает: в %3")
                   .arg(IsNamed(stray, "Operation")
                          ? QStringLiteral("операция %1").arg(QString::fromUtf8(stray.attribute("OperationID").value()))
                          : QStringLiteral("итог года %1").arg(QString::fromUtf8(stray.attribute("Year").value())),
                        IsNamed(stray, "Operation") ? QStringLiteral("а") : QString(), place));
}

// An operation stands only directly in a "Category" of its "Period": anywhere else no grid
// reads it and the next save of the year would drop it, so the file is refused instead.
void CheckNoStrayOperation(const pugi::xml_node& AElement, const pugi::xml_node& AParent, int AYear)
{
  if (const pugi::xml_node stray = FirstOperationIn(AElement))
    TsxTreeGridLoader::RaiseCorrupt(
      SectionName, QStringLiteral("год %1, операция %2 стоит не прямо в своей категории, а в элементе \"%3\"")
                     .arg(AYear)
                     .arg(QString::fromUtf8(stray.attribute("OperationID").value()))
                     .arg(QString::fromUtf8(stray == AElement ? AParent.name() : stray.parent().name())));
}

// Operations are read only from the "Period" elements, each with a "Year" that reads, of the
// first "TemporalData" of "OperationsDetails". Operations anywhere else there (a renamed or a
// second "TemporalData", a renamed "Period", one whose "Year" is missing or does not read)
// would count in no figure, and the next save of their year would drop them: such a file is
// damaged. An element there that holds no operation loses nothing and is left alone.
void CheckNoLostPeriods(const pugi::xml_node& ADetails)
{
  const pugi::xml_node data = ADetails.child(TsxTreeGridLoader::TemporalDataName);
  const auto idOf = [](const pugi::xml_node& AOperation) {
    return QString::fromUtf8(AOperation.attribute("OperationID").value());
  };
  for (pugi::xml_node element = ADetails.first_child(); element; element = element.next_sibling()) {
    if (element.type() != pugi::node_element)
      continue;
    if (element != data) {
      if (const pugi::xml_node operation = FirstOperationIn(element))
        TsxTreeGridLoader::RaiseCorrupt(
          SectionName, IsNamed(element, TsxTreeGridLoader::TemporalDataName)
                         ? QStringLiteral("операция %1 записана во втором элементе \"%2\", где программа её не читает")
                             .arg(idOf(operation), QString::fromUtf8(element.name()))
                         : QStringLiteral("операция %1 записана в элементе \"%2\" вместо \"%3\"")
                             .arg(idOf(operation), QString::fromUtf8(element.name()),
                                  QString::fromLatin1(TsxTreeGridLoader::TemporalDataName)));
      continue;
    }
    for (pugi::xml_node period = data.first_child(); period; period = period.next_sibling()) {
      if (period.type() != pugi::node_element || (IsNamed(period, "Period") && PeriodYear(period) >= 1))
        continue;
      const pugi::xml_node operation = FirstOperationIn(period);
      if (!operation)
        continue;
      const pugi::xml_attribute year = period.attribute("Year");
      TsxTreeGridLoader::RaiseCorrupt(
        SectionName,
        !IsNamed(period, "Period") ? QStringLiteral("операция %1 записана в элементе \"%2\" вместо \"Period\"")
                                       .arg(idOf(operation), QString::fromUtf8(period.name()))
        : !year ? QStringLiteral("у элемента \"Period\" с операцией %1 нет атрибута \"Year\"").arg(idOf(operation))
                : QStringLiteral("неверное значение \"%1\" в атрибуте \"Year\" элемента \"Period\" с операцией %2")
                    .arg(QString::fromUtf8(year.value()), idOf(operation)));
    }
  }
}

void SetText(pugi::xml_node AElement, const char* AName, const char* AValue)
{
  AElement.append_attribute(AName).set_value(AValue);
}

void SetFloat(pugi::xml_node AElement, const char* AName, double AValue)
{
  char buffer[TextBufferSize];
  SetText(AElement, AName, FloatToText(AValue, buffer));
}

void SetInt(pugi::xml_node AElement, const char* AName, std::int64_t AValue)
{
  char buffer[TextBufferSize];
  SetText(AElement, AName, IntToText(AValue, buffer));
}

void SetGUID(pugi::xml_node AElement, const char* AName, const QUuid& AValue)
{
  char buffer[TextBufferSize];
  SetText(AElement, AName, GUIDToText(AValue, buffer));
}

} // namespace

// --- notes for the user ----------------------------------------------------------------------

void TsxOperationIDNotes::Add(const QString& ALine)
{
  if (Lines.size() < ShownLines)
    Lines.append(ALine);
  ++Count;
}

void TsxOperationIDNotes::AddKept(const QString& ALine)
{
  if (KeptLines.size() < ShownLines)
    KeptLines.append(ALine);
  ++Kept;
}

void TsxOperationIDNotes::Add(const TsxOperationIDNotes& ANotes)
{
  for (const QString& line : ANotes.Lines)
    Add(line);
  Count += ANotes.Count - ANotes.Lines.size();
  for (const QString& line : ANotes.KeptLines)
    AddKept(line);
  Kept += ANotes.Kept - ANotes.KeptLines.size();
}

namespace {

QString listed(const QStringList& ALines, int ACount)
{
  return ALines.join(QStringLiteral(";\r\n")) +
         (ACount > ALines.size() ? QStringLiteral(";\r\nи ещё %1.").arg(ACount - ALines.size()) : QStringLiteral("."));
}

} // namespace

QString TsxOperationIDNotes::Text() const
{
  QString text;
  if (Count > 0)
    text = QStringLiteral("В файле данных есть операции без собственного идентификатора (%1):\r\n").arg(Count) +
           listed(Lines, Count) +
           QStringLiteral("\r\nКаждая учтена в итогах один раз и будет записана под своим идентификатором, "
                          "когда её год будет сохранён.");
  if (Kept > 0)
    text += (text.isEmpty() ? QString() : QStringLiteral("\r\n\r\n")) +
            QStringLiteral("В файле данных есть операции, которые не учтены ни в одном итоге (%1):\r\n").arg(Kept) +
            listed(KeptLines, Kept) + QStringLiteral("\r\nОни остаются в файле без изменений.");
  return text;
}

// --- the loader ------------------------------------------------------------------------------

TsxMoneyOperationsLoader::TsxMoneyOperationsLoader(TsxTreeGrid* AOwnerGrid)
  : TsxTreeGridLoader(AOwnerGrid), FOperations(dynamic_cast<TsxCustomMoneyOperations*>(AOwnerGrid))
{
  if (!FOperations)
    sxNotificator::Error(QStringLiteral("Загрузчик операций создан не для таблицы операций: ") +
                         QString::fromLatin1(AOwnerGrid->className()));
}

TsxMoneyOperationsLoader::~TsxMoneyOperationsLoader() = default;

bool TsxMoneyOperationsLoader::InShownRange(int AYear) const
{
  const TsxPeriodController* controller = FOperations->PeriodController();
  if (controller && controller->AllYearsMode())
    return AYear >= controller->MinPeriodValue() && AYear <= controller->MaxPeriodValue();
  return AYear == FOperations->Year();
}

bool TsxMoneyOperationsLoader::IsYearOwned(int AYear) const
{
  return AYear >= 1 && InShownRange(AYear);
}

void TsxMoneyOperationsLoader::LoadGridData(const QString& AFileName)
{
  DropSlicedTake();
  sxDataChangeStamp::Bump();
  // Operations refused before stay with their years when the read adds to the grid.
  if (AddsToGridData()) {
    std::erase_if(FRefused, [this](const auto& AYear) { return IsYearOwned(AYear.first); });
    std::erase_if(FIDNotes, [this](const auto& AYear) { return IsYearOwned(AYear.first); });
  } else {
    FRefused.clear();
    FIDNotes.clear();
    FGivenIDs.clear();
  }
  TsxTreeGridLoader::LoadGridData(AFileName);
}

// --- configuration ---------------------------------------------------------------------------

void TsxMoneyOperationsLoader::WriteChildRows(pugi::xml_node, TsxCustomRow*) {}

void TsxMoneyOperationsLoader::WriteColConfig(pugi::xml_node AParentElement, TsxCustomCol* ACol)
{
  TsxTreeGridLoader::WriteColConfig(AParentElement, ACol);
  pugi::xml_node element = AParentElement.last_child();
  element.remove_child("Nodes");
  element.remove_attribute("NodesValueType");
}

void TsxMoneyOperationsLoader::ReadConfigBody(const pugi::xml_node& AConfig)
{
  const pugi::xml_node cols = AConfig.child("DataCols");
  for (pugi::xml_node element = cols.last_child(); element; element = element.previous_sibling()) {
    const pugi::xml_attribute code = element.attribute("Appointment");
    if (!IsNamed(element, "DataCol") || !code)
      continue;
    if (TsxCustomCol* col = Grid()->ColByAppointment(QByteArray(code.value()))) {
      ReadColConfig(element, col);
      col->Loaded();
    }
  }
}

// --- reading the data ------------------------------------------------------------------------

pugi::xml_node TsxMoneyOperationsLoader::FindDataIn(const pugi::xml_document& ADocument) const
{
  return FindSection(ADocument, DataSectionName).child(DetailsName).child(TemporalDataName);
}

pugi::xml_node TsxMoneyOperationsLoader::FindDataNode()
{
  const pugi::xml_node section = FindSection(*FFileData, DataSectionName);
  // Every save of the data writes the operations' section beside the totals: totals without it
  // tell of operations that were lost, not of a file without any.
  if (section && !section.child(DetailsName) && HoldsStoredTotals(section))
    RaiseCorrupt(SectionName, QStringLiteral("раздел операций отсутствует, хотя в файле записаны их итоги"));
  // The whole document is walked once per load: the past years read a year at a time after the
  // shown years' read find the document that read checked (a save between writes only where
  // the data are read from).
  if (!AddsToGridData()) {
    CheckNoStrayData(*FFileData);
    CheckNoLostPeriods(section.child(DetailsName));
  }
  const pugi::xml_node data = section.child(DetailsName).child(TemporalDataName);
  // The years read before went back to the file's text; read again, they come back first.
  const auto owned = [this](int AYear) { return IsYearOwned(AYear); };
  if (TsxReleasedPeriods::HasMarks(data, owned))
    TsxReleasedPeriods::Restore(data, TsxReleasedPeriods::SourceOf(*FFileData).get(), owned);
  // Years of the other grid, released, still make a data section to read (and to clear by).
  return data.child("Period") || TsxReleasedPeriods::HasMarks(data) ? data : pugi::xml_node();
}

void TsxMoneyOperationsLoader::ReadOperation(const pugi::xml_node& AOperation, const QUuid& ACategoryID, int AYear,
                                             TsxMoneyOperationInfo& AInfo, std::int64_t& ADateCreate)
{
  ReadOperationValues(AOperation, ACategoryID, AYear, AInfo, ADateCreate, false);
}

void TsxMoneyOperationsLoader::ReadOperationValues(const pugi::xml_node& AOperation, const QUuid& ACategoryID,
                                                   int AYear, TsxMoneyOperationInfo& AInfo,
                                                   std::int64_t& ADateCreate, bool ACheckOnly)
{
  AInfo = EmptyMoneyOperationInfo;
  AInfo.CategoryID = ACategoryID;
  ADateCreate = 0;
  int day = 0, month = 0;
  pugi::xml_attribute dayAttribute, monthAttribute;
  double commissSum = 0, commissPercent = 0;
  // One walk over the attributes, whatever their order. A name written twice makes the file
  // damaged (see sxXMLAttributes): each name it knows is noted in the names met, and those it
  // does not know are compared only when an operation holds two of them.
  TsxNamesMet met;
  int unknown = 0;
  for (pugi::xml_attribute a = AOperation.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    const char* value = a.value();
    switch (name[0]) {
    case 'A':
      if (Is(name, "AccSum", 0, met))
        AInfo.AccSum = ReadFloat(a, AOperation, AYear);
      else if (Is(name, "AccountID", 1, met)) {
        if (!ACheckOnly)
          AInfo.AccountID = TextToGUID(value);
      } else if (Is(name, "AccRate", 2, met))
        AInfo.AccRate = ReadFloat(a, AOperation, AYear);
      else
        ++unknown; // "AccCommissSums" and "AccChargeSums" follow from the rest
      break;
    case 'C':
      if (Is(name, "Comment", 3, met)) {
        if (!ACheckOnly)
          AInfo.Comment = QString::fromUtf8(value);
      } else if (Is(name, "CurrencyID", 4, met)) {
        if (!ACheckOnly)
          AInfo.CurrencyID = TextToGUID(value);
      } else if (Is(name, "ChequeID", 5, met)) {
        if (!ACheckOnly)
          AInfo.ChequeID = TextToGUID(value);
      } else if (Is(name, "CurrencySum", 6, met))
        AInfo.CurrencySum = ReadFloat(a, AOperation, AYear);
      else if (Is(name, "CurrencyRate", 7, met))
        AInfo.CurrencyRate = ReadNotNegative(a, AOperation, AYear);
      else if (Is(name, "CommissCalcType", 8, met))
        AInfo.CommissCalcType = static_cast<TsxCommissCalcType>(
          ReadInt(a, AOperation, AYear, 0, static_cast<int>(TsxCommissCalcType::cmtAdditional)));
      else if (Is(name, "CommissSum", 9, met))
        commissSum = ReadNotNegative(a, AOperation, AYear);
      else if (Is(name, "CommissPercent", 10, met))
        commissPercent = ReadNotNegative(a, AOperation, AYear);
      else if (Is(name, "ChargeSum", 11, met))
        AInfo.ChargeCurrencySum = ReadNotNegative(a, AOperation, AYear);
      else
        ++unknown;
      break;
    case 'D':
      // A day of 0 means none (the month's last for a plan, the 1st for a fact); whether the
      // month has the day is checked below. A stamp of 0 means none.
      if (Is(name, "Day", 12, met)) {
        day = static_cast<int>(ReadInt(a, AOperation, AYear, 0, 31));
        dayAttribute = a;
      } else if (Is(name, "DateCreate", 13, met))
        ADateCreate = ReadInt(a, AOperation, AYear, 0, MaxDateCreate);
      else
        ++unknown;
      break;
    case 'E':
      if (Is(name, "ExternalIDInfo", 14, met)) {
        if (!ACheckOnly)
          AInfo.ExternalIDInfo = QString::fromUtf8(value);
      } else
        ++unknown;
      break;
    case 'F':
      if (Is(name, "Fact", 15, met))
        AInfo.Sum = ReadFloat(a, AOperation, AYear);
      else
        ++unknown;
      break;
    case 'I':
      if (Is(name, "IsPlan", 16, met))
        AInfo.IsPlan = ReadBool(a, AOperation, AYear);
      else if (Is(name, "InvestResult", 17, met))
        AInfo.InvestResult = ReadFloat(a, AOperation, AYear);
      else if (Is(name, "InternalIndex", 18, met))
        AInfo.InternalIndex = static_cast<std::int32_t>(ReadInt(a, AOperation, AYear, INT32_MIN, INT32_MAX));
      else
        ++unknown;
      break;
    case 'M':
      if (Is(name, "Month", 19, met)) {
        month = static_cast<int>(ReadInt(a, AOperation, AYear, 1, 12));
        monthAttribute = a;
      } else
        ++unknown;
      break;
    case 'O':
      if (Is(name, "OperationID", 20, met)) {
        if (!ACheckOnly)
          AInfo.OperationID = TextToGUID(value);
      } else if (Is(name, "OperationType", 21, met))
        AInfo.OperationType = static_cast<TsxMoneyOperationType>(
          ReadInt(a, AOperation, AYear, 0, static_cast<int>(TsxMoneyOperationType::mtpPortfolioDecPos)));
      else
        ++unknown;
      break;
    case 'P':
      if (Is(name, "PortfolioCategoryID", 22, met)) {
        if (!ACheckOnly)
          AInfo.PortfolioCategoryID = TextToGUID(value);
      } else
        ++unknown;
      break;
    case 'T':
      if (Is(name, "TransferSum", 23, met))
        AInfo.TransferSum = ReadFloat(a, AOperation, AYear);
      else if (Is(name, "TagList", 24, met)) {
        if (!ACheckOnly)
          AInfo.TagList = QByteArray(value);
      } else if (Is(name, "TransferRate", 25, met))
        AInfo.TransferRate = ReadFloat(a, AOperation, AYear);
      else
        ++unknown; // "TransferCommissSum" follows from the rest
      break;
    case 'U':
      if (Is(name, "UnitQuantity", 26, met))
        AInfo.UnitQuantity = ReadFloat(a, AOperation, AYear);
      else if (Is(name, "UnitPrice", 27, met))
        AInfo.UnitPrice = ReadNotNegative(a, AOperation, AYear);
      else
        ++unknown;
      break;
    default: ++unknown; break;
    }
  }
  if (met.Sum != met.Any || unknown > 1)
    if (const pugi::xml_attribute twice = sxXMLAttributes::FirstWrittenTwice(AOperation))
      RaiseWrittenTwice(AOperation, twice.name(), AYear);
  if (AInfo.CommissCalcType != TsxCommissCalcType::cmtNone) {
    AInfo.CommissCurrencySum = commissSum;
    AInfo.CommissPercent = commissPercent;
  }
  // An operation without its month has no date in its year: read as today, it would be
  // written back on another day (or into another year).
  if (!monthAttribute)
    TsxTreeGridLoader::RaiseCorrupt(SectionName,
                                    QStringLiteral("год %1, у операции %2 нет атрибута \"Month\"")
                                      .arg(AYear)
                                      .arg(QString::fromUtf8(AOperation.attribute("OperationID").value())));
  // A plan without its day is due at the end of its month, a fact counts from the 1st.
  if (day == 0)
    day = AInfo.IsPlan ? QDate(AYear, month, 1).daysInMonth() : 1;
  if (!TsxDateRoutines::TryEncodeDate(AYear, month, day, AInfo.OperationDate))
    TsxTreeGridLoader::RaiseCorrupt(SectionName, QStringLiteral("год %1, неверное значение \"%2\" в атрибуте \"Day\": "
                                                                "в месяце %3 нет такого дня")
                                                   .arg(AYear)
                                                   .arg(QString::fromUtf8(dayAttribute.value()))
                                                   .arg(month));
  AInfo.Result = true;
}

void TsxMoneyOperationsLoader::CheckDataBody(const pugi::xml_node& AData)
{
  // Every operation of the owned years is read once here, so that a file that cannot be
  // read leaves the grid's operations as they were; the count sets the capacity.
  FCountedOperations = 0;
  TsxMoneyOperationInfo info;
  std::int64_t stamp = 0;
  // A year stands once: a second "Period" of it ("2025" twice, or "02026" beside "2026") would
  // add its operations to the other's, whichever it holds.
  QHash<int, pugi::xml_node> years;
  for (pugi::xml_node period = AData.first_child(); period; period = period.next_sibling())
    if (const int year = IsNamed(period, "Period") ? PeriodYear(period) : -1; year >= 1) {
      if (const pugi::xml_node first = years.value(year))
        TsxTreeGridLoader::RaiseCorrupt(SectionName, QStringLiteral("год %1 записан дважды (\"Year\"=\"%2\" и \"%3\")")
                                                       .arg(year)
                                                       .arg(QString::fromUtf8(first.attribute("Year").value()),
                                                            QString::fromUtf8(period.attribute("Year").value())));
      years.insert(year, period);
    }
  for (pugi::xml_node period = AData.last_child(); period; period = period.previous_sibling()) {
    if (!IsNamed(period, "Period") || !period.attribute("Year"))
      continue;
    const int year = PeriodYear(period);
    if (!IsYearOwned(year))
      continue;
    for (pugi::xml_node category = period.first_child(); category; category = category.next_sibling()) {
      // A category without its ID is not read (it is kept as it is, see ReadDataBody).
      if (IsNamed(category, "Category") && !category.attribute("ID"))
        continue;
      if (!IsNamed(category, "Category")) {
        CheckNoStrayOperation(category, period, year);
        continue;
      }
      for (pugi::xml_node operation = category.first_child(); operation; operation = operation.next_sibling())
        if (IsNamed(operation, "Operation")) {
          ReadOperationValues(operation, QUuid(), year, info, stamp, true);
          for (pugi::xml_node inner = operation.first_child(); inner; inner = inner.next_sibling())
            CheckNoStrayOperation(inner, operation, year);
          ++FCountedOperations;
        } else {
          CheckNoStrayOperation(operation, category, year);
        }
    }
  }
}

void TsxMoneyOperationsLoader::ReadDataBody(const pugi::xml_node& AData)
{
  FMidnightStamps.clear();
  FStoredIDsYear = 0;
  FStoredIDs.clear();
  Grid()->SetRowCapacity(Grid()->RowCount() + FCountedOperations);
  // Once read, a year's operations live in the grid; the document lets go of them as they are
  // read when the file's text is kept to write them back from.
  const bool release = FFileData && TsxReleasedPeriods::SourceOf(*FFileData) != nullptr;
  for (pugi::xml_node period = AData.last_child(); period;) {
    const pugi::xml_node previous = period.previous_sibling();
    const int year = IsNamed(period, "Period") && period.attribute("Year") ? PeriodYear(period) : -1;
    if (IsYearOwned(year)) {
      std::optional<TsxPeriodRelease> released;
      if (release && period.first_child())
        released.emplace(AData, period, year);
      for (pugi::xml_node category = period.first_child(); category;) {
        const pugi::xml_node next = category.next_sibling();
        if (IsNamed(category, "Category") && category.attribute("ID"))
          ReadCategoryOperations(category, year);
        else if (IsNamed(category, "Category"))
          KeepCategoryWithoutID(category, year);
        if (released)
          released->Passed(category);
        category = next;
      }
    }
    period = previous;
  }
}

void TsxMoneyOperationsLoader::ReadCategoryOperations(const pugi::xml_node& ACategory, int AYear)
{
  const QUuid categoryID = TextToGUID(ACategory.attribute("ID").value());
  const int year = AYear >= 1 ? AYear : FOperations->Year();
  TsxMoneyOperationInfo info;
  std::int64_t stamp = 0;
  for (pugi::xml_node operation = ACategory.first_child(); operation; operation = operation.next_sibling()) {
    if (!IsNamed(operation, "Operation"))
      continue;
    ReadOperation(operation, categoryID, year, info, stamp);
    const std::int64_t created = stamp > 0 ? stamp : MidnightStamp(info.OperationDate);
    if (!GiveOperationItsOwnID(info, year, ACategory, created))
      continue;
    TsxMoneyOperationRow* row = nullptr;
    QString reason;
    try {
      row = FOperations->AddOperation(info);
    } catch (const EsxDataModificationError& E) {
      reason = E.Message();
    }
    if (row) {
      row->SetDateCreate(created);
    } else {
      if (reason.isEmpty())
        reason = categoryID.isNull()                                    ? QStringLiteral("не указана категория")
                 : info.AccountID.isNull() && !dynamic_cast<TsxHistoryOperations*>(FOperations)
                   ? QStringLiteral("не указан счёт")
                   : QStringLiteral("дата вне периодов таблицы");
      sxNotificator::LogEvent(QStringLiteral("Операция %1 за %2 год не загружена и сохранится без изменений: %3")
                                .arg(QString::fromUtf8(operation.attribute("OperationID").value()))
                                .arg(year)
                                .arg(reason));
      NoteKept(year, QStringLiteral("операция %1 за %2 год: %3")
                       .arg(QString::fromUtf8(operation.attribute("OperationID").value()))
                       .arg(year)
                       .arg(reason));
      KeepRefused(operation, categoryID, year);
    }
    FOperations->SetDataWasEmptyOnLoad(false);
  }
}

bool TsxMoneyOperationsLoader::StoredFromHereOn(const pugi::xml_node& ACategory, int AYear, const QUuid& AID)
{
  // The categories read before are in the grid, and may have left the document: the rest of
  // the year is gathered once, at the first need.
  if (FStoredIDsYear != AYear) {
    FStoredIDsYear = AYear;
    FStoredIDs.clear();
    for (pugi::xml_node category = ACategory; category; category = category.next_sibling())
      for (const pugi::xml_node operation : category.children("Operation"))
        if (const QUuid id = TextToGUID(operation.attribute("OperationID").value()); !id.isNull())
          FStoredIDs.insert(id);
  }
  return FStoredIDs.contains(AID);
}

namespace {

size_t givenIDKey(const TsxMoneyOperationInfo& AInfo, const QUuid& AStored)
{
  return AStored.isNull()
           ? qHashMulti(0, AInfo.OperationDate, AInfo.Sum, AInfo.CategoryID, AInfo.AccountID, AInfo.Comment)
           : qHash(AStored);
}

} // namespace

bool TsxMoneyOperationsLoader::CopyOfRenamed(const TsxMoneyOperationInfo& AInfo, const QUuid& AStored,
                                             std::int64_t ACreated) const
{
  const size_t key = givenIDKey(AInfo, AStored);
  for (auto given = FGivenIDs.constFind(key); given != FGivenIDs.cend() && given.key() == key; ++given) {
    const int existing = given->first == AStored ? FOperations->OperationByID(given->second) : -1;
    // Without an ID, only the moment it was entered tells an operation from its twin entered
    // again (the same sum on the same day): a copy has that moment too.
    const TsxMoneyOperationRow* row = existing >= 0 ? FOperations->GetOperationRows(existing) : nullptr;
    if (!row || (AStored.isNull() && row->DateCreate() != ACreated))
      continue;
    TsxMoneyOperationInfo taken;
    FOperations->GetOperations(existing, taken);
    TsxMoneyOperationInfo copy = AInfo;
    copy.OperationID = given->second;
    if (TsxOperationLinks::SameStoredRecord(taken, copy))
      return true;
  }
  return false;
}

bool TsxMoneyOperationsLoader::GiveOperationItsOwnID(TsxMoneyOperationInfo& AInfo, int AYear,
                                                     const pugi::xml_node& ACategory, std::int64_t ACreated)
{
  const QUuid stored = AInfo.OperationID;
  char buffer[TextBufferSize];
  // A copy of an operation that was given an ID of its own before is that operation again.
  if (stored.isNull() && CopyOfRenamed(AInfo, stored, ACreated)) {
    NoteID(AYear,
           QStringLiteral("операция без идентификатора за %1 год записана в файле дважды: учтена один раз").arg(AYear));
    return false;
  }
  // A cheque's head is the operation whose ID is its cheque's. One stored without its ID names a
  // cheque no operation is stored under: it takes that ID back and stays the head of its items
  // (under a new ID it would count beside them, the cheque twice).
  if (stored.isNull() && !AInfo.ChequeID.isNull() && FOperations->OperationByID(AInfo.ChequeID) < 0 &&
      !StoredFromHereOn(ACategory, AYear, AInfo.ChequeID)) {
    AInfo.OperationID = AInfo.ChequeID;
    FGivenIDs.insert(givenIDKey(AInfo, stored), {stored, AInfo.OperationID});
    NoteID(AYear, QStringLiteral("заголовок чека без идентификатора за %1 год получил идентификатор чека %2")
                    .arg(AYear)
                    .arg(QString::fromLatin1(GUIDToText(AInfo.ChequeID, buffer))));
    return true;
  }
  int heldYear = 0;
  if (!stored.isNull()) {
    TsxCustomMoneyOperations* holder = FOperations;
    int existing = FOperations->OperationByID(stored);
    if (existing < 0)
      if (TsxCustomMoneyOperations* before = GridReadBefore()) {
        holder = before;
        existing = before->OperationByID(stored);
      }
    if (existing < 0)
      return true;
    TsxMoneyOperationInfo first;
    holder->GetOperations(existing, first);
    if (TsxOperationLinks::SameStoredRecord(first, AInfo) || CopyOfRenamed(AInfo, stored, ACreated)) {
      NoteID(AYear, QStringLiteral("операция %1 за %2 год записана в файле дважды: учтена один раз")
                      .arg(QString::fromLatin1(GUIDToText(stored, buffer)))
                      .arg(AYear));
      return false;
    }
    heldYear = TsxDateRoutines::DateOf(first.OperationDate).year();
  }
  // Without an ID of its own an operation is found by no figure, and the save would write it
  // under another's: it gets a new one and counts.
  AInfo.OperationID = QUuid::createUuid();
  FGivenIDs.insert(givenIDKey(AInfo, stored), {stored, AInfo.OperationID});
  const QString newID = QString::fromLatin1(GUIDToText(AInfo.OperationID, buffer));
  NoteID(AYear,
         stored.isNull()
           ? QStringLiteral("операция без идентификатора за %1 год получила идентификатор %2").arg(AYear).arg(newID)
           : QStringLiteral("операция %1 за %2 год совпадает по идентификатору с другой операцией за %3 год "
                            "и получила идентификатор %4")
               .arg(QString::fromLatin1(GUIDToText(stored, buffer)))
               .arg(AYear)
               .arg(heldYear)
               .arg(newID));
  return true;
}

void TsxMoneyOperationsLoader::NoteID(int AYear, const QString& ALine)
{
  sxNotificator::LogEvent(ALine.left(1).toUpper() + ALine.mid(1));
  FIDNotes[AYear].Add(ALine);
}

void TsxMoneyOperationsLoader::NoteKept(int AYear, const QString& ALine)
{
  FIDNotes[AYear].AddKept(ALine);
}

bool TsxMoneyOperationsLoader::HasIDNotes(int AYear) const
{
  const auto found = FIDNotes.find(AYear);
  return found != FIDNotes.end() && found->second.Count > 0;
}

TsxOperationIDNotes TsxMoneyOperationsLoader::IDNotes() const
{
  TsxOperationIDNotes notes;
  for (const auto& [year, yearNotes] : FIDNotes)
    notes.Add(yearNotes);
  return notes;
}

std::int64_t TsxMoneyOperationsLoader::MidnightStamp(TDateTime ADate)
{
  // A local-time conversion asks the zone rules several times; a file's operations fall on a
  // few thousand days.
  const auto found = FMidnightStamps.constFind(ADate);
  if (found != FMidnightStamps.constEnd())
    return found.value();
  const std::int64_t stamp = LocalDateTimeToFileTime(ADate).Ticks;
  FMidnightStamps.insert(ADate, stamp);
  return stamp;
}

void TsxMoneyOperationsLoader::KeepCategoryWithoutID(const pugi::xml_node& ACategory, int AYear)
{
  // Its operations belong to no category the grid knows: the whole element goes back into
  // its year as it was read.
  sxNotificator::LogEvent(QStringLiteral("Категория без атрибута \"ID\" за %1 год не загружена и сохранится без изменений")
                            .arg(AYear));
  if (const int operations =
        static_cast<int>(std::distance(ACategory.children("Operation").begin(), ACategory.children("Operation").end())))
    NoteKept(AYear, QStringLiteral("%1 год: операций в категории без атрибута \"ID\": %2").arg(AYear).arg(operations));
  std::unique_ptr<pugi::xml_document>& document = FRefused[AYear];
  if (!document)
    document = std::make_unique<pugi::xml_document>();
  document->append_copy(ACategory);
}

void TsxMoneyOperationsLoader::KeepRefused(const pugi::xml_node& AOperation, const QUuid& ACategoryID, int AYear)
{
  std::unique_ptr<pugi::xml_document>& document = FRefused[AYear];
  if (!document)
    document = std::make_unique<pugi::xml_document>();
  pugi::xml_node category;
  for (pugi::xml_node node = document->first_child(); node && !category; node = node.next_sibling())
    if (node.attribute("ID") && TextToGUID(node.attribute("ID").value()) == ACategoryID)
      category = node;
  if (!category) {
    category = document->append_child("Category");
    SetGUID(category, "ID", ACategoryID);
  }
  category.append_copy(AOperation);
}

// --- writing the data ------------------------------------------------------------------------

// Groups rows by category in the order the categories are first met. Rows of one category
// often follow each other: the last one's place is looked at first.
class TsxMoneyOperationsLoader::TsxRowGrouper
{
public:
  // Adds ARow to the last year and category added to when it is of those; false if not.
  bool AddToLast(int AYear, const QUuid& ACategory, int ARow)
  {
    if (!FLastYear || AYear != FLastYearNumber || ACategory != FLastCategory)
      return false;
    FLastYear->Rows[FLastIndex].push_back(ARow);
    return true;
  }
  // Adds ARow to its year's rows, its category's place looked up (after AddToLast said no).
  void Add(TsxYearRows& AYearRows, int AYear, const QUuid& ACategory, int ARow)
  {
    auto found = AYearRows.CategoryIndex.constFind(ACategory);
    std::size_t index = 0;
    if (found == AYearRows.CategoryIndex.constEnd()) {
      index = AYearRows.Categories.size();
      AYearRows.CategoryIndex.insert(ACategory, index);
      AYearRows.Categories.push_back(ACategory);
      AYearRows.Rows.emplace_back();
    } else {
      index = found.value();
    }
    AYearRows.Rows[index].push_back(ARow);
    FLastYear = &AYearRows;
    FLastYearNumber = AYear;
    FLastCategory = ACategory;
    FLastIndex = index;
  }

private:
  TsxYearRows* FLastYear = nullptr;
  int FLastYearNumber = -1;
  QUuid FLastCategory;
  std::size_t FLastIndex = 0;
};

const TsxMoneyOperationRow* TsxMoneyOperationsLoader::SavedRow(int ARow) const
{
  const TsxMoneyOperationRow* row = FOperations->GetOperationRows(ARow);
  return !row || row->IsHeader() || row->HasZeroID() || row->Day() == 99 ? nullptr : row;
}

void TsxMoneyOperationsLoader::CollectRowsByYear()
{
  FRowsByYear.clear();
  const int count = Grid()->RowCount();
  TsxRowGrouper grouper;
  for (int r = 0; r < count; ++r) {
    const TsxMoneyOperationRow* row = SavedRow(r);
    if (!row)
      continue;
    const QUuid category = row->ID();
    if (!grouper.AddToLast(row->Year(), category, r))
      grouper.Add(FRowsByYear[row->Year()], row->Year(), category, r);
  }
  FRowsCollected = true;
}

const TsxMoneyOperationsLoader::TsxYearRows* TsxMoneyOperationsLoader::RowsOfYear(int AYear)
{
  if (!FRowsCollected)
    CollectRowsByYear();
  const auto found = FRowsByYear.find(AYear);
  return found == FRowsByYear.end() ? nullptr : &found->second;
}

void TsxMoneyOperationsLoader::WriteDataBody(pugi::xml_node AData)
{
  const TsxSaveRowsScope rows(*this);
  const TsxPeriodController* controller = FOperations->PeriodController();
  if (controller && controller->AllYearsMode()) {
    for (int year = controller->MinPeriodValue(); year <= controller->MaxPeriodValue(); ++year)
      if (IsYearOwned(year))
        WritePeriod(AData, year);
  } else if (IsYearOwned(FOperations->Year())) {
    WritePeriod(AData, FOperations->Year());
  }
}

namespace {

// The values an "Operation" is written from, taken from the grid's row: only those written, so
// that a year's copy held while the file is written stays small.
struct TsxOperationValues
{
  QUuid OperationID;
  QUuid AccountID;
  QUuid PortfolioCategoryID;
  QUuid CurrencyID;
  QUuid ChequeID;
  QString Comment;
  QString ExternalIDInfo;
  QByteArray Tags;
  double Sum = 0;
  double AccSum = 0;
  double TransferSum = 0;
  double UnitQuantity = 0;
  double CurrencySum = 0;
  double AccRate = 0;
  double AccCommissSums = 0;
  double AccChargeSums = 0;
  double TransferCommissSums = 0;
  double TransferRate = 0;
  double UnitPrice = 0;
  double CurrencyRate = 0;
  double InvestResult = 0;
  double CommissCurrencySum = 0;
  double CommissPercent = 0;
  double ChargeCurrencySum = 0;
  std::int64_t DateCreate = 0;
  std::int32_t InternalIndex = 0;
  std::int16_t Day = 0;
  std::int16_t Month = 0;
  TsxMoneyOperationType OperationType = TsxMoneyOperationType::mtpUnknown;
  TsxCommissCalcType CommissCalcType = TsxCommissCalcType::cmtNone;
  bool IsPlan = false;
};

} // namespace

struct TsxMoneyOperationsLoader::TsxYearValues
{
  int Year = 0;
  QByteArray ParserVersion;
  std::vector<QUuid> Categories;
  std::vector<std::vector<TsxOperationValues>> Operations; // per category
  // the kept elements of the year's refused operations (null for none)
  std::unique_ptr<pugi::xml_document> Refused;
};

namespace {

void WriteOperationValues(pugi::xml_node ACategory, const TsxOperationValues& AValues)
{
  pugi::xml_node e = ACategory.append_child("Operation");
  SetInt(e, "Day", AValues.Day);
  SetInt(e, "Month", AValues.Month);
  if (!AValues.Comment.isEmpty())
    SetText(e, "Comment", AValues.Comment.toUtf8().constData());
  if (AValues.IsPlan)
    SetText(e, "IsPlan", "true");
  SetFloat(e, "Fact", AValues.Sum);
  SetFloat(e, "AccSum", AValues.AccSum);
  SetFloat(e, "TransferSum", AValues.TransferSum);
  SetGUID(e, "OperationID", AValues.OperationID);
  if (!AValues.Tags.isEmpty())
    SetText(e, "TagList", AValues.Tags.constData());
  if (AValues.OperationType != TsxMoneyOperationType::mtpUnknown)
    SetInt(e, "OperationType", static_cast<int>(AValues.OperationType));
  if (!AValues.AccountID.isNull())
    SetGUID(e, "AccountID", AValues.AccountID);
  if (!AValues.PortfolioCategoryID.isNull())
    SetGUID(e, "PortfolioCategoryID", AValues.PortfolioCategoryID);
  if (!AValues.CurrencyID.isNull())
    SetGUID(e, "CurrencyID", AValues.CurrencyID);
  if (!AValues.ChequeID.isNull())
    SetGUID(e, "ChequeID", AValues.ChequeID);
  if (!AValues.ExternalIDInfo.isEmpty())
    SetText(e, "ExternalIDInfo", AValues.ExternalIDInfo.toUtf8().constData());
  if (AValues.UnitQuantity != 0)
    SetFloat(e, "UnitQuantity", AValues.UnitQuantity);
  if (AValues.CurrencySum != 0)
    SetFloat(e, "CurrencySum", AValues.CurrencySum);
  if (AValues.AccRate != 0)
    SetFloat(e, "AccRate", AValues.AccRate);
  if (AValues.AccCommissSums != 0)
    SetFloat(e, "AccCommissSums", AValues.AccCommissSums);
  if (AValues.AccChargeSums != 0)
    SetFloat(e, "AccChargeSums", AValues.AccChargeSums);
  if (AValues.TransferCommissSums != 0)
    SetFloat(e, "TransferCommissSum", AValues.TransferCommissSums);
  if (AValues.TransferRate != 0)
    SetFloat(e, "TransferRate", AValues.TransferRate);
  if (AValues.UnitPrice > 0)
    SetFloat(e, "UnitPrice", AValues.UnitPrice);
  if (AValues.CurrencyRate > 0)
    SetFloat(e, "CurrencyRate", AValues.CurrencyRate);
  if (AValues.InvestResult != 0)
    SetFloat(e, "InvestResult", AValues.InvestResult);
  if (AValues.CommissCalcType != TsxCommissCalcType::cmtNone &&
      (AValues.CommissCurrencySum > 0 || AValues.CommissPercent > 0)) {
    SetInt(e, "CommissCalcType", static_cast<int>(AValues.CommissCalcType));
    if (AValues.CommissCurrencySum > 0)
      SetFloat(e, "CommissSum", AValues.CommissCurrencySum);
    if (AValues.CommissPercent > 0)
      SetFloat(e, "CommissPercent", AValues.CommissPercent);
  }
  if (AValues.ChargeCurrencySum > 0)
    SetFloat(e, "ChargeSum", AValues.ChargeCurrencySum);
  if (AValues.InternalIndex != 0)
    SetInt(e, "InternalIndex", AValues.InternalIndex);
  if (AValues.DateCreate != 0)
    SetInt(e, "DateCreate", AValues.DateCreate);
}

} // namespace

namespace {

pugi::xml_node AddPeriod(pugi::xml_node AData, int AYear, const QByteArray& AParserVersion)
{
  pugi::xml_node period = AData.append_child("Period");
  SetInt(period, "Year", AYear);
  SetText(period, "ParserVersion", AParserVersion.constData());
  return period;
}

// Operations the grid refused on loading go back as they were read, into their category.
void AddRefused(pugi::xml_node APeriod, const pugi::xml_document& ARefused)
{
  for (pugi::xml_node kept = ARefused.first_child(); kept; kept = kept.next_sibling()) {
    const QUuid id = TextToGUID(kept.attribute("ID").value());
    pugi::xml_node category;
    for (pugi::xml_node node = APeriod.first_child(); node && !category && kept.attribute("ID"); node = node.next_sibling())
      if (node.attribute("ID") && TextToGUID(node.attribute("ID").value()) == id)
        category = node;
    if (!category) {
      APeriod.append_copy(kept);
      continue;
    }
    for (pugi::xml_node operation = kept.first_child(); operation; operation = operation.next_sibling())
      category.append_copy(operation);
  }
}

void BuildPeriod(pugi::xml_node AData, int AYear, const QByteArray& AParserVersion, const std::vector<QUuid>& ACategories,
                 const std::vector<std::vector<TsxOperationValues>>& AOperations, const pugi::xml_document* ARefused)
{
  pugi::xml_node period = AddPeriod(AData, AYear, AParserVersion);
  for (std::size_t c = 0; c < ACategories.size(); ++c) {
    pugi::xml_node category = period.append_child("Category");
    SetGUID(category, "ID", ACategories[c]);
    for (const TsxOperationValues& operation : AOperations[c])
      WriteOperationValues(category, operation);
  }
  if (ARefused)
    AddRefused(period, *ARefused);
}

// The values an operation is written from: the grid's record of its row, read through one
// reader for all the rows a save takes (it finds the columns' cells once and reads a cell that
// works nothing out straight), and beside it what the record does not carry. A save reads a
// year's rows one after another on the window's thread, so this is the part of a Ctrl+S the
// window waits for.
class TsxOperationCells
{
public:
  explicit TsxOperationCells(TsxCustomMoneyOperations& AOperations) : FOperations(AOperations), FRecord(AOperations) {}

  // The values the row's operation is written from; AInfo is room for the grid's record.
  void Take(int ARowIndex, TsxMoneyOperationInfo& AInfo, TsxOperationValues& AValues) const;

private:
  TsxCustomMoneyOperations& FOperations;
  TsxOperationRecordReader FRecord;
};

void TsxOperationCells::Take(int ARowIndex, TsxMoneyOperationInfo& AInfo, TsxOperationValues& AValues) const
{
  // The row is an operation's, as the save collected it; its category and its date are written
  // from where it stands.
  TsxMoneyOperationRow* row = FOperations.GetOperationRows(ARowIndex);
  FRecord.ReadValues(*row, AInfo);
  // The record's texts are moved, not shared: AInfo is read over for the next row.
  AValues.OperationID = AInfo.OperationID;
  AValues.AccountID = AInfo.AccountID;
  AValues.PortfolioCategoryID = AInfo.PortfolioCategoryID;
  AValues.CurrencyID = AInfo.CurrencyID;
  AValues.ChequeID = AInfo.ChequeID;
  AValues.Comment = std::move(AInfo.Comment);
  AValues.ExternalIDInfo = std::move(AInfo.ExternalIDInfo);
  // Tags the repository does not know yet stay as they were stored.
  AValues.Tags = row->HasTags() ? std::move(AInfo.TagList) : GetOperationRowStoredTagIDs(row).trimmed();
  AValues.Sum = AInfo.Sum;
  AValues.AccSum = AInfo.AccSum;
  AValues.TransferSum = AInfo.TransferSum;
  AValues.UnitQuantity = AInfo.UnitQuantity;
  AValues.CurrencySum = AInfo.CurrencySum;
  AValues.AccRate = AInfo.AccRate;
  AValues.TransferRate = AInfo.TransferRate;
  AValues.UnitPrice = AInfo.UnitPrice;
  AValues.CurrencyRate = AInfo.CurrencyRate;
  AValues.InvestResult = AInfo.InvestResult;
  AValues.CommissCurrencySum = AInfo.CommissCurrencySum;
  AValues.CommissPercent = AInfo.CommissPercent;
  AValues.ChargeCurrencySum = AInfo.ChargeCurrencySum;
  AValues.InternalIndex = AInfo.InternalIndex;
  AValues.OperationType = AInfo.OperationType;
  AValues.CommissCalcType = AInfo.CommissCalcType;
  AValues.IsPlan = AInfo.IsPlan;
  AValues.AccCommissSums = FRecord.Value(*row, Col::AccCommissSums);
  AValues.AccChargeSums = FRecord.Value(*row, Col::AccChargeSums);
  AValues.TransferCommissSums = FRecord.Value(*row, Col::TransferCommissSums);
  AValues.Day = static_cast<std::int16_t>(row->Day());
  AValues.Month = static_cast<std::int16_t>(row->Month());
  AValues.DateCreate = row->DateCreate();
}

} // namespace

bool TsxMoneyOperationsLoader::BuildsWhereWritten() const
{
  const TsxPeriodController* controller = FOperations->PeriodController();
  return !controller || !controller->AllYearsMode();
}

struct TsxMoneyOperationsLoader::TsxSlicedTake
{
  // the stamp when the rows were collected
  std::uint64_t Stamp = 0;
  TsxYearRows Rows;
  // the rows are collected a slice at a time too: the next grid row to look at, until all are
  int NextGridRow = 0;
  bool Collected = false;
  TsxRowGrouper Grouper;
  // the row behind every index copied, in the order of Rows
  std::vector<const TsxMoneyOperationRow*> Seen;
  std::shared_ptr<TsxYearValues> Values;
  // the next row to copy: its category and its place there
  std::size_t Category = 0;
  std::size_t Index = 0;
  bool Whole() const { return Category >= Rows.Rows.size(); }
  // nothing changed from the copy's beginning to the save's (ConfirmSlicedTake)
  bool Confirmed = false;
};

bool TsxMoneyOperationsLoader::BeginSlicedTake()
{
  DropSlicedTake();
  const int year = FOperations->Year();
  if (!BuildsWhereWritten() || !IsYearOwned(year))
    return false;
  auto take = std::make_unique<TsxSlicedTake>();
  take->Stamp = sxDataChangeStamp::Value();
  take->Values = std::make_shared<TsxYearValues>();
  take->Values->Year = year;
  take->Values->ParserVersion = GetParserVersion();
  FSlicedTake = std::move(take);
  return true;
}

bool TsxMoneyOperationsLoader::CollectSlice(TsxSlicedTake& ATake, int ARows)
{
  const int year = ATake.Values->Year;
  const int count = Grid()->RowCount();
  const int end = ARows >= count - ATake.NextGridRow ? count : ATake.NextGridRow + ARows;
  for (int r = ATake.NextGridRow; r < end; ++r) {
    const TsxMoneyOperationRow* row = SavedRow(r);
    if (!row || row->Year() != year)
      continue;
    const QUuid category = row->ID();
    if (!ATake.Grouper.AddToLast(year, category, r))
      ATake.Grouper.Add(ATake.Rows, year, category, r);
  }
  ATake.NextGridRow = end;
  if (end < count)
    return false;
  ATake.Collected = true;
  ATake.Values->Categories = ATake.Rows.Categories;
  // each category's values are made as its copy begins: a turn clears only the memory it fills
  ATake.Values->Operations.resize(ATake.Rows.Rows.size());
  std::size_t rows = 0;
  for (const std::vector<int>& category : ATake.Rows.Rows)
    rows += category.size();
  ATake.Seen.reserve(rows);
  // categories without rows are passed at once
  while (!ATake.Whole() && ATake.Rows.Rows[ATake.Category].empty())
    ++ATake.Category;
  return true;
}

bool TsxMoneyOperationsLoader::TakeSlice(int ARows)
{
  TsxSlicedTake* take = FSlicedTake.get();
  if (!take)
    return true;
  // Once the grids changed, the indexes collected may name other rows, or none: the copy is
  // given up, and the save reads the rows as they are then.
  if (take->Stamp != sxDataChangeStamp::Value()) {
    DropSlicedTake();
    return true;
  }
  if (!take->Collected) {
    // Looking at a row costs a fraction of copying one: a turn looks at several slices' worth.
    CollectSlice(*take, ARows * CollectedRowsPerCopied);
    return false;
  }
  TsxMoneyOperationInfo info;
  const TsxOperationCells cells(*FOperations);
  for (int n = 0; n < ARows && !take->Whole(); ++n) {
    const std::vector<int>& rows = take->Rows.Rows[take->Category];
    std::vector<TsxOperationValues>& values = take->Values->Operations[take->Category];
    if (take->Index == 0)
      values.resize(rows.size());
    const int row = rows[take->Index];
    take->Seen.push_back(FOperations->GetOperationRows(row));
    cells.Take(row, info, values[take->Index]);
    if (++take->Index < rows.size())
      continue;
    take->Index = 0;
    do
      ++take->Category;
    while (!take->Whole() && take->Rows.Rows[take->Category].empty());
  }
  return take->Whole();
}

void TsxMoneyOperationsLoader::ConfirmSlicedTake()
{
  if (FSlicedTake && FSlicedTake->Stamp == sxDataChangeStamp::Value() && FSlicedTake->Whole() && SlicedRowsHold(*FSlicedTake))
    FSlicedTake->Confirmed = true;
  else
    DropSlicedTake();
}

void TsxMoneyOperationsLoader::DropSlicedTake()
{
  FSlicedTake.reset();
}

std::size_t TsxMoneyOperationsLoader::SlicedRowsCopied() const
{
  return FSlicedTake ? FSlicedTake->Seen.size() : 0;
}

std::shared_ptr<TsxMoneyOperationsLoader::TsxYearValues> TsxMoneyOperationsLoader::TakeSlicedCopy(int AYear)
{
  const std::unique_ptr<TsxSlicedTake> take = std::move(FSlicedTake);
  // The rows were checked when the copy was confirmed; nothing changed since, when the stamp
  // stands where it stood.
  if (!take || !take->Confirmed || take->Stamp != sxDataChangeStamp::Value() || take->Values->Year != AYear)
    return nullptr;
  return take->Values;
}

bool TsxMoneyOperationsLoader::SlicedRowsHold(const TsxSlicedTake& ATake) const
{
  // One pass over the grid, as CollectRowsByYear makes it, without collecting anything: each
  // row of the year met must be the copy's next one of its category (the same index, the same
  // row), and none of the copy's may be left over. The categories then come in the same order
  // too, each first met where its first row is.
  const TsxYearRows& copied = ATake.Rows;
  std::vector<std::size_t> next(copied.Rows.size(), 0);
  // where each category's rows begin in Seen
  std::vector<std::size_t> first(copied.Rows.size(), 0);
  for (std::size_t c = 1; c < copied.Rows.size(); ++c)
    first[c] = first[c - 1] + copied.Rows[c - 1].size();
  const int year = ATake.Values->Year;
  const int count = Grid()->RowCount();
  QUuid lastCategory;
  std::size_t last = copied.Rows.size();
  for (int r = 0; r < count; ++r) {
    const TsxMoneyOperationRow* row = SavedRow(r);
    if (!row || row->Year() != year)
      continue;
    if (last == copied.Rows.size() || row->ID() != lastCategory) {
      lastCategory = row->ID();
      const auto found = copied.CategoryIndex.constFind(lastCategory);
      if (found == copied.CategoryIndex.constEnd())
        return false;
      last = found.value();
    }
    std::size_t& n = next[last];
    if (n >= copied.Rows[last].size() || copied.Rows[last][n] != r || ATake.Seen[first[last] + n] != row)
      return false;
    ++n;
  }
  for (std::size_t c = 0; c < copied.Rows.size(); ++c)
    if (next[c] != copied.Rows[c].size())
      return false;
  return true;
}

std::shared_ptr<const TsxMoneyOperationsLoader::TsxYearValues> TsxMoneyOperationsLoader::TakeYearValues(int AYear)
{
  std::shared_ptr<TsxYearValues> values = TakeSlicedCopy(AYear);
  if (!values) {
    values = std::make_shared<TsxYearValues>();
    values->Year = AYear;
    values->ParserVersion = GetParserVersion();
    if (const TsxYearRows* rows = RowsOfYear(AYear)) {
      values->Categories = rows->Categories;
      values->Operations.resize(rows->Categories.size());
      TsxMoneyOperationInfo info;
      const TsxOperationCells cells(*FOperations);
      for (std::size_t c = 0; c < rows->Categories.size(); ++c) {
        std::vector<TsxOperationValues>& operations = values->Operations[c];
        operations.resize(rows->Rows[c].size());
        for (std::size_t i = 0; i < operations.size(); ++i)
          cells.Take(rows->Rows[c][i], info, operations[i]);
      }
    }
  }
  // Operations the grid refused on loading go back as they were read.
  if (const auto refused = FRefused.find(AYear); refused != FRefused.end() && refused->second->first_child()) {
    values->Refused = std::make_unique<pugi::xml_document>();
    for (pugi::xml_node kept = refused->second->first_child(); kept; kept = kept.next_sibling())
      values->Refused->append_copy(kept);
  }
  return values;
}

void TsxMoneyOperationsLoader::WritePeriod(pugi::xml_node AData, int AYear)
{
  if (FGatheredYears) {
    FGatheredYears->push_back(TakeYearValues(AYear));
    return;
  }
  // Written at once, an operation at a time, from the grid.
  pugi::xml_node period = AddPeriod(AData, AYear, GetParserVersion());
  if (const TsxYearRows* rows = RowsOfYear(AYear)) {
    TsxMoneyOperationInfo info;
    TsxOperationValues values;
    const TsxOperationCells cells(*FOperations);
    for (std::size_t c = 0; c < rows->Categories.size(); ++c) {
      pugi::xml_node category = period.append_child("Category");
      SetGUID(category, "ID", rows->Categories[c]);
      for (const int r : rows->Rows[c]) {
        cells.Take(r, info, values);
        WriteOperationValues(category, values);
      }
    }
  }
  if (const auto refused = FRefused.find(AYear); refused != FRefused.end())
    AddRefused(period, *refused->second);
}


void TsxMoneyOperationsLoader::BuildYearsInto(pugi::xml_document& ADocument,
                                              const std::function<void(pugi::xml_node AStored)>& ABuild, bool ACheck)
{
  pugi::xml_node stored =
    EnsureChild(EnsureChild(EnsureSection(ADocument, DataSectionName), DetailsName), TemporalDataName);
  // The new years go after what the document holds; a build that fails takes them away again,
  // leaving the document as it was.
  struct TsxWrittenYears
  {
    pugi::xml_node Parent;
    pugi::xml_node Before;
    bool Kept = false;
    pugi::xml_node First() const { return Before ? Before.next_sibling() : Parent.first_child(); }
    ~TsxWrittenYears()
    {
      if (!Kept)
        while (const pugi::xml_node node = First())
          Parent.remove_child(node);
    }
  } written{stored, stored.last_child()};
  ABuild(stored);
  std::vector<pugi::xml_node> periods;
  for (pugi::xml_node node = written.First(); node; node = node.next_sibling())
    periods.push_back(node);
  // Built where the file is written, the years are checked there as the checks before every
  // write check the rest: as the next start reads them.
  if (ACheck) {
    TsxMoneyOperationInfo info;
    std::int64_t stamp = 0;
    try {
      for (const pugi::xml_node period : periods)
        for (pugi::xml_node category = period.first_child(); category; category = category.next_sibling()) {
          const int year = PeriodYear(period);
          if (!IsNamed(category, "Category")) {
            CheckNoStrayOperation(category, period, year);
            continue;
          }
          if (!category.attribute("ID"))
            continue;
          for (pugi::xml_node operation = category.first_child(); operation; operation = operation.next_sibling())
            if (IsNamed(operation, "Operation")) {
              ReadOperationValues(operation, QUuid(), year, info, stamp, true);
              for (pugi::xml_node inner = operation.first_child(); inner; inner = inner.next_sibling())
                CheckNoStrayOperation(inner, operation, year);
            } else {
              CheckNoStrayOperation(operation, category, year);
            }
        }
    } catch (const EsxFileCorrupt& E) {
      sxDataFileCheck::RefuseWrite(E);
    }
  }
  written.Kept = true;
  // Each new year, the last first, replaces the stored one and goes to the end: those not yet
  // placed stand together, from the first new one up to it.
  for (auto it = periods.rbegin(); it != periods.rend(); ++it) {
    const pugi::xml_node period = *it;
    if (!IsNamed(period, "Period") || !period.attribute("Year")) {
      stored.remove_child(period);
      continue;
    }
    // A stored year is matched by its number, as it was read ("02023" is 2023); a "Year" that
    // reads as none was never loaded and stays.
    const int year = PeriodYear(period);
    for (pugi::xml_node old = stored.first_child(); old && year >= 1;) {
      if (old == periods.front()) {
        old = period.next_sibling();
        continue;
      }
      const pugi::xml_node next = old.next_sibling();
      if (IsNamed(old, "Period") && PeriodYear(old) == year)
        stored.remove_child(old);
      old = next;
    }
    // The year as it was read goes too, when it was released.
    TsxReleasedPeriods::RemoveMarks(stored, year);
    // A year saved without operations disappears from the file.
    if (period.first_child())
      stored.append_move(period);
    else
      stored.remove_child(period);
  }
}

void TsxMoneyOperationsLoader::WriteDataInto(const QString& AFileName)
{
  TsxXMLDocument document = DocumentToMergeInto(AFileName);
  if (!BuildsWhereWritten() || !TsxDeferredBuilds::Allowed()) {
    BuildYearsInto(
      *document,
      [this](pugi::xml_node AStored) {
        TsxItemsLockGuard gridItems(*Grid());
        WriteDataBody(AStored);
      },
      false);
    SaveDocument(document, AFileName);
    return;
  }
  // On a Ctrl+S the year's values are taken now, as the grid holds them, and its nodes are built
  // from them where the file is written: the window goes on meanwhile, and what the user changes
  // then is not in this save.
  auto years = std::make_shared<TsxYearValuesList>();
  {
    TsxItemsLockGuard gridItems(*Grid());
    struct TsxGathering
    {
      TsxYearValuesList*& Sink;
      ~TsxGathering() { Sink = nullptr; }
    } gathering{FGatheredYears};
    FGatheredYears = years.get();
    WriteDataBody(pugi::xml_node());
  }
  const auto build = [years](pugi::xml_node AStored) {
    for (const std::shared_ptr<const TsxYearValues>& year : *years)
      BuildPeriod(AStored, year->Year, year->ParserVersion, year->Categories, year->Operations, year->Refused.get());
  };
  if (years->empty()) {
    BuildYearsInto(*document, build, false);
  } else {
    pugi::xml_document* target = document.get();
    TsxDeferredBuilds::Add(document, AFileName, [target, build](bool ACheck) { BuildYearsInto(*target, build, ACheck); });
  }
  SaveDocument(document, AFileName);
}

// --- the history -----------------------------------------------------------------------------

TsxHistoryOperationsLoader::TsxHistoryOperationsLoader(TsxTreeGrid* AOwnerGrid) : TsxMoneyOperationsLoader(AOwnerGrid)
{}

bool TsxHistoryOperationsLoader::IsYearOwned(int AYear) const
{
  if (AYear < 1 || InShownRange(AYear))
    return false;
  const auto* history = dynamic_cast<const TsxHistoryOperations*>(Operations());
  return !history || !history->YearsToLoad() || history->YearsToLoad()(AYear);
}

TsxCustomMoneyOperations* TsxHistoryOperationsLoader::GridReadBefore() const
{
  const auto* history = dynamic_cast<const TsxHistoryOperations*>(Operations());
  return history ? history->ShownOperations() : nullptr;
}

bool TsxHistoryOperationsLoader::AddsToGridData() const
{
  const auto* history = dynamic_cast<const TsxHistoryOperations*>(Operations());
  return history && history->YearsToLoad();
}

void TsxHistoryOperationsLoader::ReadDataBody(const pugi::xml_node& AData)
{
  TsxMoneyOperationsLoader::ReadDataBody(AData);
  auto* history = dynamic_cast<TsxHistoryOperations*>(Operations());
  if (!history)
    return;
  // The years just read are as the file holds them, except those whose operations the read
  // gave an ID of their own (or counted once): they are written with the next save of the
  // data, so that the file holds what the user was told and the next start finds nothing to
  // say. The years read before keep their marks.
  for (TsxMoneyOperationRow* row : history->PeriodGroupRows())
    if (auto* group = dynamic_cast<TsxHistoryGroup*>(row); group && IsYearOwned(group->Year()))
      group->SetDataChanged(HasIDNotes(group->Year()));
}

void TsxHistoryOperationsLoader::WriteDataBody(pugi::xml_node AData)
{
  const TsxSaveRowsScope rows(*this);
  for (TsxMoneyOperationRow* row : Operations()->PeriodGroupRows()) {
    auto* group = dynamic_cast<TsxHistoryGroup*>(row);
    if (!group || !group->DataChanged())
      continue;
    sxNotificator::LogEvent(QStringLiteral("Save hyst ") + QString::number(group->Year()));
    WritePeriod(AData, group->Year());
  }
}

// --- class objects ---------------------------------------------------------------------------

TsxCustomGridLoader* TsxMoneyOperationsLoaderClass::CreateLoader(TsxTreeGrid* AOwnerGrid) const
{
  return new TsxMoneyOperationsLoader(AOwnerGrid);
}

const TsxMoneyOperationsLoaderClass& TsxMoneyOperationsLoaderClass::Instance()
{
  static const TsxMoneyOperationsLoaderClass instance;
  return instance;
}

TsxCustomGridLoader* TsxHistoryOperationsLoaderClass::CreateLoader(TsxTreeGrid* AOwnerGrid) const
{
  return new TsxHistoryOperationsLoader(AOwnerGrid);
}

const TsxHistoryOperationsLoaderClass& TsxHistoryOperationsLoaderClass::Instance()
{
  static const TsxHistoryOperationsLoaderClass instance;
  return instance;
}
