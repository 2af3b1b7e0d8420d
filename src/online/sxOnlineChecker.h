#pragma once
// The internet probe made once as the quotes start: a worker that runs the update protocol
// but never finds anything to update, so it only says whether the update server answers
// (OnNoInternet or OnCheckForUpdateStarted) and ends.

#include "online/sxCustomUpdater.h"

class TsxOnlineCheckerThread : public TsxCustomUpdateThread
{
public:
  const char* className() const override { return "TsxOnlineCheckerThread"; }

protected:
  bool IsUpdateNeeded(QByteArray& ALatestVersion) override;
  QByteArray GetLatestVersion() override;
  bool DoUpdate(const QByteArray& ALatestVersion) override;
};
