// Entity DTOs and their converters: a loan's interest against the yield node, the XML form of
// the portfolio kinds (what is written, what bad text gives), the DTO chosen for an entity, and
// every kind's trip from a row through its DTO and XML form into another row.

#include "app/sxEntityConfig.h"
#include "app/sxEntityDto.h"
#include "core/sxErrorLogger.h"
#include "grid/sxCustomNode.h"
#include "support/sxTestSupport.h"
#include "sxTestEntityGrids.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <vector>

using namespace sxTest;

namespace {

// Each test reaches the DTO converters through the object sxEntityDtoFactory::Get returns, held by
// const reference, so every conversion below uses that same instance.
const TsxEntityDtoFactory& Factory()
{
  return sxEntityDtoFactory::Get();
}

// Every field of a DTO as "name=value", for comparing whole DTOs.
QStringList Fields(const TsxCustomDto& ADto)
{
  // The class name goes first, so DTOs of different kinds never compare equal even when every
  // shared field matches.
  QStringList fields{QString::fromLatin1(ADto.className())};
  auto add = [&](const char* AName, const QString& AValue) {
    fields << QLatin1String(AName) + QLatin1Char('=') + AValue;
  };
  // Seventeen significant digits tell any double apart from its neighbours, so a value that drifts
  // in the last bit shows as a difference; 0.1 prints as 0.10000000000000001.
  auto number = [](double AValue) { return QString::number(AValue, 'g', 17); };
  // The checks do not exclude each other: a DTO whose class derives from several of these types
  // gets every matching block, always in this order.
  if (const auto* dto = dynamic_cast<const TsxEntityDto*>(&ADto)) {
    add("ID", dto->FID.toString());
    add("Title", dto->FTitle);
    add("Descr", dto->FDescr);
    add("ExternalIDInfo", dto->FExternalIDInfo);
    add("ParentID", dto->FParentID.toString());
  }
  if (const auto* dto = dynamic_cast<const TsxAccountDto*>(&ADto)) {
    add("Yield", number(dto->FYield));
    add("CurrencyID", dto->FCurrencyID.toString());
    add("AccountType", QString::number(int(dto->FAccountType)));
  }
  if (const auto* dto = dynamic_cast<const TsxDepositDto*>(&ADto)) {
    add("IncomeCapitalized", QString::number(dto->FIncomeCapitalized));
    add("ForceIncomeToIncomes", QString::number(dto->FForceIncomeToIncomes));
  }
  if (const auto* dto = dynamic_cast<const TsxStockDto*>(&ADto))
    add("Quote", number(dto->FQuote));
  if (const auto* dto = dynamic_cast<const TsxLoanDto*>(&ADto)) {
    add("CurrencyID", dto->FCurrencyID.toString());
    add("CreditInterest", number(dto->FCreditInterest));
    add("PeriodLength", QString::number(dto->FPeriodLength));
    add("MonthlyPaySum", number(dto->FMonthlyPaySum));
    add("CreditSum", number(dto->FCreditSum));
    add("CreditInterestSum", number(dto->FCreditInterestSum));
  }
  if (const auto* dto = dynamic_cast<const TsxAssetDto*>(&ADto)) {
    add("CurrentPrice", number(dto->FCurrentPrice));
    add("CurrencyID", dto->FCurrencyID.toString());
  }
  if (const auto* dto = dynamic_cast<const TsxTagDto*>(&ADto))
    add("TagType", QString::number(int(dto->FTagType)));
  if (const auto* dto = dynamic_cast<const TsxTagGroupDto*>(&ADto)) {
    add("GroupType", QString::number(int(dto->FGroupType)));
    add("Prefix", dto->FPrefix);
  }
  return fields;
}

// pugixml walks attributes in document order, so comparing the result with a QStringList checks
// both which attributes were written and their order.
QStringList AttributeNames(pugi::xml_node ANode)
{
  QStringList names;
  for (pugi::xml_attribute attribute : ANode.attributes())
    names << QString::fromUtf8(attribute.name());
  return names;
}

// An absent attribute gives an empty string, since pugixml returns an empty value for it, so this
// helper cannot tell absent from empty.
QString Attribute(pugi::xml_node ANode, const char* AName)
{
  return QString::fromUtf8(ANode.attribute(AName).value());
}

// Distinct values for every field a DTO of the kind has (the entity fields besides ID and
// parent, which belong to the row).
void FillDistinct(TsxEntityDto& ADto, const QUuid& ACurrency)
{
  // Every value differs from its type's default (empty text, zero, false), so a converter that
  // drops or resets a field changes the Fields list; the Cyrillic text carries non-ASCII through
  // each step.
  ADto.FTitle = QStringLiteral("Своё название");
  ADto.FDescr = QStringLiteral("Описание");
  ADto.FExternalIDInfo = QStringLiteral("ext-7");
  if (auto* dto = dynamic_cast<TsxAccountDto*>(&ADto)) {
    dto->FYield = 3.5;
    dto->FCurrencyID = ACurrency;
    dto->FAccountType = TsxAccountType::actCardAccount;
  }
  // When the account block above also matched, this replaces its yield of 3.5 with 7.25, so a
  // deposit DTO ends with 7.25.
  if (auto* dto = dynamic_cast<TsxDepositDto*>(&ADto)) {
    dto->FYield = 7.25;
    dto->FIncomeCapitalized = true;
    dto->FForceIncomeToIncomes = true;
  }
  if (auto* dto = dynamic_cast<TsxStockDto*>(&ADto))
    dto->FQuote = 123.45;
  if (auto* dto = dynamic_cast<TsxLoanDto*>(&ADto)) {
    dto->FCurrencyID = ACurrency;
    dto->FCreditInterest = 12.5;
    dto->FPeriodLength = 36;
    dto->FMonthlyPaySum = 1000.5;
    dto->FCreditSum = 30000;
    dto->FCreditInterestSum = 5000.25;
  }
  if (auto* dto = dynamic_cast<TsxAssetDto*>(&ADto)) {
    dto->FCurrentPrice = 2500000;
    dto->FCurrencyID = ACurrency;
  }
  if (auto* dto = dynamic_cast<TsxTagDto*>(&ADto))
    dto->FTagType = TsxTagSemanticGroup::tgGoal;
  if (auto* dto = dynamic_cast<TsxTagGroupDto*>(&ADto)) {
    dto->FGroupType = TsxTagSemanticGroup::tgContractor;
    dto->FPrefix = QStringLiteral("$");
  }
}

// Writes a DTO into a row and its configuration the way an edit reaches them. The quote of an
// instrument comes from the quote feeds into the rate node, not from the DTO.
void WriteInto(TsxEntityDto& ADto, TsxConfigurableMoneyCategoryRow* ARow)
{
  // The configuration takes the DTO's values first and the row second; ReadFrom reads them back in
  // the same order.
  Factory().SetDataTo(&ADto, ARow->UserConfig());
  Factory().SetToGridRow(&ADto, ARow);
  // For a stock DTO the quote goes into the row's rate node when the row has one; a row without a
  // rate node keeps no quote from the DTO.
  if (const auto* stock = dynamic_cast<TsxStockDto*>(&ADto))
    if (TsxCustomNode* rate = dynamic_cast<TsxPortfolioGridCategoryRow*>(ARow)->Rate())
      rate->SetValue(stock->FQuote);
}

// The DTO of a row: its configuration's values, then the row's.
std::unique_ptr<TsxEntityDto> ReadFrom(TsxConfigurableMoneyCategoryRow* ARow)
{
  // The DTO class is chosen from the configuration, so reading a row gives the class the test
  // wrote into it; a field both sources fill ends with the row's value, as the row is read last.
  std::unique_ptr<TsxEntityDto> dto = Factory().CreateDtoFor(ARow->UserConfig());
  Factory().GetDataFrom(dto.get(), ARow->UserConfig());
  Factory().GetFromGridRow(dto.get(), ARow);
  return dto;
}

// Adds the loan and deposit rows the tests need and two counters the round-trip row makers
// advance, so repeated calls make different rows.
class EntityDtoFixture : public TsxEntityGridsTest
{
protected:
  // Each call adds a new holding under targeted credits, which the factory treats as a loan.
  TsxPortfolioCategoryRow* Loan()
  {
    return FPortfolio->AddHolding(QStringLiteral("Ипотека"), FPortfolio->Credits()->Targeted());
  }
  // Each call adds a new holding titled Вклад under deposits; AnEmptyTitleLeavesTheRowItsOwn
  // checks that this title survives.
  TsxPortfolioCategoryRow* Deposit()
  {
    return FPortfolio->AddHolding(QStringLiteral("Вклад"), FPortfolio->Investments()->Deposits());
  }

  // Advanced before each tag and tag-group title is built and shared by both makers, so in the
  // round trip the tags are Кафе1 and Кафе2 and the groups Группа3 and Группа4.
  int FTagCount = 0;
  // Counts calls of the category maker: the first returns Actives, every later one
  // AccountCurrents, so the target row differs from the source.
  int FGroupCount = 0;
};

} // namespace

// The yield node holds a loan's interest with its sign flipped: an interest of 12 shows there as
// -12, and reading undoes the flip, so the DTO gets 12 back.
TEST_F(EntityDtoFixture, LoanInterestIsStoredNegatedInTheYieldNodeAndReadsBack)
{
  TsxPortfolioCategoryRow* loan = Loan();
  TsxLoanDto written;
  written.FCreditInterest = 12;
  Factory().SetToGridRow(&written, loan);
  ASSERT_NE(loan->Yield(), nullptr);
  EXPECT_DOUBLE_EQ(loan->Yield()->Value(), -12);

  TsxLoanDto read;
  Factory().GetFromGridRow(&read, loan);
  EXPECT_DOUBLE_EQ(read.FCreditInterest, 12);
}

TEST(EntityDtoXml, DepositFlagsAreWrittenOnlyWhenSet)
{
  pugi::xml_document document;
  pugi::xml_node node = document.append_child("Category");
  TsxDepositDto deposit;
  // A deposit with both flags false writes no attribute at all, not one set to False.
  Factory().SerializeTo(&deposit, node);
  EXPECT_TRUE(AttributeNames(node).isEmpty());

  deposit.FIncomeCapitalized = true;
  deposit.FForceIncomeToIncomes = true;
  Factory().SerializeTo(&deposit, node);
  EXPECT_EQ(Attribute(node, "DepositIncomeCapitalized"), QStringLiteral("True"));
  EXPECT_EQ(Attribute(node, "ForceDepositIncomeToIncomes"), QStringLiteral("True"));

  // Written again into the same element, a cleared flag does not stay behind as "True".
  deposit.FIncomeCapitalized = false;
  Factory().SerializeTo(&deposit, node);
  EXPECT_EQ(AttributeNames(node), QStringList{QStringLiteral("ForceDepositIncomeToIncomes")});
  TsxDepositDto read;
  // The absent DepositIncomeCapitalized attribute reads as false, so a flag left out of the
  // element is the same as one cleared.
  Factory().DeSerializeFrom(&read, node);
  EXPECT_FALSE(read.FIncomeCapitalized);
  EXPECT_TRUE(read.FForceIncomeToIncomes);
}

TEST(EntityDtoXml, LoanAndAssetWriteNumbersInTheStorageForm)
{
  pugi::xml_document document;
  pugi::xml_node node = document.append_child("Category");
  TsxLoanDto loan;
  loan.FCreditInterest = 12.5;
  loan.FCreditSum = 1500000;
  loan.FPeriodLength = 240;
  // Every loan field is written, zeros included (CreditInterestSum and MonthlyPaySum are 0 here),
  // in this fixed order, unlike the deposit flags, which are left out when false.
  Factory().SerializeTo(&loan, node);
  EXPECT_EQ(AttributeNames(node),
            (QStringList{"CreditInterest", "CreditInterestSum", "CreditSum", "PeriodLength", "MonthlyPaySum"}));
  EXPECT_EQ(Attribute(node, "CreditInterest"), QStringLiteral("12.5"));
  // 1500000 comes out as 1500000, not in exponent form, and 12.5 as 12.5.
  EXPECT_EQ(Attribute(node, "CreditSum"), QStringLiteral("1500000"));
  EXPECT_EQ(Attribute(node, "CreditInterestSum"), QStringLiteral("0"));
  EXPECT_EQ(Attribute(node, "PeriodLength"), QStringLiteral("240"));

  pugi::xml_node realty = document.append_child("Category");
  TsxRealtyDto flat;
  flat.FCurrentPrice = 0.25;
  Factory().SerializeTo(&flat, realty);
  EXPECT_EQ(AttributeNames(realty), QStringList{QStringLiteral("CurrentPrice")});
  EXPECT_EQ(Attribute(realty, "CurrentPrice"), QStringLiteral("0.25"));
}

TEST(EntityDtoXml, KindsWithoutAnXmlFormWriteAndReadNothing)
{
  std::vector<std::unique_ptr<TsxEntityDto>> dtos;
  dtos.push_back(std::make_unique<TsxCategoryDto>());
  dtos.push_back(std::make_unique<TsxAccountDto>());
  dtos.push_back(std::make_unique<TsxStockDto>());
  dtos.push_back(std::make_unique<TsxTagDto>());
  dtos.push_back(std::make_unique<TsxTagGroupDto>());
  pugi::xml_document document;
  pugi::xml_node node = document.append_child("Category");
  // The element starts with two attributes other kinds read, to show these kinds neither remove
  // nor add attributes and ignore ones they do not own.
  node.append_attribute("CurrentPrice") = "5";
  node.append_attribute("CreditInterest") = "5";
  for (const std::unique_ptr<TsxEntityDto>& dto : dtos) {
    SCOPED_TRACE(dto->className());
    FillDistinct(*dto, QUuid());
    const QStringList before = Fields(*dto);
    Factory().SerializeTo(dto.get(), node);
    EXPECT_EQ(AttributeNames(node), (QStringList{"CurrentPrice", "CreditInterest"}));
    Factory().DeSerializeFrom(dto.get(), node);
    // Reading must leave every field as it was before the XML step.
    EXPECT_EQ(Fields(*dto), before);
  }
}

TEST(EntityDtoXml, AnUnreadableAttributeGivesItsDefaultAndALogLineAndTheOthersStillRead)
{
  // Each case replaces the good text of one attribute with text that cannot be read; the others
  // keep readable values, so one failure is shown to leave the rest intact.
  struct Case
  {
    const char* Name;
    const char* Attribute;
    const char* Text;
  };
  // The cases cover text that is no number, a number beyond the range of double, a fraction and an
  // out-of-range value for a whole-number field, and text that is no flag.
  const Case cases[] = {
    {"number", "CreditSum", "много"},           {"number too big", "CreditSum", "1e999"},
    {"whole number", "PeriodLength", "12.5"},   {"whole number out of range", "PeriodLength", "70000"},
    {"flag", "DepositIncomeCapitalized", "да"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("Category");
    node.append_attribute("CreditInterest") = "9,5"; // a comma reads too
    node.append_attribute("CreditSum") = "100";
    node.append_attribute("PeriodLength") = "12";
    // TRUE here and true on the next line both read as set, so flag reading accepts these casings
    // besides True.
    node.append_attribute("ForceDepositIncomeToIncomes") = "TRUE";
    node.append_attribute("DepositIncomeCapitalized") = "true";
    node.attribute(c.Attribute).set_value(c.Text);

    TsxLoanDto loan;
    // Non-default starting values show that a failed read sets the field's default of 0 instead of
    // keeping what the DTO held.
    loan.FCreditSum = 77;
    loan.FPeriodLength = 7;
    Factory().DeSerializeFrom(&loan, node);
    TsxDepositDto deposit;
    Factory().DeSerializeFrom(&deposit, node);

    const QString attribute = QString::fromLatin1(c.Attribute);
    EXPECT_DOUBLE_EQ(loan.FCreditInterest, 9.5);
    EXPECT_DOUBLE_EQ(loan.FCreditSum, attribute == QLatin1String("CreditSum") ? 0 : 100);
    EXPECT_EQ(loan.FPeriodLength, attribute == QLatin1String("PeriodLength") ? 0 : 12);
    EXPECT_TRUE(deposit.FForceIncomeToIncomes);
    EXPECT_EQ(deposit.FIncomeCapitalized, attribute != QLatin1String("DepositIncomeCapitalized"));
    // The log file must name the broken attribute in double quotes, for example "CreditSum"; the
    // whole log is printed when the check fails.
    const QString log = QString::fromUtf8(ReadFile(TsxErrorLogger::LogFileName()));
    EXPECT_TRUE(log.contains(QLatin1Char('"') + attribute + QLatin1Char('"'))) << log.toStdString();
  }
}

// The DTO class is picked from the entity itself: a tag item with no parent counts as a group, an
// investment item as a deposit, and an entity of no more specific class gets the category DTO.
TEST(EntityDtoFactoryTest, AnEntityOfTheTagRoleWithoutAParentGetsATagGroupDto)
{
  auto group = std::make_shared<TsxTagItem>(QUuid::createUuid(), nullptr, nullptr);
  EXPECT_STREQ(Factory().CreateDtoFor(group.get())->className(), "TsxTagGroupDto");
  auto deposit = std::make_shared<TsxInvestmentItem>(QUuid::createUuid(), nullptr, nullptr);
  EXPECT_STREQ(Factory().CreateDtoFor(deposit.get())->className(), "TsxDepositDto");
  auto plain = std::make_shared<TsxMoneyEntity>(QUuid::createUuid(), nullptr, nullptr);
  EXPECT_STREQ(Factory().CreateDtoFor(plain.get())->className(), "TsxCategoryDto");
}

// Here the DTO follows the row behind the entity: a holding under precious metals gets the stock
// DTO, just as one under targeted credits gets the loan DTO.
TEST_F(EntityDtoFixture, AnEntityGetsTheDtoOfItsProperties)
{
  EXPECT_STREQ(Factory().CreateDtoFor(PortfolioEntity(Loan()).get())->className(), "TsxLoanDto");
  EXPECT_STREQ(Factory().CreateDtoFor(PortfolioEntity(Deposit()).get())->className(), "TsxDepositDto");
  TsxCustomRow* gold = FPortfolio->AddHolding(QStringLiteral("Золото"), FPortfolio->Investments()->PreciousMetals());
  EXPECT_STREQ(Factory().CreateDtoFor(PortfolioEntity(gold).get())->className(), "TsxStockDto");
  EXPECT_STREQ(Factory().CreateDtoFor(TagEntity(FTagGroup).get())->className(), "TsxTagGroupDto");
}

// GetFromGridRow copies the tag's kind into the DTO and must leave the row's own kind unchanged.
TEST_F(EntityDtoFixture, ReadingATagRowLeavesItsKindAlone)
{
  TsxTagsControlCategoryRow* tag = FTags->AddTag(QStringLiteral("Мама"), QString(), FTagGroup->ID());
  ASSERT_NE(tag, nullptr);
  tag->SetTagType(TsxTagSemanticGroup::tgIdentity);
  TsxTagDto dto;
  Factory().GetFromGridRow(&dto, tag);
  EXPECT_EQ(dto.FTagType, TsxTagSemanticGroup::tgIdentity);
  EXPECT_EQ(tag->TagType(), TsxTagSemanticGroup::tgIdentity);
}

// A DTO's title starts empty, and writing it keeps the title the row already had instead of
// clearing it.
TEST_F(EntityDtoFixture, AnEmptyTitleLeavesTheRowItsOwn)
{
  TsxPortfolioCategoryRow* deposit = Deposit();
  TsxDepositDto dto;
  Factory().SetToGridRow(&dto, deposit);
  EXPECT_EQ(deposit->StoredTitle(), QStringLiteral("Вклад"));
}

// Row -> DTO -> XML -> DTO -> row, for every kind: whatever the kind keeps comes back whole.
// The XML form carries the kind's own attributes; the rest of a DTO travels in the row's own
// element, which the grid loaders write.
TEST_F(EntityDtoFixture, EveryKindRoundTripsFromARowThroughItsXmlFormIntoAnotherRow)
{
  using TsxRowMaker = std::function<TsxConfigurableMoneyCategoryRow*()>;
  // MakeRow is called twice per case, for the source and then the target, and must return a new
  // row each time; Attributes is the exact, ordered list the kind writes.
  struct Case
  {
    const char* Kind;
    const char* DtoClass;
    QStringList Attributes;
    TsxRowMaker MakeRow;
  };
  // Builds a maker that adds a new holding titled Счёт under the given parent on every call; the
  // parent row is fetched once, while the cases are built.
  auto holdingUnder = [this](TsxCustomRow* AParent) {
    return [this, AParent]() -> TsxConfigurableMoneyCategoryRow* {
      return FPortfolio->AddHolding(QStringLiteral("Счёт"), AParent);
    };
  };
  const std::vector<Case> cases = {
    {"category",
     "TsxCategoryDto",
     {},
     [this]() -> TsxConfigurableMoneyCategoryRow* {
       if (++FGroupCount == 1)
         return FPortfolio->Actives();
       return FPortfolio->AccountCurrents();
     }},
    {"account", "TsxAccountDto", {}, holdingUnder(FPortfolio->AccountCurrents()->DebitCard())},
    {"deposit",
     "TsxDepositDto",
     {"DepositIncomeCapitalized", "ForceDepositIncomeToIncomes"},
     holdingUnder(FPortfolio->Investments()->Deposits())},
    {"stock", "TsxStockDto", {}, holdingUnder(FPortfolio->Investments()->Securities())},
    {"loan",
     "TsxLoanDto",
     {"CreditInterest", "CreditInterestSum", "CreditSum", "PeriodLength", "MonthlyPaySum"},
     holdingUnder(FPortfolio->Credits()->Consumer())},
    {"asset", "TsxAssetDto", {"CurrentPrice"}, holdingUnder(FPortfolio->Actives()->Vehicles())},
    {"realty", "TsxRealtyDto", {"CurrentPrice"}, holdingUnder(FPortfolio->Investments()->Realty())},
    {"tag",
     "TsxTagDto",
     {},
     [this]() -> TsxConfigurableMoneyCategoryRow* {
       return FTags->AddTag(QStringLiteral("Кафе") + QString::number(++FTagCount), QString(), FTagGroup->ID());
     }},
    {"tag group",
     "TsxTagGroupDto",
     {},
     [this]() -> TsxConfigurableMoneyCategoryRow* {
       return FTags->CreateTagGroup(QStringLiteral("Группа") + QString::number(++FTagCount), QString(),
                                    TsxTagSemanticGroup::tgUnknown);
     }},
  };
  // Every kind with a currency field is given the USD ID, so a converter that loses it shows as a
  // changed CurrencyID entry.
  const QUuid usd = CurrencyID("USD");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Kind);
    TsxConfigurableMoneyCategoryRow* source = c.MakeRow();
    ASSERT_NE(source, nullptr);
    // An ASSERT inside the loop ends the whole test, so a wrong DTO class also stops the kinds
    // after it.
    std::unique_ptr<TsxEntityDto> edited = Factory().CreateDtoFor(source->UserConfig());
    ASSERT_STREQ(edited->className(), c.DtoClass);
    FillDistinct(*edited, usd);
    // FillDistinct leaves ID and parent alone, so the parent is copied from the row, or null for a
    // row without one, to keep the comparison below exact.
    edited->FParentID = source->GetParentRow() ? source->GetParentRow()->ID() : QUuid();
    WriteInto(*edited, source);

    // row -> DTO: the row keeps every value it was given
    std::unique_ptr<TsxEntityDto> fromRow = ReadFrom(source);
    // The row's ID goes in only after the write, so that the comparison covers every field.
    edited->FID = source->ID();
    EXPECT_EQ(Fields(*fromRow), Fields(*edited));

    // DTO -> XML: exactly the kind's attributes
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("Category");
    Factory().SerializeTo(fromRow.get(), node);
    EXPECT_EQ(AttributeNames(node), c.Attributes);

    // XML -> DTO: the DTO carries what the row's element holds, the XML form the rest
    std::unique_ptr<TsxEntityDto> fromXml = Factory().CreateDtoFor(source->UserConfig());
    fromRow->AssignTo(*fromXml);
    Factory().DeSerializeFrom(fromXml.get(), document.append_child("Empty"));
    if (!c.Attributes.isEmpty()) {
      EXPECT_NE(Fields(*fromXml), Fields(*fromRow)); // without the XML form the kind's values are lost
    }
    // Reading the real element must bring back every field, so the values lost above travel in the
    // XML form alone.
    Factory().DeSerializeFrom(fromXml.get(), node);
    EXPECT_EQ(Fields(*fromXml), Fields(*fromRow));

    // DTO -> row: another row of the kind takes every value
    TsxConfigurableMoneyCategoryRow* target = c.MakeRow();
    ASSERT_NE(target, nullptr);
    // A maker that returned the source again would let the last comparison pass without any
    // transfer.
    ASSERT_NE(target, source);
    WriteInto(*fromXml, target);
    std::unique_ptr<TsxEntityDto> back = ReadFrom(target);
    // The target has its own ID; the source's is put in only so every other field can be compared
    // whole.
    back->FID = source->ID();
    EXPECT_EQ(Fields(*back), Fields(*fromRow));
  }
}
