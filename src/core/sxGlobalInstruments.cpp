/*
 * Holds four process-wide instrument lists (currencies, mutual funds, securities and metals) and
 * fills them from built-in tables. The lists live in one function-local static holder.
 * InitialiseInstrumentLists builds a complete new set and only then replaces the old one;
 * FinaliseInstrumentLists frees them. Each accessor throws EsxException when its list is absent,
 * that is, before initialisation or after finalisation. The currency table is shared by
 * FillCurrencies and QuotingOwnerOf, so the owner lookup covers exactly the currencies the list is
 * filled with.
 */
#include "core/sxGlobalInstruments.h"

#include "core/sxCurrencyOwners.h"
#include "core/sxGUIDRoutines.h"

#include <cmath>
#include <memory>

namespace sxConstants {

namespace {

// Owns the four lists; an empty pointer means that list is not built.
struct TsxGlobalLists
{
  std::unique_ptr<TsxCurrencyList> Currencies;
  std::unique_ptr<TsxCustomMoneyInstrumentList> MutualFunds;
  std::unique_ptr<TsxCustomMoneyInstrumentList> Securities;
  std::unique_ptr<TsxInternationalInstrumentList> Metals;
};

// Function-local static, so the holder is constructed on first call rather than at a point fixed
// by the order of static initialisation.
TsxGlobalLists& Lists()
{
  static TsxGlobalLists lists;
  return lists;
}

template <typename T>
T& Existing(const std::unique_ptr<T>& AList)
{
  // Stops callers from dereferencing a list that InitialiseInstrumentLists has not built or
  // FinaliseInstrumentLists has freed.
  if (!AList)
    throw EsxException(QStringLiteral("The instrument lists are not initialised"));
  return *AList;
}

// Parses a table's braced GUID literal; a literal the strict parser rejects gives the zero GUID
// rather than an error.
QUuid ID(const char* AText)
{
  return sxGUIDRoutines::TextToGUID(QByteArray(AText));
}

// The built-in currencies, each with the party that quotes rates in it: the one table both the
// currency list and the owner of a main currency are taken from, so that every currency the
// list offers can be the main one.
struct TsxBuiltInCurrency
{
  const char* Code;
  const char* Owner;
  const char* ID;
  const char* Title;
  double Rate;
};
// Each row holds a code, its quoting owner, the braced GUID text, a UTF-8 title and a rate passed
// straight to AddCurrency.
const TsxBuiltInCurrency cBuiltInCurrencies[] = {
  {"RUB", "RUS", "{E80B67AB-0E2D-47A6-90D9-8B9783F31391}", "Российский Рубль", 1},
  {"USD", "USA", "{BC029C12-7D23-4CB2-ABE6-737491D99600}", "Доллар США", 65},
  {"EUR", "EUR", "{BC9D36A3-EBE2-4832-BE04-58FBAC86433B}", "Евро", 70},
  {"BYR", "BLR2016", "{8DD45EC3-B71A-43C6-90FD-A3A63394C8FE}", "Белорусский Рубль (деноминирован)", 1},
  {"BYN", "BLR", "{18A368BD-C374-49D7-B998-7B9740044550}", "Белорусский Рубль", 32},
  {"UAH", "UKR", "{B909E066-EDD2-420B-9222-71ABD38E05FB}", "Украинская Гривна", 3},
  {"KZT", "KAZ", "{E80B0979-D2F5-495E-81B9-6FB3C36FF9AE}", "Казахский Тенге", 0.18},
  {"MDL", "MDA", "{D7E96AD8-E677-4BC8-A9EA-B15D777C2E7E}", "Молдавский Лей", 3.2},
  {"AZN", "AZE", "{B06B8508-0814-41D2-B0D7-8CA62220E22F}", "Азербайджанский Манат", 41},
  {"CAD", "CAN", "{3110A980-B44A-4723-85A9-3862B319B28A}", "Канадский Доллар", 50},
};

void FillCurrencies(TsxCurrencyList& AList)
{
  // The ID goes in as text here, unlike the other tables, which pass a parsed QUuid.
  for (const TsxBuiltInCurrency& c : cBuiltInCurrencies)
    AList.AddCurrency(c.Code, c.Owner, QString::fromUtf8(c.Title), QString::fromLatin1(c.ID), c.Rate);

  // Cross rates: the price of one unit of the row's currency in the column owner's money;
  // NaN means no rate. Set row by row, column by column.
  constexpr double n = NAN;
  // Column order of every Rates array: index i belongs to owners[i], so this array, each Rates
  // array and the loop bound of 10 stay in step.
  static const char* const owners[] = {"RUS", "UKR", "KAZ", "BLR", "USA", "EUR", "MDA", "BLR2016", "AZE", "CAN"};
  struct Row
  {
    const char* Code;
    double Rates[10];
  };
  // The USD row's first cell gives SetRate("RUS", "USD", 80); its eighth cell is NaN, so no
  // "BLR2016" rate is set for USD.
  static const Row rows[] = {
    {"RUB", {1, 0.245, 4.5, 0.0297, 0.0149, 0.0133, 0.3896, n, n, n}},
    {"UAH", {4.03263, 1, 18, 1035, 0.123762376, 0.10272277208, n, n, n, n}},
    {"KZT", {0.218009, 0.05344, 1, 56, 0.006761325, 0.00561189975, n, n, n, n}},
    {"BYN", {33.67, 12.42, 0.005, 1, 0.501, 0.4516, n, 10000, n, n}},
    {"BYR", {0.0032, n, n, 0.0001, n, n, n, 1, n, n}},
    {"USD", {80, 8, 150, 2, 1, 0.827198279, 12.5415, n, n, n}},
    {"EUR", {90, 10, 185, 2.21, 1.09, 1, 15.4035, n, n, n}},
    {"MDL", {n, n, n, n, n, n, 1, n, n, n}},
    {"AZN", {0.0236, n, n, n, n, n, n, n, 1, n}},
    {"CAD", {n, n, n, n, n, n, n, n, n, 1}},
  };
  for (const Row& row : rows)
    for (int i = 0; i < 10; ++i)
      if (!std::isnan(row.Rates[i]))
        AList.SetRate(owners[i], row.Code, row.Rates[i]);
}

void FillMutualFunds(TsxCustomMoneyInstrumentList& AList)
{
  struct Fund
  {
    const char* Code;
    const char* Title;
    const char* Owner;
    const char* OwnerTitle;
    double Rate;
    const char* ID;
  };
  // Fields in order: code, UTF-8 title, owner code, UTF-8 owner title, rate and braced GUID text;
  // a rate of 0 is passed through as it stands.
  static const Fund funds[] = {
    {"DOBRYNIA", "Добрыня Никитич", "TROIKA", "Сбербанк", 6398.39, "{8B9724EE-E24B-457E-9ABD-DCC470C3FEDF}"},
    {"OILGAS", "Нефтегазовый сектор", "TROIKA", "Сбербанк", 1503.05, "{983A89AE-5503-472E-98EE-632CCF30728A}"},
    {"ELECTRO", "Электроэнергетика", "TROIKA", "Сбербанк", 1256.6, "{8EAD9588-AFC5-48B0-93B3-A143E2B946BF}"},
    {"METALL", "Металлургия", "TROIKA", "Сбербанк", 898.91, "{6CD38223-1479-4DF8-843E-D96D826523E8}"},
    {"FINANS", "Финансовый сектор", "TROIKA", "Сбербанк", 673.59, "{211EA90B-BFA2-444E-88D8-4C7878863630}"},
    {"BRIC", "БРИК", "TROIKA", "Сбербанк", 786.52, "{FD3F7A4F-A77A-4B2E-B2D0-B9C6542AB24D}"},
    {"SECURABLES", "Акции", "VTB", "ВТБ", 11.31, "{512974BF-976A-41D1-9F40-16851B57E7C3}"},
    {"BONDS+", "Облигации+", "VTB", "ВТБ", 16.04, "{2810C68C-DEC0-4905-BF91-9E49A496ACDD}"},
    {"BALANCED", "Сбалансированный", "VTB", "ВТБ", 13.35, "{72534221-C181-4DC6-9562-7C33D1BC7876}"},
    {"FIRST", "Первый", "FINAM", "Финам", 214.72, "{420CB485-D902-4BBA-80C1-AD21CA87EE75}"},
    {"NAROD", "Народный", "FINAM", "Финам", 0, "{D9E14B18-681A-4990-BE54-81FDB610B4A9}"},
    {"DEPOSIT", "Депозитный", "FINAM", "Финам", 1327.88, "{3571ED45-5F5C-4846-9750-3620F6061929}"},
    {"INDEXMICEX", "Индекс ММВБ", "FINAM", "Финам", 1981.51, "{B2F0239D-1081-4C0B-B19D-AA4D98629E1F}"},
    {"SEREBR", "Серебряный бор", "BM", "Банк Москвы", 1583.09, "{AF525554-DF56-489D-8DD5-EBC72D2DB6C8}"},
    {"KUZNETS", "Кузнецкий мост", "BM", "Банк Москвы", 3011.94, "{2B3B7A84-D85F-469B-A4F9-40E0D129959C}"},
    {"KRASNAYA", "Красная площадь", "BM", "Банк Москвы", 2115.01, "{D5B9C18C-0587-4185-8ADA-4C231184DE7A}"},
    {"FUNDS", "США", "RAIFFEISEN", "Райффайзен Капитал", 11051.4, "{8AB8729C-F6E0-4355-8B69-E5901131F504}"},
    {"RAW", "Сырьевой сектор", "RAIFFEISEN", "Райффайзен Капитал", 11269.87, "{A3E8B3AF-93CE-4390-B338-2D74F8D37915}"},
    {"INDUSTRIAL", "Индустриальный", "RAIFFEISEN", "Райффайзен Капитал", 3808.23,
     "{CE4F6954-764D-4AA3-806D-8755430A3290}"},
  };
  // Every fund passes "RUB" in the same argument position, whatever its owner.
  for (const Fund& f : funds)
    AList.AddInstrument(f.Code, QString::fromUtf8(f.Title), f.Rate, ID(f.ID), f.Owner, "RUB",
                        QString::fromUtf8(f.OwnerTitle));
}

void FillSecurities(TsxCustomMoneyInstrumentList& AList)
{
  struct Security
  {
    const char* Code;
    const char* Title;
    double Rate;
    const char* ID;
  };
  static const Security securities[] = {
    {"AFLT", "Аэрофлот", 49.68, "{C1E34F61-EFFD-42CB-A195-D403C5A005A9}"},
    {"GAZP", "ГАЗПРОМ", 198.53, "{EA879EF8-04F5-4555-BBA3-06490456360C}"},
    {"GMKN", "ГМКНорНик", 5908, "{3CD8CDFF-1A20-4627-A42A-1B4C5D6048F5}"},
    {"LKOH", "ЛУКОЙЛ", 1921.8, "{99E12916-3FA6-4181-AD67-EEBC8C46DEC0}"},
    {"MTSS", "МТС", 230.59, "{5F977E21-77BF-4ECF-A1E0-764792AEEBD3}"},
    {"NLMK", "НЛМК", 69.23, "{32E3AF3E-4761-47EF-AEAC-C6E3136F786E}"},
    {"RASP", "Распадская", 113.37, "{64DBA774-90D7-4CDD-9324-E66F2571C2F4}"},
    {"HYDR", "РусГидро", 1.1785, "{1D7BE9CD-AEE3-48E6-9A7B-EC7DDB54FCB3}"},
    {"SBER", "Сбербанк", 103.32, "{406E6FEE-5720-4361-B779-4C7855303256}"},
    {"URKA", "Уркалий", 223.9, "{09B3632B-1452-456F-8F6A-101E6BF10902}"},
  };
  // All securities share one owner code, "MICEX", which is also this list's default owner, and one
  // owner title.
  for (const Security& s : securities)
    AList.AddInstrument(s.Code, QString::fromUtf8(s.Title), s.Rate, ID(s.ID), "MICEX", "RUB",
                        QStringLiteral("ММВБ-РТС"));
}

void FillMetals(TsxInternationalInstrumentList& AList)
{
  struct Metal
  {
    const char* Code;
    const char* Title;
    double Rate;
    const char* ID;
  };
  static const Metal metals[] = {
    {"GOLD", "Золото", 1604.53, "{8E5F3376-AFE3-4C76-9714-FE4FDFFD2E3E}"},
    {"SILVER", "Серебро", 31.68, "{D6FDE7E0-B36A-4DB6-B26E-B71AFF1891C1}"},
    {"PLATINUM", "Платина", 1544.93, "{E387B7C2-3AEA-4414-B8C6-4B5B345A72DC}"},
    {"PALLADIUM", "Палладий", 643.72, "{FC134917-3F00-443A-98F5-FAF58EA7E90B}"},
  };
  // Metals are added with owner "RUS" and their base rate; the SetRate calls for two further
  // owners come after this loop, which adds GOLD and SILVER.
  for (const Metal& m : metals)
    AList.AddInstrument(m.Code, QString::fromUtf8(m.Title), m.Rate, ID(m.ID), "RUS", QStringLiteral("ЦБ РФ"));
  AList.SetRate("UKR", "GOLD", 404);
  AList.SetRate("BLR", "GOLD", 42);
  AList.SetRate("UKR", "SILVER", 7);
  AList.SetRate("BLR", "SILVER", 0.7);
}

} // namespace

TsxCurrencyList& GlobalCurrencyList()
{
  return Existing(Lists().Currencies);
}

TsxCustomMoneyInstrumentList& GlobalMutualFundList()
{
  return Existing(Lists().MutualFunds);
}

TsxCustomMoneyInstrumentList& GlobalSecuritiesList()
{
  return Existing(Lists().Securities);
}

TsxInternationalInstrumentList& GlobalMetalList()
{
  return Existing(Lists().Metals);
}

QByteArray QuotingOwnerOf(const QByteArray& ACode)
{
  // Matches the code without regard to case; an unknown code gives an empty QByteArray.
  for (const TsxBuiltInCurrency& c : cBuiltInCurrencies)
    if (qstricmp(ACode.constData(), c.Code) == 0)
      return QByteArray(c.Owner);
  return QByteArray();
}

void InitialiseInstrumentLists()
{
  // Everything is built in a local holder first. If any creation or fill throws, the local's
  // unique_ptrs free the partial lists and the current global lists stay as they were.
  TsxGlobalLists fresh;
  fresh.Currencies = TsxCurrencyList::CreateList();
  fresh.Currencies->SetDefaultOwner("RUS");
  FillCurrencies(*fresh.Currencies);
  fresh.MutualFunds = TsxCustomMoneyInstrumentList::CreateList();
  FillMutualFunds(*fresh.MutualFunds);
  fresh.Securities = TsxCustomMoneyInstrumentList::CreateList();
  fresh.Securities->SetDefaultOwner("MICEX");
  FillSecurities(*fresh.Securities);
  fresh.Metals = TsxInternationalInstrumentList::CreateList();
  fresh.Metals->SetDefaultOwner("RUS");
  FillMetals(*fresh.Metals);
  // Move-assigning replaces all four pointers in one step, freeing any lists left from an earlier
  // initialisation.
  Lists() = std::move(fresh);
}

void FinaliseInstrumentLists()
{
  // Assigning an empty holder frees all four lists; after this every accessor throws until
  // InitialiseInstrumentLists runs again.
  Lists() = TsxGlobalLists();
}

} // namespace sxConstants
