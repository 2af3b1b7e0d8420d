#include "sxLoadPath.h"

#include "charts/sxMoneyAnalytics.h"
#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxPeriodController.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "pages/sxEventRelays.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <memory>

namespace sxLoadPath {

namespace {

// One fresh grid (or view) that loads through its registered loader; freed with its hooks.
class TsxLoadTarget
{
public:
  virtual ~TsxLoadTarget() = default;
  virtual IsxLoadable& Loadable() = 0;
  virtual void SaveConfig(const QString& AFileName) = 0;
  virtual void SaveData(const QString& AFileName) = 0;
};

template <typename T>
class TsxGridTarget : public TsxLoadTarget
{
public:
  explicit TsxGridTarget(T* AGrid) : FGrid(AGrid) {}
  ~TsxGridTarget() override
  {
    FGrid->teardown();
    delete FGrid;
  }
  IsxLoadable& Loadable() override { return *FGrid; }
  void SaveConfig(const QString& AFileName) override { FGrid->SaveConfig(AFileName); }
  void SaveData(const QString& AFileName) override { FGrid->SaveData(AFileName); }
  T* Grid() const { return FGrid; }

private:
  T* FGrid;
};

// The grids the program keeps in the data file, as its pages make them.
template <typename T>
std::unique_ptr<TsxLoadTarget> NewGrid(TsxPeriodController& APeriod)
{
  auto* grid = TsxCustomGrid::Create<T>(nullptr);
  auto target = std::make_unique<TsxGridTarget<T>>(grid);
  grid->SetPeriodController(&APeriod);
  grid->ClearGrid();
  return target;
}

std::unique_ptr<TsxLoadTarget> NewHistory(TsxPeriodController& APeriod)
{
  auto* grid = TsxCustomGrid::Create<TsxHistoryOperations>(nullptr);
  auto target = std::make_unique<TsxGridTarget<TsxHistoryOperations>>(grid);
  grid->SetYear(APeriod.CurrentPeriodValue());
  grid->ClearGrid();
  return target;
}

class TsxAnalyticsTarget : public TsxLoadTarget
{
public:
  explicit TsxAnalyticsTarget(TsxPeriodController& APeriod) : FView(TsxMoneyAnalytics::Create(nullptr))
  {
    FView->SetPeriodController(&APeriod);
  }
  ~TsxAnalyticsTarget() override
  {
    FView->teardown();
    delete FView;
  }
  IsxLoadable& Loadable() override { return *FView; }
  void SaveConfig(const QString& AFileName) override { FView->SaveConfig(AFileName); }
  void SaveData(const QString& AFileName) override { FView->SaveData(AFileName); }

private:
  TsxMoneyAnalytics* FView;
};

struct TsxGridFactory
{
  const char* GridClassName;
  std::unique_ptr<TsxLoadTarget> (*Make)(TsxPeriodController& APeriod);
};

const TsxGridFactory Factories[] = {
  {"TsxMoneyControl", &NewGrid<TsxMoneyControl>},
  {"TsxMoneyOperations", &NewGrid<TsxMoneyOperations>},
  {"TsxHistoryOperations", &NewHistory},
  {"TsxPortfolioControl", &NewGrid<TsxPortfolioControl>},
  {"TsxTagsControl", &NewGrid<TsxTagsControl>},
  {"TsxMoneyAnalytics", [](TsxPeriodController& APeriod) -> std::unique_ptr<TsxLoadTarget> {
     return std::make_unique<TsxAnalyticsTarget>(APeriod);
   }},
};

const TsxGridFactory* FactoryFor(const QString& AGridClassName)
{
  for (const TsxGridFactory& factory : Factories)
    if (AGridClassName.compare(QLatin1String(factory.GridClassName), Qt::CaseInsensitive) == 0)
      return &factory;
  return nullptr;
}

// The year the grids show; the files the fuzzer starts from hold it and the years around it.
constexpr int ShownYear = 2023;

// The grids made for one load or save, freed (and their event subscriptions dropped) on
// every path.
class TsxFreshGrids
{
public:
  TsxFreshGrids() { FPeriod.SetCurrentPeriodValue(ShownYear); }
  ~TsxFreshGrids()
  {
    FTargets.clear();
    sxEventRelays::Reset();
  }
  TsxLoadTarget& Make(const TsxGridFactory& AFactory)
  {
    FTargets.push_back(AFactory.Make(FPeriod));
    return *FTargets.back();
  }
  TsxFreshGrids(const TsxFreshGrids&) = delete;
  TsxFreshGrids& operator=(const TsxFreshGrids&) = delete;

private:
  TsxPeriodController FPeriod;
  std::vector<std::unique_ptr<TsxLoadTarget>> FTargets;
};

// Empties the file registry when the scope ends, however it ends.
struct TsxFilesReset
{
  TsxFilesReset() { TsxFiles::Clear(); }
  ~TsxFilesReset()
  {
    try {
      TsxFiles::Clear();
    } catch (...) {
    }
  }
};

TsxStep Step(const QString& AGridClassName, IsxLoadable& ALoadable, bool AConfig, const QString& AFileName)
{
  TsxStep step{AGridClassName, AConfig, QString(), false};
  try {
    if (AConfig)
      ALoadable.LoadConfig(AFileName);
    else
      ALoadable.LoadData(AFileName);
  } catch (const std::exception& E) {
    if (!IsCleanFailure(E))
      throw;
    const auto* own = dynamic_cast<const EsxException*>(&E);
    step.Failure = own && !own->Message().isEmpty() ? own->Message() : QStringLiteral("(no message)");
    step.Corrupt = dynamic_cast<const EsxFileCorrupt*>(&E) != nullptr;
  }
  return step;
}

} // namespace

QStringList RegisteredGrids()
{
  const QString separator = QStringLiteral(":-!loader!-");
  QStringList result;
  for (const QString& entry : TsxGridUtilClassesManager::Entries())
    if (const qsizetype at = entry.indexOf(separator); at > 0)
      result.append(entry.left(at));
  return result;
}

QStringList GridsWithoutFactory()
{
  QStringList result;
  for (const QString& name : RegisteredGrids())
    if (!FactoryFor(name))
      result.append(name);
  return result;
}

bool IsCleanFailure(const std::exception& E)
{
  if (dynamic_cast<const EsxFileCorrupt*>(&E))
    return true;
  // The configuration loader's own report of a file without its section.
  const auto* own = dynamic_cast<const EsxException*>(&E);
  return own && qstrcmp(own->className(), "EsxException") == 0 &&
         own->Message().startsWith(QStringLiteral("Несоответствие структуры файла настроек"));
}

QString FileNameFor(TsxEntry AEntry)
{
  return AEntry == TsxEntry::Compressed ? QStringLiteral("data.idt") : QStringLiteral("data.xml");
}

std::vector<TsxStep> LoadEveryGrid(const QByteArray& ABytes, TsxEntry AEntry, const QString& AFolder)
{
  const QString fileName = QDir(AFolder).filePath(FileNameFor(AEntry));
  {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ABytes) != ABytes.size())
      qFatal("sxLoadPath: cannot write %s", qPrintable(fileName));
  }
  std::vector<TsxStep> steps;
  const TsxFilesReset files;
  TsxFreshGrids grids;
  for (const QString& name : RegisteredGrids()) {
    const TsxGridFactory* factory = FactoryFor(name);
    if (!factory)
      continue;
    TsxLoadTarget& target = grids.Make(*factory);
    for (const bool config : {true, false})
      steps.push_back(Step(name, target.Loadable(), config, fileName));
  }
  return steps;
}

QByteArray SaveEveryGrid(const QString& AFolder)
{
  const QString fileName = QDir(AFolder).filePath(QStringLiteral("saved.xml"));
  QFile::remove(fileName);
  {
    const TsxFilesReset files;
    TsxFreshGrids grids;
    for (const QString& name : RegisteredGrids())
      if (const TsxGridFactory* factory = FactoryFor(name)) {
        TsxLoadTarget& target = grids.Make(*factory);
        target.SaveConfig(fileName);
        target.SaveData(fileName);
      }
    TsxFiles::FlushBuffers();
  }
  QFile file(fileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace sxLoadPath
