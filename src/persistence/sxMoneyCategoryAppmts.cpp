/*
 * Fills an appointments list with the program's predefined categories from one static table of
 * code and title pairs. The constructor walks the table once and adds each pair in table order, so
 * the list's order is the table's order. A compile-time check ties the table's length to the count
 * the header publishes, so the two cannot drift apart. The table lives in an anonymous namespace
 * and is never changed at run time. Every list built by the constructor starts from the same
 * entries.
 */
#include "persistence/sxMoneyCategoryAppmts.h"

namespace {

// One catalogue entry. Both members point at string literals with static storage duration, so an
// entry owns nothing and can be copied freely. The strings outlive every list built from them,
// because Add receives converted copies rather than these pointers.
struct TsxCatalogueEntry
{
  // Colon-separated path from the root branch down to the leaf, e.g.
  // "Overturns:Expenses:Food:Meat" is root Overturns, then Expenses, then group Food, then leaf
  // Meat. Mutual-fund and security codes have one segment more (provider or exchange, then
  // instrument), so code depth is not fixed at four. Titles repeat across branches ("Прочее" under
  // Baby and under Farmland, "Корм" under Pets and under Farmland), so the code, not the title,
  // tells entries apart.
  const char* Code;
  // Display text, decoded with QString::fromUtf8 when added. The Cyrillic literals come through
  // intact only when the compiler stores narrow string literals as UTF-8. Under another execution
  // character set, every title would be decoded wrongly.
  const char* Title;
};

// In the order of insertion: the portfolio's accounts, holdings and loans, then the
// categories of incomes and expenses.
const TsxCatalogueEntry Entries[] = {
  // Portfolio : Investments : Deposit
  {"Portfolio:Investments:Deposit:Short-RUR", "Краткосрочный вклад"},
  {"Portfolio:Investments:Deposit:Long-RUR", "Долгосрочный вклад"},
  {"Portfolio:Investments:Deposit:Multy-RUR", "Мультивалютный RUB"},
  {"Portfolio:Investments:Deposit:Multy-USD", "Мультивалютный USD"},
  {"Portfolio:Investments:Deposit:Multy-EUR", "Мультивалютный EUR"},
  // Portfolio : Investments : UnitTrust
  {"Portfolio:Investments:UnitTrust:TROIKA:DOBRYNIA", "Сбербанк - Добрыня Никитич"},
  {"Portfolio:Investments:UnitTrust:VTB:SECURABLES", "ВТБ - Акции"},
  {"Portfolio:Investments:UnitTrust:VTB:BONDS+", "ВТБ - Облигации+"},
  {"Portfolio:Investments:UnitTrust:FINAM:FIRST", "Финам - Первый"},
  // Portfolio : Investments : PreciousMetals
  {"Portfolio:Investments:PreciousMetals:GOLD", "Золото"},
  {"Portfolio:Investments:PreciousMetals:SILVER", "Серебро"},
  {"Portfolio:Investments:PreciousMetals:PLATINUM", "Платина"},
  {"Portfolio:Investments:PreciousMetals:PALLADIUM", "Палладий"},
  // Portfolio : Investments : Securities
  {"Portfolio:Investments:Securities:MICEX:AFLT", "Аэрофлот"},
  {"Portfolio:Investments:Securities:MICEX:GAZP", "ГАЗПРОМ"},
  {"Portfolio:Investments:Securities:MICEX:GMKN", "ГМКНорНик"},
  {"Portfolio:Investments:Securities:MICEX:LKOH", "ЛУКОЙЛ"},
  {"Portfolio:Investments:Securities:MICEX:NLMK", "НЛМК"},
  {"Portfolio:Investments:Securities:MICEX:RASP", "Распадская"},
  {"Portfolio:Investments:Securities:MICEX:HYDR", "РусГидро"},
  {"Portfolio:Investments:Securities:MICEX:URKA", "Уркалий"},
  // Portfolio : Investments : Realty
  {"Portfolio:Investments:Realty:HOUSE", "Дом"},
  {"Portfolio:Investments:Realty:FLAT", "Квартира"},
  {"Portfolio:Investments:Realty:DACHA", "Дача"},
  {"Portfolio:Investments:Realty:GARAGE", "Гараж"},
  {"Portfolio:Investments:Realty:STEADING", "Земельный участок"},
  // Portfolio : OtherActives : Welfare
  {"Portfolio:OtherActives:Welfare:Retirement", "Пенсионный счет"},
  {"Portfolio:OtherActives:Welfare:MotherCare", "Материнский капитал"},
  // Portfolio : OtherActives : Vehicles
  {"Portfolio:OtherActives:Vehicles:Car", "Машина (двойной щелчок чтобы переименовать)"},
  {"Portfolio:OtherActives:Vehicles:Bike", "Мотоцикл"},
  {"Portfolio:OtherActives:Vehicles:Boat", "Лодка"},
  // Portfolio : OtherActives : Equipment
  {"Portfolio:OtherActives:Equipment:OtherEquipment", "Прочее оборудование"},
  // Portfolio : OtherActives : MiscAssets
  {"Portfolio:OtherActives:MiscAssets:MiscAssets", "Прочее имущество"},
  // Portfolio : AccountCurrent : Cash
  {"Portfolio:AccountCurrent:Cash:RUB", "Наличные"},
  {"Portfolio:AccountCurrent:Cash:EUR", "Наличные EUR"},
  {"Portfolio:AccountCurrent:Cash:USD", "Наличные USD"},
  // Portfolio : AccountCurrent : DebitCards
  {"Portfolio:AccountCurrent:DebitCards:Salary", "Зарплатная карта"},
  {"Portfolio:AccountCurrent:DebitCards:Debet", "Дебетовая карта"},
  // Portfolio : AccountCurrent : EMoney
  {"Portfolio:AccountCurrent:EMoney:QIWI", "Qiwi-кошелек"},
  {"Portfolio:AccountCurrent:EMoney:YANDEXMONEY", "Яндекс-деньги"},
  {"Portfolio:AccountCurrent:EMoney:Webmoney", "Web-Money"},
  {"Portfolio:AccountCurrent:EMoney:PAYPAL", "PayPal"},
  // Portfolio : AccountCurrent : Subscriber
  {"Portfolio:AccountCurrent:Subscriber:INTERNETPROVIDER", "Интернет"},
  // Portfolio : AccountCurrent : BankAccounts
  {"Portfolio:AccountCurrent:BankAccounts:RUB", "Текущий счет"},
  {"Portfolio:AccountCurrent:BankAccounts:EUR", "Текущий счет EUR"},
  {"Portfolio:AccountCurrent:BankAccounts:USD", "Текущий счет USD"},
  {"Portfolio:AccountCurrent:BankAccounts:TradeAccount", "Денежный счет трейдера"},
  // Portfolio : Credits : TargetedCredits
  {"Portfolio:Credits:TargetedCredits:Hipotecs", "Ипотека"},
  {"Portfolio:Credits:TargetedCredits:Education", "Образование"},
  {"Portfolio:Credits:TargetedCredits:Car", "Автокредит"},
  {"Portfolio:Credits:TargetedCredits:Project", "Бизнес-проект"},
  // Portfolio : Credits : ConsumerCredit
  {"Portfolio:Credits:ConsumerCredit:CreditCard", "Кредитная карта"},
  {"Portfolio:Credits:ConsumerCredit:Shopping", "Потребительский кредит"},
  {"Portfolio:Credits:ConsumerCredit:Business", "Бизнес: кредитная линия"},
  // Overturns : Incomes : Job
  {"Overturns:Incomes:Job:Salary", "Зарплата"},
  {"Overturns:Incomes:Job:Bonus", "Бонус"},
  // Overturns : Incomes : OtherIncomes
  {"Overturns:Incomes:OtherIncomes:Social", "Социальные выплаты"},
  {"Overturns:Incomes:OtherIncomes:Refund", "Возмещения, возврат налогов"},
  {"Overturns:Incomes:OtherIncomes:Gift", "Подарки, передача собственности"},
  {"Overturns:Incomes:OtherIncomes:Prize", "Выигрыши, призы"},
  {"Overturns:Incomes:OtherIncomes:JunkSale", "Ярмарка, распродажа старья"},
  // Overturns : Expenses : Flat
  {"Overturns:Expenses:Flat:RentCharge", "Арендная плата"},
  {"Overturns:Expenses:Flat:Rent", "Квартплата"},
  {"Overturns:Expenses:Flat:Electricity", "Свет"},
  {"Overturns:Expenses:Flat:Water", "Вода"},
  {"Overturns:Expenses:Flat:Gas", "Газ"},
  {"Overturns:Expenses:Flat:Service", "Сервис"},
  // Overturns : Expenses : Food
  {"Overturns:Expenses:Food:Meat", "Мясные продукты"},
  {"Overturns:Expenses:Food:Fish", "Рыба, морепродукты"},
  {"Overturns:Expenses:Food:Dairy", "Молочные продукты"},
  {"Overturns:Expenses:Food:Eggs", "Яйцо"},
  {"Overturns:Expenses:Food:Groats", "Крупа"},
  {"Overturns:Expenses:Food:Macaroni", "Макароны"},
  {"Overturns:Expenses:Food:Vegetables", "Овощи, зелень"},
  {"Overturns:Expenses:Food:Fruits", "Фрукты, ягоды"},
  {"Overturns:Expenses:Food:Cheese", "Сыр"},
  {"Overturns:Expenses:Food:Honey", "Мёд"},
  {"Overturns:Expenses:Food:Nuts", "Орехи"},
  {"Overturns:Expenses:Food:Mushrooms", "Грибы"},
  {"Overturns:Expenses:Food:Sweets", "Сладости"},
  {"Overturns:Expenses:Food:Juice", "Соки, воды"},
  {"Overturns:Expenses:Food:TeaCoffee", "Чай, кофе"},
  {"Overturns:Expenses:Food:Bakery", "Хлеб, мука, выпечка"},
  {"Overturns:Expenses:Food:Spice", "Приправы, специи"},
  {"Overturns:Expenses:Food:Snack", "Закуски"},
  {"Overturns:Expenses:Food:Fastfood", "Фастфуд"},
  {"Overturns:Expenses:Food:Lunch", "Бизнес-ланч, столовая"},
  {"Overturns:Expenses:Food:Other", "Прочее питание"},
  // Overturns : Expenses : Transfer
  {"Overturns:Expenses:Transfer:Public", "Общественный транспорт"},
  {"Overturns:Expenses:Transfer:Taxi", "Такси"},
  {"Overturns:Expenses:Transfer:Journey", "Дальние поездки"},
  // Overturns : Expenses : Communications
  {"Overturns:Expenses:Communications:Telephone", "Телефон стационарный"},
  {"Overturns:Expenses:Communications:CellPhone", "Мобильник"},
  {"Overturns:Expenses:Communications:Internet", "Интернет"},
  // Overturns : Expenses : Baby
  {"Overturns:Expenses:Baby:Food", "Детское питание"},
  {"Overturns:Expenses:Baby:Nappy", "Пеленки, подгузники"},
  {"Overturns:Expenses:Baby:Carriage", "Коляски, кроватки, ванночки"},
  {"Overturns:Expenses:Baby:Toys", "Игрушки"},
  {"Overturns:Expenses:Baby:Other", "Прочее"},
  // Overturns : Expenses : Medicine
  {"Overturns:Expenses:Medicine:Hygiene", "Средства гигиены"},
  {"Overturns:Expenses:Medicine:Vitamins", "Витамины, спецпитание"},
  {"Overturns:Expenses:Medicine:Medicine", "Лекарства"},
  {"Overturns:Expenses:Medicine:Apparatus", "Медтехника"},
  {"Overturns:Expenses:Medicine:Cure", "Лечение, обследования"},
  {"Overturns:Expenses:Medicine:Treatment", "Оздоровительные процедуры"},
  // Overturns : Expenses : Cosmetics
  {"Overturns:Expenses:Cosmetics:Perfumery", "Косметика, парфюмерия"},
  {"Overturns:Expenses:Cosmetics:Hair", "Парикмахерская"},
  {"Overturns:Expenses:Cosmetics:Solarium", "Солярий"},
  {"Overturns:Expenses:Cosmetics:SPA", "SPA-салон"},
  {"Overturns:Expenses:Cosmetics:Other", "Прочие косметические услуги"},
  // Overturns : Expenses : Education
  {"Overturns:Expenses:Education:Literature", "Литература"},
  {"Overturns:Expenses:Education:Seminar", "Семинары, курсы"},
  {"Overturns:Expenses:Education:School", "Оплата учебного заведения"},
  {"Overturns:Expenses:Education:Certification", "Сертификация, экзамены"},
  // Overturns : Expenses : Interests
  {"Overturns:Expenses:Interests:Show", "Кино, театр, концерты, шоу"},
  {"Overturns:Expenses:Interests:Museum", "Музеи, выставки"},
  {"Overturns:Expenses:Interests:MusicVideo", "Музыка, видео, фото"},
  {"Overturns:Expenses:Interests:Magazines", "Газеты, журналы"},
  {"Overturns:Expenses:Interests:Books", "Книги"},
  {"Overturns:Expenses:Interests:CableTV", "Платное ТВ"},
  {"Overturns:Expenses:Interests:Tourism", "Туризм"},
  {"Overturns:Expenses:Interests:Hunting", "Охота, рыбалка"},
  {"Overturns:Expenses:Interests:Sports", "Спорт и активный отдых"},
  {"Overturns:Expenses:Interests:SportEquip", "Спортинвентарь"},
  {"Overturns:Expenses:Interests:Hobby", "Хобби"},
  {"Overturns:Expenses:Interests:Membership", "Членство в клубах"},
  // Overturns : Expenses : Pets
  {"Overturns:Expenses:Pets:Pets", "Домашние питомцы"},
  {"Overturns:Expenses:Pets:Accessories", "Аксессуары"},
  {"Overturns:Expenses:Pets:Forage", "Корм"},
  {"Overturns:Expenses:Pets:Medicine", "Лечение, уход"},
  // Overturns : Expenses : Fun
  {"Overturns:Expenses:Fun:Holidays", "Праздники"},
  {"Overturns:Expenses:Fun:SideShow", "Парки, аттракционы"},
  {"Overturns:Expenses:Fun:Restaurants", "Кафе, рестораны"},
  {"Overturns:Expenses:Fun:NightClubs", "Ночные клубы, дискотеки"},
  {"Overturns:Expenses:Fun:Souvenirs", "Сувениры"},
  {"Overturns:Expenses:Fun:Gifts", "Подарки"},
  {"Overturns:Expenses:Fun:Flowers", "Цветы"},
  {"Overturns:Expenses:Fun:Tobacco", "Табак"},
  {"Overturns:Expenses:Fun:Acohol", "Алкоголь"},
  // Overturns : Expenses : Security
  {"Overturns:Expenses:Security:Alarm", "Системы безопасности, сигнализации"},
  {"Overturns:Expenses:Security:Defence", "Средства индивидуальной защиты"},
  {"Overturns:Expenses:Security:Insurance", "Страхование здоровья"},
  {"Overturns:Expenses:Security:PropInsurance", "Страхование имущества"},
  // Overturns : Expenses : Farmland
  {"Overturns:Expenses:Farmland:Equipment", "Инструмент, оборудование"},
  {"Overturns:Expenses:Farmland:Seedlings", "Семена, саженцы"},
  {"Overturns:Expenses:Farmland:Fertilizer", "Удобрения, химикаты"},
  {"Overturns:Expenses:Farmland:Cattle", "Птица, скот"},
  {"Overturns:Expenses:Farmland:Forage", "Корм"},
  {"Overturns:Expenses:Farmland:Other", "Прочее"},
  // Overturns : Expenses : Building
  {"Overturns:Expenses:Building:Equipment", "Инструмент"},
  {"Overturns:Expenses:Building:Materials", "Стройматериалы"},
  {"Overturns:Expenses:Building:Service", "Работа строителей, оформителей"},
  // Overturns : Expenses : Vehicles
  {"Overturns:Expenses:Vehicles:Fuel", "Топливо"},
  {"Overturns:Expenses:Vehicles:Consumables", "Расходники"},
  {"Overturns:Expenses:Vehicles:Spares", "Запчасти"},
  {"Overturns:Expenses:Vehicles:Extras", "Доп. оборудование"},
  {"Overturns:Expenses:Vehicles:Tuning", "Аксессуары, тюнинг"},
  {"Overturns:Expenses:Vehicles:Diagnistics", "Диагностика, техосмотр"},
  {"Overturns:Expenses:Vehicles:Fix", "Ремонт, сервис"},
  {"Overturns:Expenses:Vehicles:Parking", "Оплата стоянки"},
  // Overturns : Expenses : Clothes
  {"Overturns:Expenses:Clothes:Clothes", "Одежда"},
  {"Overturns:Expenses:Clothes:FootWear", "Обувь"},
  {"Overturns:Expenses:Clothes:Accessories", "Аксессуары"},
  {"Overturns:Expenses:Clothes:Bags", "Чемоданы, сумки"},
  {"Overturns:Expenses:Clothes:Fix", "Ремонт и химчистка"},
  {"Overturns:Expenses:Clothes:Cleaning", "Средства по уходу"},
  // Overturns : Expenses : Jewelry
  {"Overturns:Expenses:Jewelry:Jewelry", "Ювелирные изделия"},
  {"Overturns:Expenses:Jewelry:Art", "Предметы искусства, антиквариат"},
  {"Overturns:Expenses:Jewelry:Collectables", "Коллекционные предметы"},
  // Overturns : Expenses : Office
  {"Overturns:Expenses:Office:Chancellery", "Канцелярия"},
  // Overturns : Expenses : Computer
  {"Overturns:Expenses:Computer:Equipment", "Компьютер, оргтехника"},
  {"Overturns:Expenses:Computer:Software", "Программное обеспечение"},
  {"Overturns:Expenses:Computer:Consumables", "Расходники"},
  {"Overturns:Expenses:Computer:Fix", "Обслуживание и ремонт"},
  // Overturns : Expenses : Household
  {"Overturns:Expenses:Household:Dishes", "Посуда"},
  {"Overturns:Expenses:Household:Furniture", "Мебель"},
  {"Overturns:Expenses:Household:HomeEquipment", "Бытовая техника"},
  {"Overturns:Expenses:Household:PotsAndPans", "Кухонная утварь"},
  {"Overturns:Expenses:Household:Interior", "Предметы интерьера"},
  {"Overturns:Expenses:Household:Cleaning", "Средства поддержания чистоты"},
  // Overturns : Expenses : Equipment
  {"Overturns:Expenses:Equipment:Fuel", "Топливо"},
  {"Overturns:Expenses:Equipment:Energy", "Электроэнергия"},
  {"Overturns:Expenses:Equipment:Consumables", "Расходники"},
  {"Overturns:Expenses:Equipment:Spares", "Запчасти"},
  {"Overturns:Expenses:Equipment:Extras", "Доп. оборудование"},
  {"Overturns:Expenses:Equipment:Fix", "Ремонт, сервис"},
  {"Overturns:Expenses:Equipment:Transfer", "Транспортировка"},
  // Overturns : Expenses : Support
  {"Overturns:Expenses:Support:Kin", "Родственники"},
  {"Overturns:Expenses:Support:Charity", "Благотворительность"},
  // Overturns : Expenses : Payments
  {"Overturns:Expenses:Payments:Taxes", "Налоги"},
  {"Overturns:Expenses:Payments:Due", "Пошлина"},
  {"Overturns:Expenses:Payments:Penalty", "Штрафы"},
  // Overturns : Expenses : Services
  {"Overturns:Expenses:Services:Notary", "Нотариус, юрист"},
  {"Overturns:Expenses:Services:Cargo", "Грузоперевозки, курьер"},
  {"Overturns:Expenses:Services:Consult", "Консультации"},
  {"Overturns:Expenses:Services:BabySitter", "Няня, сиделка"},
  {"Overturns:Expenses:Services:Coach", "Репетитор, личный тренер"},
  {"Overturns:Expenses:Services:Other", "Прочие услуги"},
  // Overturns : Expenses : OtherExpenses
  {"Overturns:Expenses:OtherExpenses:Losses", "Потери"},
  {"Overturns:Expenses:OtherExpenses:Other", "Прочее"},
};

// std::size on the array gives its element count at compile time. Adding or deleting a table row
// without changing TsxMoneyCategoryAppmts::EntryCount stops the build here. Likewise, changing
// EntryCount without changing the table is caught here.
static_assert(std::size(Entries) == TsxMoneyCategoryAppmts::EntryCount);

} // namespace

// The uniqueness flag goes to the base list before any entry is added, so every Add below already
// runs under the caller's chosen rule. The titles repeat across branches, so a caller that passes
// true gets whatever the base list does with those repeated names.
TsxMoneyCategoryAppmts::TsxMoneyCategoryAppmts(bool ANamesMustBeUnique) : TsxAppointmentsList(ANamesMustBeUnique)
{
  // Each pass hands Add a fresh QByteArray copied from the code up to its terminating null and a
  // QString decoded from the title. The list therefore keeps its own copies, and the static table
  // is only read. An entry with an empty code or title would still be passed to Add as it stands;
  // nothing here filters entries.
  for (const TsxCatalogueEntry& entry : Entries)
    Add(QByteArray(entry.Code), QString::fromUtf8(entry.Title));
}
