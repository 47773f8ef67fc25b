#include "support/testenvironment.h"

#include <QScreen>
#include <QStandardPaths>

class TestEnvironmentSetup : public QObject
{
    Q_OBJECT
private slots:
    void homeIsTemporary()
    {
        const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
        QVERIFY(home != QLatin1String("/root"));
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).startsWith(home));
    }
    void dpiIsFixed() { QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0); }
};

BRIMLET_TEST_MAIN(TestEnvironmentSetup)
#include "tst_testsupport.moc"
