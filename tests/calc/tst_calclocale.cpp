#include "evaluation.h"
#include "support/testenvironment.h"

#include "calc/calculator.h"
#include "calc/decimalstring.h"

#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>

using calctest::evaluation;

// The calculator under a German numeric locale, where C's own conversions
// read and write a decimal comma: results must not change.
class TestCalcLocale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void evaluate_data();
    void evaluate();
    void resultTextAndDigitTexts();

private:
    QTemporaryDir m_locales;
};

void TestCalcLocale::initTestCase()
{
    // Use the system's de_DE.UTF-8 when it is installed; otherwise compile its
    // numeric part into a private folder, so the machine's locales stay as they are.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        QVERIFY(m_locales.isValid());
        const QString source = m_locales.filePath(QStringLiteral("numeric.src"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("LC_NUMERIC\ncopy \"de_DE\"\nEND LC_NUMERIC\n");
        file.close();
        QProcess localedef;
        localedef.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -c: the other categories are missing on purpose.
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-c"), QStringLiteral("-i"), source, QStringLiteral("-f"),
                         QStringLiteral("UTF-8"),
                         m_locales.filePath(QStringLiteral("de_DE.UTF-8"))});
        QVERIFY2(localedef.waitForFinished(120000), "localedef did not finish");
        qputenv("LOCPATH", QFile::encodeName(m_locales.path()));
        QVERIFY2(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"),
                 "no de_DE.UTF-8 locale: the locales package is needed");
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    // The fixture works: C now writes a decimal comma.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    QCOMPARE(QByteArray(buffer), QByteArray("1,5"));
}

void TestCalcLocale::cleanupTestCase()
{
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

void TestCalcLocale::evaluate_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("fraction read") << QByteArray("1.5+1") << QByteArray("2.5");
    QTest::newRow("fraction written") << QByteArray("1/4") << QByteArray("0.25");
    QTest::newRow("rounded sum") << QByteArray("0.1+0.2") << QByteArray("0.3");
    QTest::newRow("trailing point") << QByteArray("12.") << QByteArray("12");
    QTest::newRow("large exponent")
        << QByteArray("1.23456789*10^20") << QByteArray("1.23456789e+20");
    QTest::newRow("small exponent") << QByteArray("1/81000") << QByteArray("1.234567e-05");
    QTest::newRow("degrees") << QByteArray("(sin30`)") << QByteArray("0.5");
    QTest::newRow("fractional remainder") << QByteArray("7.5%2") << QByteArray("nan");
    QTest::newRow("second point") << QByteArray("1.2.3") << QByteArray("ILLEGAL_CHARACTER_ERROR.");
    QTest::newRow("comma is no point")
        << QByteArray("1,5") << QByteArray("ILLEGAL_CHARACTER_ERROR,");
}

void TestCalcLocale::evaluate()
{
    QFETCH(QByteArray, expression);
    QFETCH(QByteArray, expected);
    QCOMPARE(evaluation(expression), expected);
}

void TestCalcLocale::resultTextAndDigitTexts()
{
    QCOMPARE(Calculator::formatResult(2.0 / 3, 6), QByteArray("0.666666"));
    QCOMPARE(trimResultText("0.250000"), QByteArray("0.25"));
    QCOMPARE(DecimalString::add(QStringLiteral("999999999"), QStringLiteral("1")),
             QStringLiteral("1000000000"));
    QCOMPARE(DecimalString::toHex(QStringLiteral("1234567"), QStringLiteral("16")),
             QStringLiteral("12D687"));
}

BRIMLET_TEST_GUILESS_MAIN(TestCalcLocale)

#include "tst_calclocale.moc"
