#pragma once
// The balance line in the header of a smart tab: a hyperlink label that shows the money value
// of one category row, as the fact value or, while plans are shown, as "fact / plan", each
// with the currency code, and that keeps itself current. It is a formula of the formula graph
// linked to the row's total nodes (the fact node adds, the plan node is a dependency that adds
// nothing), and it follows the plan controller's show-plan switch and the display settings
// through the event relays. While plans show, the plan part is drawn blue.

#include "core/sxCommonTypes.h"
#include "grid/sxFormula.h"
#include "grid/sxHyperlink.h"
#include "grid/sxIFormulaOwner.h"
#include "grid/sxIPlannable.h"
#include "grid/sxPaintableGrid.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>

class IsxMoneyCategoryValues;
class TsxDisplaySettingsController;
class TsxMoneyCategoryRow;
class TsxPlanController;

// The last word on a value the link shows (sender, value by reference).
using TsxMoneyLinkGetValueEvent = std::function<void(QObject* ASender, double& AValue)>;

// The text of the link from its values: a pure rule.
namespace sxMoneyLinkText {

struct TsxInputs
{
  double Fact = 0;
  double Plan = 0;
  bool ShowPlan = false;
  TsxDecimalValueDisplayOptions Options;
  TsxCurrencyDisplayMode Mode = TsxCurrencyDisplayMode::cudmWhenNeeded;
  QString CurrencyCode;
  QString Prefix;
  QString Suffix;
};

// "fact code", or "fact code / plan code" while plans show; empty under ndoHideZero when every
// value shown is zero; otherwise wrapped in the prefix and the suffix. A "+" leads positive
// values under ndoShowPositiveSign.
QString Compose(const TsxInputs& AInputs);

// The length of the part drawn in the text colour while plans show: up to and including the
// first " / " (the plan part after it is drawn blue); -1 without a separator.
int FactPartLength(const QString& ACaption);

} // namespace sxMoneyLinkText

// The formula of a node of a tree grid; null for none or for another kind of node.
IsxFormula* sxFormulaOfNode(TsxCustomNode* ANode);

class TsxMoneyLink : public TsxHyperlink,
                     public IsxDisplaySettingsConfigurable,
                     public IsxFormula,
                     public IsxFormulaOwner,
                     public IsxPlannable
{
public:
  // Blue ($BBGGRR).
  static constexpr TColor PlanColor = 0xFF0000;

  explicit TsxMoneyLink(QWidget* AParent = nullptr);
  // Lets go of the formula links, the controller and the display settings.
  ~TsxMoneyLink() override;
  virtual const char* className() const { return "TsxMoneyLink"; }

  // --- what the link shows ---
  TsxMoneyCategoryRow* Category() const { return FCategory; }
  // A new row: the link leaves the old row's nodes and links to the new row's totals (fact
  // adds, plan is a dependency only); the currency becomes the row's, or the main currency
  // when the row names none.
  void SetCategory(TsxMoneyCategoryRow* AValue);
  IsxMoneyCategoryValues* CategoryValues() const { return FCategoryValues.get(); }

  // Recalculated when stale, then the handler's word.
  double FactValue();
  void SetFactValue(double AValue);
  double PlanValue();
  void SetPlanValue(double AValue);

  QUuid CurrencyID() const { return FCurrencyID; }
  // The code becomes that currency's in the global list, empty when the list does not know it.
  void SetCurrencyID(const QUuid& AValue);
  QByteArray CurrencyCode() const { return FCurrencyCode; }
  // Empty clears the currency; a code the list does not know raises "Currency %s not found"
  // and leaves the currency as it was.
  void SetCurrencyCode(const QByteArray& AValue);
  QString CurrencyAbbr() const { return QString::fromLatin1(FCurrencyCode); }

  bool ShowPlan() const { return FShowPlan; }
  // Also switches the plan controller, which then reaches every grid that shares it.
  void SetShowPlan(bool AValue);
  const QString& LabelPrefix() const { return FLabelPrefix; }
  void SetLabelPrefix(const QString& AValue);
  const QString& LabelSuffix() const { return FLabelSuffix; }
  void SetLabelSuffix(const QString& AValue);
  TsxDecimalValueDisplayOptions MoneyDisplayOptions() const { return FMoneyDisplayOptions; }
  void SetMoneyDisplayOptions(TsxDecimalValueDisplayOptions AValue);

  TsxMoneyLinkGetValueEvent OnGetFactValue;
  TsxMoneyLinkGetValueEvent OnGetPlanValue;

  // The text the link shows now (the caption is set to it when it differs).
  QString LabelText();
  // Takes the current values and sets the caption: what a result change of the formula runs.
  void Refresh();

  // --- IsxPlannable ---
  void PlanDisplayChanged(QObject* ASender) override;
  void SetPlanController(TsxPlanController* AValue) override;
  TsxPlanController* GetPlanController() const override { return FPlanController; }

  // --- IsxDisplaySettingsConfigurable ---
  TsxDisplaySettingsController* DisplaySettings() const { return FDisplaySettings; }
  void SetDisplaySettings(TsxDisplaySettingsController* AValue) override;
  void DisplaySettingsChanged() override;

  // --- IsxFormula: every operation goes to the link's own formula ---
  void RegisterAtFormula(IsxFormula* ASummaryFormula, TsxValueAggregation ACalcType) override;
  void UnRegisterFromFormula(IsxFormula* ASummaryFormula) override;
  void RegisterChildFormula(IsxFormula* AChildFormula, TsxValueAggregation ACalcType) override;
  void UnRegisterChildFormula(IsxFormula* AChildFormula) override;
  double Recalc() override { return FFormula->Recalc(); }
  double Recalc(IsxFormulaOwner* ASender) override { return FFormula->Recalc(ASender); }
  void RequestRecalc() override { FFormula->RequestRecalc(); }
  void RequestRecalcFormulas() override { FFormula->RequestRecalcFormulas(); }
  double FormulaResult() override { return FFormula->FormulaResult(); }
  bool NeedRecalc() const override { return FFormula->NeedRecalc(); }
  double StoredValue() const override { return FFormula->StoredValue(); }
  void SetStoredValue(double AValue) override { FFormula->SetStoredValue(AValue); }
  TsxFormula* FormulaObject() override { return FFormula.get(); }
  void ClearChildLinks() override { FFormula->ClearChildLinks(); }
  // Follows these nodes instead of whatever it followed: the fact adds, the plan is followed
  // without adding (either may be missing); the result is worked out at once.
  void FollowFactAndPlan(TsxCustomNode* AFact, TsxCustomNode* APlan);
  void ClearParentLinks() override { FFormula->ClearParentLinks(); }
  // --- IsxFormulaOwner: no grid node ---
  TsxCustomNode* FormulaNode() override { return nullptr; }

protected:
  void DrawLinkText(QPainter& ACanvas) override;

private:
  // The plan node's formula among the children (the one that adds nothing); null without.
  IsxFormula* PlanFormula() const;
  void ControlChanged();
  // The text changed: it is painted anew, and the link takes the text's size once the event
  // loop runs (once for a whole burst of changes).
  void TextChanged();
  // A summand changed since the values were last taken: they are read again.
  void TakeStaleValues();
  // Takes the stale values and shows them, once, after the changes in a row.
  void FollowStaleValues();

  // Values and currency
  double FPlanValue = 0;
  QUuid FCurrencyID;
  double FFactValue = 0;
  QByteArray FCurrencyCode;
  // Controllers (not owned)
  QPointer<TsxPlanController> FPlanController;
  QPointer<TsxDisplaySettingsController> FDisplaySettings;
  bool FShowPlan = false;
  // The formula over the row's nodes, and the row (not owned)
  std::unique_ptr<TsxFormula> FFormula;
  TsxMoneyCategoryRow* FCategory = nullptr;
  std::unique_ptr<IsxMoneyCategoryValues> FCategoryValues;
  // Look
  TsxDecimalValueDisplayOptions FMoneyDisplayOptions;
  QString FLabelPrefix;
  QString FLabelSuffix;
  bool FDestroying = false;
  // The link's new size is on its way (TextChanged)
  bool FResizePending = false;
  bool FFollowPending = false;
};

// The totals of a category row of any grid, read through a new values object; null for a row
// that offers none.
std::unique_ptr<IsxMoneyCategoryValues> sxCategoryValuesOf(TsxMoneyCategoryRow* ARow);
