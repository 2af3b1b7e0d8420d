/*
 * Gives every XML loader a fresh working document for its whole life and sends loading and saving
 * through TsxFiles. The destructor calls InitFileData(false), so the working document is released
 * before the loader goes.
 */
#include "grid/sxCustomGridLoader.h"

TsxCustomXMLLoader::TsxCustomXMLLoader()
{
  InitFileData(true);
}

TsxCustomXMLLoader::~TsxCustomXMLLoader()
{
  InitFileData(false);
}

bool TsxCustomXMLLoader::LoadDocument(TsxXMLDocument& ADocument, const QString& AFileName)
{
  return TsxFiles::LoadFrom(ADocument, AFileName);
}

void TsxCustomXMLLoader::SaveDocument(const TsxXMLDocument& ADocument, const QString& AFileName)
{
  TsxFiles::SaveTo(ADocument, AFileName);
}

void TsxCustomXMLLoader::SaveSettingsDocument(const TsxXMLDocument& ADocument, const QString& AFileName)
{
  TsxFiles::SaveSettingsTo(ADocument, AFileName);
}

void TsxCustomXMLLoader::InitFileData(bool ANew)
{
  FFileData.reset();
  if (ANew)
    FFileData = sxNewXMLDocument();
}
