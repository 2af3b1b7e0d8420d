#pragma once
// The money pages and their application manager over the data file of a folder, as the program
// opens it; gone with the binding's registrations when the object goes.

#include "app/sxMoneyAppManager.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyPages.h"

#include <QString>
#include <memory>

namespace sxBench {

struct TsxOpenFile
{
  std::unique_ptr<TsxMoneyPages> Pages;
  std::unique_ptr<TsxMoneyAppManager> Manager;

  TsxOpenFile(const QString& AFolder, const QString& AFileName)
  {
    Pages = std::make_unique<TsxMoneyPages>();
    Pages->SetFileFolder(AFolder);
    Pages->SetConfigFileName(AFileName);
    Pages->SetDataFileName(AFileName);
    Manager = std::make_unique<TsxMoneyAppManager>(nullptr, Pages.get());
    Manager->init();
  }
  ~TsxOpenFile()
  {
    Manager.reset();
    Pages.reset();
    TsxBindManager::Reset();
  }
  TsxOpenFile(const TsxOpenFile&) = delete;
  TsxOpenFile& operator=(const TsxOpenFile&) = delete;
};

} // namespace sxBench
