#pragma once
// Combo boxes whose items carry a GUID, a currency, a value, a colour and (categories and
// accounts) a tree level beside their title. They are filled from picker item strings (one
// line per item, every field followed by TAB BACKSPACE), select by GUID and may refuse single
// items through an event; a refused selection moves to the nearest item that is allowed.

#include "core/sxCommonTypes.h"
#include "platform/sxColor.h"

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <vector>

class TsxDisplaySettingsController;

// How an item reads its text: the currency item is always white, category and account items
// read their level after the colour.
enum class TsxComboItemKind
{
  cikBase,
  cikCurrency,
  cikCategory
};

struct TsxCustomIDComboItem
{
  QString Title;
  QUuid ID;
  QUuid CurrencyID;
  QString CurrencyName;
  double Value = 0;
  TColor Color = clWhite;
  int Level = 0;
  TsxOperationAttributes CustomAttributes; // set by assignment only, never read from text
};

// Reads AText into AItem field by field. A field is the text before the next TAB BACKSPACE
// pair; once no pair is left every further field reads as empty. IDs, value, colour and level
// keep their present value when their text does not parse.
void ParseComboItemData(const QString& AText, TsxComboItemKind AKind, TsxCustomIDComboItem& AItem);

using TsxOnSetComboItemsColor = std::function<void(TColor AColor)>;

class TsxCustomIDComboItemList
{
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TsxCustomIDComboItem& ComboItems(int AIndex) { return FItems.at(static_cast<std::size_t>(AIndex)); }
  const TsxCustomIDComboItem& ComboItems(int AIndex) const { return FItems.at(static_cast<std::size_t>(AIndex)); }
  TsxCustomIDComboItem& Add();
  void Delete(int AIndex);
  void Clear() { FItems.clear(); }
  // Colours every item, from the last to the first, then tells the owner.
  void SetColor(TColor AValue);
  void SetOnSetComboItemsColor(const TsxOnSetComboItemsColor& AValue) { FOnSetComboItemsColor = AValue; }
  void Assign(const TsxCustomIDComboItemList& ASource) { FItems = ASource.FItems; }

private:
  std::vector<TsxCustomIDComboItem> FItems;
  TsxOnSetComboItemsColor FOnSetComboItemsColor;
};

class TsxCustomIDCombo;
using TsxGetItemEnabledEvent = std::function<void(TsxCustomIDCombo* Sender, int AIndex, bool& AEnabled)>;
using TsxComboChangeEvent = std::function<void(TsxCustomIDCombo* Sender)>;

class TsxCustomIDCombo : public QComboBox
{
public:
  explicit TsxCustomIDCombo(QWidget* AParent = nullptr);

  // Replaces the items by one per line; a line with an empty title adds nothing.
  void ImportComboItems(const QStringList& AItemsList);
  TsxCustomIDComboItemList& ComboItems() { return FComboItems; }
  const TsxCustomIDComboItemList& ComboItems() const { return FComboItems; }
  // Copies the list and rebuilds the shown texts.
  void SetComboItems(const TsxCustomIDComboItemList& AValue);
  int ItemCount() const { return FComboItems.Count(); }

  // The selected item's ID, the empty GUID without selection.
  QUuid ItemID() const;
  // Selects the item with that ID (none: no selection) and runs the change handling.
  void SetItemID(const QUuid& AValue);
  QUuid ID(int AIndex) const;
  // The last item with that ID / currency ID; -1 for the empty GUID or none.
  int ItemIndexByID(const QUuid& AID) const;
  int ItemIndexByCurrencyID(const QUuid& ACurrencyID) const;

  bool IsItemEnabled(int AIndex) const;
  // Moves a selection that rests on a refused item to the nearest allowed one (without the
  // change event), and remembers the selection as accepted.
  void CheckSelectedItem(bool ALookForEnabledFromFirst);
  int SelectedItemIndex() const { return FSelectedItemIndex; }
  // The selection by program, without the change event.
  void SetSelected(int AIndex) { setCurrentIndex(AIndex); }

  int DropDownHeight() const { return FDropDownHeight; }
  void SetDropDownHeight(int AValue);
  bool NoItemColors() const { return FNoItemColors; }
  void SetNoItemColors(bool AValue);
  TColor Color() const { return FColor; }
  void SetColor(TColor AValue);

  void SetOnGetItemEnabled(const TsxGetItemEnabledEvent& AValue) { FOnGetItemEnabled = AValue; }
  void SetOnChange(const TsxComboChangeEvent& AValue) { FOnChange = AValue; }
  void SetOnDropDown(const TsxComboChangeEvent& AValue) { FOnDropDown = AValue; }

  // The user's choice: the change event, then the move off a refused item.
  void UserSelect(int AIndex);

  // Takes over the source's items, selection, handlers and settings, then selects its ID.
  virtual void Assign(const TsxCustomIDCombo& ASource);

  void showPopup() override;

protected:
  virtual TsxComboItemKind ItemKind() const { return TsxComboItemKind::cikBase; }
  virtual bool ItemEnabledByDefault(int) const { return true; }
  virtual QString AddItemText(int AIndex) const { return FComboItems.ComboItems(AIndex).Title; }
  // Background, font and text of one shown item.
  virtual void UpdateItemLook(int AIndex);
  void UpdateItemsLook();
  void RunChange();

private:
  void RebuildTexts();

  TsxCustomIDComboItemList FComboItems;
  int FDropDownHeight = 200;
  int FSelectedItemIndex = -1;
  bool FNoItemColors = false;
  TColor FColor = clWhite;
  TsxGetItemEnabledEvent FOnGetItemEnabled;
  TsxComboChangeEvent FOnChange;
  TsxComboChangeEvent FOnDropDown;
};

class TsxCurrencyCombo : public TsxCustomIDCombo
{
public:
  using TsxCustomIDCombo::TsxCustomIDCombo;
  // The item's rate; 0 without a selection.
  double GetCurrencyRate(int AIndex) const;
  double ItemRate() const { return GetCurrencyRate(currentIndex()); }
  int IndexOfCurrency(const QUuid& ACurrencyID) const { return ItemIndexByID(ACurrencyID); }

protected:
  TsxComboItemKind ItemKind() const override { return TsxComboItemKind::cikCurrency; }
  QString AddItemText(int AIndex) const override { return ComboItems().ComboItems(AIndex).CurrencyName; }
};

class TsxTagGroupCombo : public TsxCustomIDCombo
{
public:
  using TsxCustomIDCombo::TsxCustomIDCombo;
};

class TsxCategoryCombo : public TsxCustomIDCombo
{
public:
  using TsxCustomIDCombo::TsxCustomIDCombo;
  // -1 outside the items or for an item with an empty text.
  int Level(int AIndex) const;
  int ItemLevel() const { return Level(currentIndex()); }
  QUuid CurrencyID(int AIndex) const;
  QUuid ItemCurrencyID() const { return CurrencyID(currentIndex()); }
  int TopLevelItemsFontSize() const { return FTopLevelItemsFontSize; }
  void SetTopLevelItemsFontSize(int AValue);
  TsxDisplaySettingsController* DisplaySettings() const { return FDisplaySettings; }
  void SetDisplaySettings(TsxDisplaySettingsController* AValue);
  // The point size of an item at ALevel and whether it is bold: groups one below the top size
  // and bold, deeper levels one smaller per level.
  static int LevelFontSize(int ATopLevelSize, int ALevel) { return ATopLevelSize - ALevel; }
  static bool LevelFontBold(int ALevel) { return ALevel == 1; }

  void Assign(const TsxCustomIDCombo& ASource) override;

protected:
  TsxComboItemKind ItemKind() const override { return TsxComboItemKind::cikCategory; }
  void UpdateItemLook(int AIndex) override;

private:
  int FTopLevelItemsFontSize = 12;
  TsxDisplaySettingsController* FDisplaySettings = nullptr;
};

class TsxAccountCombo : public TsxCategoryCombo
{
public:
  // The open list shows each account's rest and currency at the right edge.
  explicit TsxAccountCombo(QWidget* AParent = nullptr);
  // 0 outside the items or for a group (level below 2).
  double RestsValue(int AIndex) const;
  // Empty outside the items, for a group and for the two pseudo-accounts.
  QString RestsText(int AIndex, bool AWithCurrencyName) const;
  QString ItemRestsText() const { return RestsText(currentIndex(), true); }
  double ItemRestsValue() const { return RestsValue(currentIndex()); }
};
