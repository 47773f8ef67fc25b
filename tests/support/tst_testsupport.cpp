#include "support/testenvironment.h"

#include <QDir>
#include <QScreen>
#include <QStandardPaths>

class TestEnvironmentSetup : public QObject
{
    Q_OBJECT
private slots:
    void homeIsTemporary()
    {
        const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
        // A fresh folder of its own, never the real home of the user running the tests.
        QVERIFY2(home.startsWith(QDir::tempPath() + QLatin1Char('/')), qPrintable(home));
        QVERIFY(
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).startsWith(home));
    }
    void dpiIsFixed() { QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0); }
};

BRIMLET_TEST_MAIN(TestEnvironmentSetup)
#include "tst_testsupport.moc"
