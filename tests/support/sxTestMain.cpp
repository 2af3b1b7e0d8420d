// The one test main: an offscreen application, the Russian locale, a pinned clock and an
// empty home folder for every test.

#include "sxTestSupport.h"

#include "core/sxModules.h"
#include "platform/sxClock.h"
#include "platform/sxMessageBox.h"
#include "platform/sxPlatformFiles.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TsxTestHome : public testing::EmptyTestEventListener
{
public:
  void OnTestStart(const testing::TestInfo&) override
  {
    FHome = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tallyra-test-XXXXXX"));
    const QByteArray home = QFile::encodeName(FHome->path());
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("XDG_RUNTIME_DIR", home + "/.runtime");
    QDir().mkpath(QString::fromLocal8Bit(home + "/.runtime"));
    QFile::setPermissions(QString::fromLocal8Bit(home + "/.runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    sxClock::SetFixed(sxTest::PinnedNow());
    sxMessageBox::SetPresenter(std::make_shared<sxTest::TsxRecordingMessageBox>());
    // The modules of the libraries this test program links, in the program's order.
    sxModules::InitialiseAll();
  }

  void OnTestEnd(const testing::TestInfo&) override
  {
    sxModules::FinaliseAll();
    // A failure a test gave the copies ends with that test, however the test ended.
    sxPlatformFiles::SetFileFaultFunc(nullptr);
    sxMessageBox::SetPresenter(nullptr);
    sxClock::Reset();
    FHome.reset();
  }

private:
  std::unique_ptr<QTemporaryDir> FHome;
};

// The tests' servers listen on the loopback: a proxy named by the environment (as behind a
// company proxy) must not stand between them and the program's downloads.
void BypassProxyForLoopback()
{
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    QByteArray hosts = qgetenv(name);
    if (!hosts.isEmpty())
      hosts += ',';
    qputenv(name, hosts + "127.0.0.1,localhost,::1");
  }
}

} // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  BypassProxyForLoopback();
  testing::InitGoogleTest(&argc, argv);
  // Death tests re-run this program; "threadsafe" keeps them sound beside Qt's threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");

  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

  testing::UnitTest::GetInstance()->listeners().Append(new TsxTestHome);
  return RUN_ALL_TESTS();
}
