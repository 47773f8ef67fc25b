#include <QCoreApplication>
#include <QFile>
#include <QtTest>

// A program that links core and does nothing else: no identity set, no
// start-up. The resources must be there all the same.
class TestResources final : public QObject
{
    Q_OBJECT

private slots:
    void registeredByLinkingCore_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("language table") << ":res/lang/lang_en.json";
        QTest::newRow("style sheet") << ":res/qss/tiny.qss";
        QTest::newRow("generated: Qt's translation") << ":res/lang/qtbase_zh.qm";
    }

    void registeredByLinkingCore()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        QVERIFY(file.size() > 0);
    }
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    TestResources test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_resources.moc"
