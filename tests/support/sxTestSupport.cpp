#include "sxTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>

namespace sxTest {

QDateTime PinnedNow()
{
  return QDateTime(QDate(2024, 6, 20), QTime(12, 0, 0));
}

QString HomeFolder()
{
  return qEnvironmentVariable("HOME");
}

QByteArray ReadFile(const QString& APath)
{
  QFile file(APath);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return file.readAll();
}

void WriteFile(const QString& APath, const QByteArray& ABytes)
{
  QDir().mkpath(QFileInfo(APath).absolutePath());
  QFile file(APath);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(ABytes);
}

int TsxRecordingMessageBox::Show(const QString& AText, const QString& ACaption, unsigned AFlags)
{
  Boxes.push_back({AText, ACaption, AFlags});
  if (Answers.empty())
    return sxMessageBox::DefaultAnswer(AFlags);
  const int answer = Answers.front();
  Answers.erase(Answers.begin());
  return answer;
}

std::shared_ptr<TsxRecordingMessageBox> InstallRecordingMessageBox()
{
  auto presenter = std::make_shared<TsxRecordingMessageBox>();
  sxMessageBox::SetPresenter(presenter);
  return presenter;
}

} // namespace sxTest
