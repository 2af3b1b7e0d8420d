/*
 * Answers every update check with no update and an empty version; DoUpdate succeeds without doing
 * anything.
 */
#include "online/sxOnlineChecker.h"

bool TsxOnlineCheckerThread::IsUpdateNeeded(QByteArray& ALatestVersion)
{
  ALatestVersion.clear();
  return false;
}

QByteArray TsxOnlineCheckerThread::GetLatestVersion()
{
  return QByteArray();
}

bool TsxOnlineCheckerThread::DoUpdate(const QByteArray&)
{
  return true;
}
