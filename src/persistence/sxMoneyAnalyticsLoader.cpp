#include "persistence/sxMoneyAnalyticsLoader.h"

#include "charts/sxAnalyticsTagPanel.h"
#include "charts/sxDataDiagram.h"
#include "charts/sxMoneyAnalytics.h"
#include "charts/sxTagCloud.h"
#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxIPeriodical.h"
#include "money/sxMoneyAnalyticsGrid.h"
#include "money/sxMoneyControlGridColumns.h"
#include "persistence/sxMoneyControlLoader.h"
#include "persistence/sxXMLValues.h"

#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace {

using namespace sxXMLValues;

// A size stored as a fraction of the screen may exceed it (a view across two screens), but
// not by this much: beyond it the value is not a size.
constexpr double MaxScreenFraction = 10;
// The same bound as for a column's width.
constexpr std::int64_t MaxCloudHeight = 100000;

void SetText(pugi::xml_node AElement, const char* AName, const char* AValue)
{
  AElement.append_attribute(AName).set_value(AValue);
}

void SetInt(pugi::xml_node AElement, const char* AName, std::int64_t AValue)
{
  char buffer[TextBufferSize];
  SetText(AElement, AName, IntToText(AValue, buffer));
}

void SetFloat(pugi::xml_node AElement, const char* AName, double AValue)
{
  char buffer[TextBufferSize];
  SetText(AElement, AName, FloatToText(AValue, buffer));
}

QSize PrimaryScreenSize()
{
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize();
}

// The pixels a stored fraction of AScreen stands for; 0 without the attribute. Checked
// beforehand, so the product fits an int.
int PixelsOf(const pugi::xml_attribute& AFraction, int AScreen)
{
  double fraction = 0;
  if (!AFraction || !TryTextToFloat(AFraction.value(), fraction))
    return 0;
  return static_cast<int>(std::lround(fraction * AScreen));
}

} // namespace

TsxMoneyAnalyticsLoader::TsxMoneyAnalyticsLoader(TsxTreeGrid* AOwnerGrid, TsxScreenSizeFunc AScreenSize)
  : TsxTreeGridLoader(AOwnerGrid),
    FAnalyticsGrid(dynamic_cast<TsxMoneyAnalyticsGrid*>(AOwnerGrid)),
    FScreenSize(AScreenSize ? std::move(AScreenSize) : TsxScreenSizeFunc(&PrimaryScreenSize))
{
  if (!FAnalyticsGrid)
    sxNotificator::Error(QStringLiteral("Загрузчик аналитики создан для другой таблицы: ") +
                         QString::fromLatin1(AOwnerGrid->className()));
  FSaveTitle = false;
  FLoadMissingRows = false;
  FLoadMissingCols = false;
}

TsxMoneyAnalytics* TsxMoneyAnalyticsLoader::View() const
{
  for (QWidget* widget = FAnalyticsGrid->parentWidget(); widget; widget = widget->parentWidget())
    if (auto* view = dynamic_cast<TsxMoneyAnalytics*>(widget))
      return view;
  return nullptr;
}

QSize TsxMoneyAnalyticsLoader::ScreenSize() const
{
  return FScreenSize();
}

// --- writing ---------------------------------------------------------------------------------

void TsxMoneyAnalyticsLoader::WriteColConfig(pugi::xml_node AParentElement, TsxCustomCol* ACol)
{
  TsxTreeGridLoader::WriteColConfig(AParentElement, ACol);
  if (const QByteArray code = ACol->Appointment(); !code.isEmpty())
    FFullColsConfig.insert(code, TsxColConfigInfo{ACol->Width(), ACol->Visible()});
}

void TsxMoneyAnalyticsLoader::WriteConfigBody(pugi::xml_node AConfig)
{
  TsxTreeGridLoader::WriteConfigBody(AConfig);
  TsxMoneyAnalytics* view = View();
  if (!view)
    return;
  pugi::xml_node clouds = AConfig.append_child(CloudsName);
  const QSize screen = ScreenSize();
  if (const QWidget* panel = view->TagCloudsContainer(); panel && screen.width() > 0)
    if (const double width = double(panel->width()) / screen.width(); width > 0)
      SetFloat(clouds, "Width", width);
  if (const TsxDataDiagram* diagram = view->DataDiagram(); diagram && screen.height() > 0) {
    // Stored at zoom 1: the diagram grows again with the zoom the grid gets. A height the user
    // has not changed since it was read goes back as it was read, to the last digit.
    const double size = diagram->UnzoomedContainerSize();
    if (const double height = size == FReadHeightSize ? FReadHeight : size / screen.height(); height > 0)
      SetFloat(clouds, "Height", height);
  }
  if (const QByteArray diagram = view->SelectedDiagram(); !diagram.isEmpty())
    SetText(AConfig, "Diagram", diagram.constData());
  try {
    WriteClouds(clouds, view);
  } catch (const std::exception& E) {
    sxNotificator::LogEvent(QStringLiteral("Get cloud config error: ") + sxExceptionMessage(E));
  }
}

void TsxMoneyAnalyticsLoader::WriteClouds(pugi::xml_node AClouds, TsxMoneyAnalytics* AView)
{
  QList<QByteArray> codes{sxAnalyticsClouds::SelectedCloudCode};
  for (int type = static_cast<int>(sxAnalyticsClouds::FirstCloudType);
       type <= static_cast<int>(sxAnalyticsClouds::LastCloudType); ++type)
    codes << sxAnalyticsClouds::Code(static_cast<TsxAnalyticsTagCloud>(type));
  for (const QByteArray& code : codes) {
    const TsxTagCloud* cloud = AView->GetTagCloudByName(code);
    if (!cloud)
      continue;
    pugi::xml_node element = AClouds.append_child(CloudName);
    SetText(element, "Code", code.constData());
    SetText(element, "Visible", cloud->isHidden() ? "false" : "true");
    SetInt(element, "Height", cloud->height());
    SetText(element, "LastUsedTags", AView->GetSelectedTagNames(code).toUtf8().constData());
  }
}

// --- reading ---------------------------------------------------------------------------------

void TsxMoneyAnalyticsLoader::CheckConfigBody(const pugi::xml_node& AConfig)
{
  const pugi::xml_node clouds = AConfig.child(CloudsName);
  for (const char* name : {"Width", "Height"}) {
    double fraction = 0;
    if (const pugi::xml_attribute a = clouds.attribute(name);
        a && (!TryTextToFloat(a.value(), fraction) || std::fabs(fraction) > MaxScreenFraction))
      RaiseCorrupt(FReadingSection, QStringLiteral("неверная доля экрана \"%1\" в атрибуте \"%2\"")
                                      .arg(QString::fromUtf8(a.value()), QString::fromLatin1(name)));
  }
  // Only clouds named by "Code" are read; a height beyond any screen is read as the largest.
  for (pugi::xml_node cloud = clouds.first_child(); cloud; cloud = cloud.next_sibling()) {
    std::int64_t height = 0;
    if (const pugi::xml_attribute a = cloud.attribute("Height");
        a && cloud.attribute("Code") && (!TryTextToInt(a.value(), height) || height < 0))
      RaiseCorrupt(FReadingSection,
                   QStringLiteral("неверная высота облака меток: \"%1\"").arg(QString::fromUtf8(a.value())));
  }
}

void TsxMoneyAnalyticsLoader::ReadConfigBody(const pugi::xml_node& AConfig)
{
  FFullColsConfig = TsxColConfigDictionary();
  FOwnsFullColsConfig = true;
  FReadHeightSize = -1;
  TsxTreeGridLoader::ReadConfigBody(AConfig);
  if (TsxMoneyAnalytics* view = View()) {
    if (const pugi::xml_node clouds = AConfig.child(CloudsName))
      ReadViewLayout(clouds, view);
    if (const QByteArray diagram(AConfig.attribute("Diagram").value()); !diagram.isEmpty()) {
      // The rest of the layout stays loaded whatever the diagram does.
      try {
        view->SelectDiagram(diagram);
      } catch (const std::exception& E) {
        sxNotificator::LogEvent(QStringLiteral("Set active diagram error: ") + sxExceptionMessage(E));
      }
    }
  }
  // The widths of both period modes go to the column set, which restores them whenever the
  // columns are laid out again.
  if (auto* columns = dynamic_cast<IsxMoneyControlGridColumns*>(FAnalyticsGrid->GetColumns())) {
    columns->SetOriginalConfig(TsxColConfigFactory::KeepColConfigs(FAnalyticsGrid, std::move(FFullColsConfig)));
    FFullColsConfig = TsxColConfigDictionary();
    FOwnsFullColsConfig = false;
  }
}

void TsxMoneyAnalyticsLoader::ReadViewLayout(const pugi::xml_node& AClouds, TsxMoneyAnalytics* AView)
{
  const QSize screen = ScreenSize();
  // The panel's width is fixed (the view places it, it does not stretch).
  if (const int width = PixelsOf(AClouds.attribute("Width"), screen.width()); width >= 1)
    if (QWidget* panel = AView->TagCloudsContainer())
      panel->setFixedWidth(width);
  // The diagram's height as it was stored, at zoom 1: the zoom shows it larger or smaller.
  if (double fraction = 0;
      TryTextToFloat(AClouds.attribute("Height").value(), fraction) && fraction * screen.height() >= 1)
    if (TsxDataDiagram* diagram = AView->DataDiagram()) {
      diagram->SetUnzoomedContainerSize(fraction * screen.height());
      FReadHeight = fraction;
      FReadHeightSize = diagram->UnzoomedContainerSize();
    }
  for (pugi::xml_node element = AClouds.last_child(); element; element = element.previous_sibling()) {
    const pugi::xml_attribute code = element.attribute("Code");
    if (!code)
      continue;
    TsxTagCloud* cloud = AView->GetTagCloudByName(QByteArray(code.value()));
    if (!cloud)
      continue;
    // The selected cloud shows with the diagram that uses it, whatever it did when saved.
    if (const pugi::xml_attribute visible = element.attribute("Visible"); visible && cloud != AView->TagsSelected())
      AView->SetCloudVisible(cloud, TextToBool(visible.value()));
    std::int64_t height = 0;
    if (TryTextToInt(element.attribute("Height").value(), height)) {
      height = std::clamp<std::int64_t>(height, 0, MaxCloudHeight);
      // The hint keeps the height when the panel lays its clouds out.
      cloud->SetHeightHint(static_cast<int>(height));
      cloud->resize(cloud->width(), static_cast<int>(height));
    }
  }
}

void TsxMoneyAnalyticsLoader::SetDefaultConfig()
{
  FReadHeightSize = -1;
  TsxTreeGridLoader::SetDefaultConfig();
  if (TsxMoneyAnalytics* view = View())
    view->SetDefaultConfig();
}

bool TsxMoneyAnalyticsLoader::KeepExistingGridConfig(pugi::xml_node AOldConfig, pugi::xml_node ANewConfig)
{
  const auto* periodical = dynamic_cast<IsxPeriodical*>(FAnalyticsGrid);
  TsxMoneyControlLoader::KeepOtherModeCols(periodical ? periodical->PeriodController() : nullptr, AOldConfig,
                                           ANewConfig);
  return false;
}

// --- class object ----------------------------------------------------------------------------

TsxCustomGridLoader* TsxMoneyAnalyticsLoaderClass::CreateLoader(TsxTreeGrid* AOwnerGrid) const
{
  return new TsxMoneyAnalyticsLoader(AOwnerGrid);
}

const TsxMoneyAnalyticsLoaderClass& TsxMoneyAnalyticsLoaderClass::Instance()
{
  static const TsxMoneyAnalyticsLoaderClass instance;
  return instance;
}
