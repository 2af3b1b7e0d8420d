/*
 * Holds ID-carrying combo boxes whose items come from picker strings. ImportComboItems parses each
 * line into a TsxCustomIDComboItem and shows the title, or the currency name for currency combos;
 * row i of the combo is always entry i of FComboItems. Selection goes by index or by ID.
 * UserSelect and SetItemID run the change handler and then CheckSelectedItem, which moves off
 * items the subclass or the enabled handler refuses. Category and account combos add per-level
 * fonts, and account combos paint each account's rest and currency in the open list.
 */
#include "ui/sxCustomIDCombo.h"

#include "core/sxConstants.h"
#include "core/sxDisplaySettingsController.h"
#include "core/sxFloatRoutines.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QFont>
#include <QStandardItemModel>
#include <algorithm>

namespace {

// Every field, the last one included, ends with this two-character pair; any text after the last
// pair is never read.
const QString FieldEnd = QStringLiteral("\t\b");

// The text of the next field from APos on; empty (and APos past the end) without a pair.
QString NextField(const QString& AText, qsizetype& APos)
{
  if (APos >= AText.size())
    return QString();
  const qsizetype end = AText.indexOf(FieldEnd, APos);
  if (end < 0) {
    APos = AText.size();
    return QString();
  }
  QString field = AText.mid(APos, end - APos);
  // APos moves past the pair to the start of the next field. For "A\t\bB\t\b" the calls return A,
  // then B, then empty.
  APos = end + FieldEnd.size();
  return field;
}

void ReadGUID(const QString& AText, QUuid& AValue)
{
  // A parsed non-null ID replaces AValue; text that does not parse leaves the old value.
  const QUuid id = QUuid::fromString(AText.trimmed());
  if (!id.isNull() || AText.trimmed() == QStringLiteral("{00000000-0000-0000-0000-000000000000}"))
    AValue = id;
}

void ReadInteger(const QString& AText, int& AValue)
{
  bool ok = false;
  // The text is read as a decimal number. On failure, including empty or out-of-range text, AValue
  // keeps its old value.
  const int value = AText.trimmed().toInt(&ok, 10);
  if (ok)
    AValue = value;
}

} // namespace

void ParseComboItemData(const QString& AText, TsxComboItemKind AKind, TsxCustomIDComboItem& AItem)
{
  // Fields come in a fixed order: title, ID, currency ID, currency name, value and colour, then
  // the level for categories.
  qsizetype pos = 0;
  AItem.Title = NextField(AText, pos);
  ReadGUID(NextField(AText, pos), AItem.ID);
  ReadGUID(NextField(AText, pos), AItem.CurrencyID);
  AItem.CurrencyName = NextField(AText, pos);
  double value = 0;
  if (sxFloatRoutines::TryTextToFloatAny(NextField(AText, pos), value))
    AItem.Value = value;
  // The colour goes through an int so that ReadInteger can leave it unchanged when its field does
  // not parse.
  int color = static_cast<int>(AItem.Color);
  ReadInteger(NextField(AText, pos), color);
  AItem.Color = static_cast<TColor>(color);
  switch (AKind) {
  // A currency item ignores its colour field and is always white.
  case TsxComboItemKind::cikCurrency: AItem.Color = clWhite; break;
  case TsxComboItemKind::cikCategory: ReadInteger(NextField(AText, pos), AItem.Level); break;
  case TsxComboItemKind::cikBase: break;
  }
}

// --- TsxCustomIDComboItemList ---

TsxCustomIDComboItem& TsxCustomIDComboItemList::Add()
{
  // The new item starts with the struct's defaults and stays in the list until the caller deletes
  // it.
  FItems.emplace_back();
  return FItems.back();
}

void TsxCustomIDComboItemList::Delete(int AIndex)
{
  FItems.erase(FItems.begin() + AIndex);
}

void TsxCustomIDComboItemList::SetColor(TColor AValue)
{
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    it->Color = AValue;
  // The combo hooks this callback in its constructor, so colouring the list also sets the combo's
  // own colour and repaints its rows.
  if (FOnSetComboItemsColor)
    FOnSetComboItemsColor(AValue);
}

// --- TsxCustomIDCombo ---

TsxCustomIDCombo::TsxCustomIDCombo(QWidget* AParent) : QComboBox(AParent)
{
  setMaxVisibleItems(15);
  FComboItems.SetOnSetComboItemsColor([this](TColor AColor) { SetColor(AColor); });
  // activated is emitted only for the user's choices, so setCurrentIndex calls made by the program
  // never reach UserSelect.
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int AIndex) { UserSelect(AIndex); });
}

void TsxCustomIDCombo::ImportComboItems(const QStringList& AItemsList)
{
  // Both the shown texts and the list are cleared, which keeps combo row i and list entry i the
  // same item.
  clear();
  FComboItems.Clear();
  for (const QString& line : AItemsList) {
    TsxCustomIDComboItem& item = FComboItems.Add();
    ParseComboItemData(line, ItemKind(), item);
    // The item is parsed in place and dropped again when its title is empty, so no row is added
    // for it.
    if (item.Title.isEmpty()) {
      FComboItems.Delete(FComboItems.Count() - 1);
      continue;
    }
    addItem(AddItemText(FComboItems.Count() - 1));
  }
  // An import leaves no selection. The combo's colour follows the first item and stays unchanged
  // for an empty list.
  setCurrentIndex(-1);
  if (FComboItems.Count() > 0)
    FColor = FComboItems.ComboItems(0).Color;
  UpdateItemsLook();
}

void TsxCustomIDCombo::SetComboItems(const TsxCustomIDComboItemList& AValue)
{
  if (&AValue == &FComboItems)
    return;
  FComboItems.Assign(AValue);
  RebuildTexts();
}

void TsxCustomIDCombo::RebuildTexts()
{
  // This shows the titles even where AddItemText would give other text, and it clears the
  // selection.
  clear();
  for (int i = 0; i < FComboItems.Count(); ++i)
    addItem(FComboItems.ComboItems(i).Title);
  setCurrentIndex(-1);
  UpdateItemsLook();
}

QUuid TsxCustomIDCombo::ItemID() const
{
  return ID(currentIndex());
}

void TsxCustomIDCombo::SetItemID(const QUuid& AValue)
{
  // An unknown or empty ID gives index -1, which clears the selection; the change handler runs in
  // either case.
  setCurrentIndex(ItemIndexByID(AValue));
  RunChange();
  CheckSelectedItem(false);
}

QUuid TsxCustomIDCombo::ID(int AIndex) const
{
  if (AIndex < 0 || AIndex >= FComboItems.Count())
    return QUuid();
  return FComboItems.ComboItems(AIndex).ID;
}

int TsxCustomIDCombo::ItemIndexByID(const QUuid& AID) const
{
  if (AID.isNull())
    return -1;
  for (int i = FComboItems.Count() - 1; i >= 0; --i)
    if (FComboItems.ComboItems(i).ID == AID)
      return i;
  return -1;
}

int TsxCustomIDCombo::ItemIndexByCurrencyID(const QUuid& ACurrencyID) const
{
  if (ACurrencyID.isNull())
    return -1;
  for (int i = FComboItems.Count() - 1; i >= 0; --i)
    if (FComboItems.ComboItems(i).CurrencyID == ACurrencyID)
      return i;
  return -1;
}

bool TsxCustomIDCombo::IsItemEnabled(int AIndex) const
{
  // -1 (no selection) always counts as allowed. The handler is asked only about items the subclass
  // allows by default, so it can only refuse items.
  if (AIndex == -1)
    return true;
  bool enabled = ItemEnabledByDefault(AIndex);
  if (enabled && FOnGetItemEnabled)
    FOnGetItemEnabled(const_cast<TsxCustomIDCombo*>(this), AIndex, enabled);
  return enabled;
}

void TsxCustomIDCombo::CheckSelectedItem(bool ALookForEnabledFromFirst)
{
  const int selected = currentIndex();
  if (selected >= 0 && !IsItemEnabled(selected)) {
    const int start = ALookForEnabledFromFirst ? 0 : selected;
    auto before = [&]() {
      for (int i = start - 1; i >= 0; --i)
        if (IsItemEnabled(i))
          return i;
      return -1;
    };
    auto after = [&]() {
      for (int i = start + 1; i < count(); ++i)
        if (IsItemEnabled(i))
          return i;
      return -1;
    };
    int candidate = -1;
    // The search keeps the direction the selection travelled. With items 0..4, last accepted 3 and
    // refused 2 selected, start 2 < 3, so items 1 and 0 are tried first, then 3 and 4.
    if (start < FSelectedItemIndex) {
      candidate = before();
      if (candidate < 0)
        candidate = after();
    } else {
      candidate = after();
      if (candidate < 0)
        candidate = before();
    }
    // With no allowed item the candidate is -1 and the selection is cleared; no change handler
    // runs here.
    setCurrentIndex(candidate);
  }
  FSelectedItemIndex = currentIndex();
}

void TsxCustomIDCombo::UserSelect(int AIndex)
{
  // The handler sees the user's choice even when it is refused; CheckSelectedItem then moves off
  // it without a second change event.
  setCurrentIndex(AIndex);
  RunChange();
  CheckSelectedItem(false);
}

void TsxCustomIDCombo::RunChange()
{
  if (FOnChange)
    FOnChange(this);
}

void TsxCustomIDCombo::SetDropDownHeight(int AValue)
{
  // Negative heights are ignored; 0 leaves the popup at the size Qt gives it.
  if (AValue >= 0)
    FDropDownHeight = AValue;
}

void TsxCustomIDCombo::SetNoItemColors(bool AValue)
{
  if (FNoItemColors == AValue)
    return;
  FNoItemColors = AValue;
  UpdateItemsLook();
}

void TsxCustomIDCombo::SetColor(TColor AValue)
{
  FColor = AValue;
  UpdateItemsLook();
}

void TsxCustomIDCombo::UpdateItemsLook()
{
  for (int i = 0; i < count() && i < FComboItems.Count(); ++i)
    UpdateItemLook(i);
}

void TsxCustomIDCombo::UpdateItemLook(int AIndex)
{
  // With NoItemColors every row takes the combo's colour instead of its own, stored as the row's
  // background.
  const TColor color = FNoItemColors ? FColor : FComboItems.ComboItems(AIndex).Color;
  setItemData(AIndex, sxColor::ToQColor(color), Qt::BackgroundRole);
}

void TsxCustomIDCombo::showPopup()
{
  // The drop-down handler runs before the list opens, so it can still change the items.
  if (FOnDropDown)
    FOnDropDown(this);
  QComboBox::showPopup();
  // With 20 items and 15 visible the popup takes exactly FDropDownHeight; with 5 items it takes at
  // most that and ends at its last row.
  if (FDropDownHeight > 0)
    if (QWidget* popup = view()->window()) {
      // The height is what the list may take: a list of a few items ends at its last item
      // rather than in an empty white area (the popup's own height then holds every item).
      const bool allShown = count() <= maxVisibleItems();
      popup->resize(width(), allShown ? std::min(FDropDownHeight, popup->height()) : FDropDownHeight);
    }
}

void TsxCustomIDCombo::Assign(const TsxCustomIDCombo& ASource)
{
  if (ASource.parentWidget() != parentWidget())
    setParent(ASource.parentWidget());
  FColor = ASource.FColor;
  setFont(ASource.font());
  FComboItems.Assign(ASource.FComboItems);
  RebuildTexts();
  // The texts are copied after RebuildTexts because a source row may show something other than the
  // title, such as a currency name.
  for (int i = 0; i < FComboItems.Count(); ++i)
    setItemText(i, ASource.itemText(i));
  setCurrentIndex(ASource.currentIndex());
  FSelectedItemIndex = ASource.FSelectedItemIndex;
  FOnGetItemEnabled = ASource.FOnGetItemEnabled;
  FOnChange = ASource.FOnChange;
  FOnDropDown = ASource.FOnDropDown;
  setMaxVisibleItems(ASource.maxVisibleItems());
  FDropDownHeight = ASource.FDropDownHeight;
  FNoItemColors = ASource.FNoItemColors;
  setToolTip(ASource.toolTip());
  setObjectName(ASource.objectName());
  setEditable(ASource.isEditable());
  setVisible(!ASource.isHidden());
  setEnabled(ASource.isEnabled());
  setSizePolicy(ASource.sizePolicy());
  setContentsMargins(ASource.contentsMargins());
  setGeometry(ASource.geometry());
  UpdateItemsLook();
  // The final selection goes by ID; with duplicate IDs it lands on the last matching item.
  setCurrentIndex(ItemIndexByID(ASource.ItemID()));
}

// --- TsxCurrencyCombo ---

double TsxCurrencyCombo::GetCurrencyRate(int AIndex) const
{
  // Returns 0 whenever the combo has no selection, even for a valid AIndex.
  if (currentIndex() < 0 || AIndex < 0 || AIndex >= ItemCount())
    return 0;
  return ComboItems().ComboItems(AIndex).Value;
}

// --- TsxCategoryCombo ---

int TsxCategoryCombo::Level(int AIndex) const
{
  if (AIndex < 0 || AIndex >= ItemCount() || AIndex >= count() || itemText(AIndex).isEmpty())
    return -1;
  return ComboItems().ComboItems(AIndex).Level;
}

QUuid TsxCategoryCombo::CurrencyID(int AIndex) const
{
  if (AIndex < 0 || AIndex >= ItemCount())
    return QUuid();
  return ComboItems().ComboItems(AIndex).CurrencyID;
}

void TsxCategoryCombo::SetTopLevelItemsFontSize(int AValue)
{
  if (FTopLevelItemsFontSize == AValue)
    return;
  FTopLevelItemsFontSize = AValue;
  UpdateItemsLook();
}

void TsxCategoryCombo::SetDisplaySettings(TsxDisplaySettingsController* AValue)
{
  if (FDisplaySettings == AValue)
    return;
  FDisplaySettings = AValue;
  if (FDisplaySettings)
    UpdateItemsLook();
}

void TsxCategoryCombo::UpdateItemLook(int AIndex)
{
  TsxCustomIDCombo::UpdateItemLook(AIndex);
  const int level = ComboItems().ComboItems(AIndex).Level;
  QFont itemFont = font();
  // The size is LevelFontSize clamped to at least 1. A top size of 12 gives 11 at level 1 (bold)
  // and 9 at level 3.
  itemFont.setPointSize(std::max(1, LevelFontSize(FTopLevelItemsFontSize, level)));
  itemFont.setBold(LevelFontBold(level));
  setItemData(AIndex, itemFont, Qt::FontRole);
}

void TsxCategoryCombo::Assign(const TsxCustomIDCombo& ASource)
{
  // The category fields are copied before the base Assign, because its UpdateItemsLook already
  // uses the new font size.
  if (const auto* category = dynamic_cast<const TsxCategoryCombo*>(&ASource)) {
    FTopLevelItemsFontSize = category->FTopLevelItemsFontSize;
    FDisplaySettings = category->FDisplaySettings;
  }
  TsxCustomIDCombo::Assign(ASource);
}

// --- TsxAccountCombo ---

namespace {

// Draws an account's currency name at the right edge and its rest before it; groups and the
// pseudo-accounts show neither.
class TsxAccountItemDelegate : public QStyledItemDelegate
{
public:
  explicit TsxAccountItemDelegate(TsxAccountCombo* ACombo) : QStyledItemDelegate(ACombo), FCombo(ACombo) {}

  void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
  {
    // The default painting draws the title, and the currency and rest are drawn over the same row.
    QStyledItemDelegate::paint(APainter, AOption, AIndex);
    const int row = AIndex.row();
    if (row < 0 || row >= FCombo->ItemCount())
      return;
    const TsxCustomIDComboItem& item = FCombo->ComboItems().ComboItems(row);
    if (item.CurrencyID.isNull() || item.CurrencyID == sxConstants::AnyCurrencyID)
      return;
    const QFontMetrics metrics(AOption.font);
    const QRect r = AOption.rect;
    const int top = r.top() + 2;
    APainter->save();
    APainter->setFont(AOption.font);
    // The currency name starts a WWW width plus 2 pixels before the right edge. The rest ends a
    // space-and-WWW width before that edge.
    const int currencyX = r.right() - metrics.horizontalAdvance(QStringLiteral("WWW")) - 2;
    APainter->drawText(QPoint(currencyX, top + metrics.ascent()), item.CurrencyName);
    const QString rests = FCombo->RestsText(row, false);
    if (!rests.isEmpty()) {
      const int restsX =
        r.right() - metrics.horizontalAdvance(QStringLiteral(" WWW")) - metrics.horizontalAdvance(rests) - 2;
      APainter->drawText(QPoint(restsX, top + metrics.ascent()), rests);
    }
    APainter->restore();
  }

private:
  TsxAccountCombo* FCombo;
};

} // namespace

TsxAccountCombo::TsxAccountCombo(QWidget* AParent) : TsxCategoryCombo(AParent)
{
  // The combo becomes the delegate's parent, which frees the delegate along with the combo.
  setItemDelegate(new TsxAccountItemDelegate(this));
}

double TsxAccountCombo::RestsValue(int AIndex) const
{
  if (AIndex < 0 || AIndex >= ItemCount())
    return 0;
  const TsxCustomIDComboItem& item = ComboItems().ComboItems(AIndex);
  return item.Level < 2 ? 0 : item.Value;
}

QString TsxAccountCombo::RestsText(int AIndex, bool AWithCurrencyName) const
{
  if (AIndex < 0 || AIndex >= ItemCount())
    return QString();
  const TsxCustomIDComboItem& item = ComboItems().ComboItems(AIndex);
  // Groups and the capitalization and budget accounts show no rest.
  if (item.Level < 2 || item.ID == sxConstants::CapitalizationAccountID || item.ID == sxConstants::BudgetAccountID)
    return QString();
  // FormatValue gets the combo's display settings, which may be null.
  QString text = TsxDisplaySettingsController::FormatValue(DisplaySettings(), item.Value);
  if (AWithCurrencyName)
    text += QLatin1Char(' ') + item.CurrencyName;
  return text;
}
