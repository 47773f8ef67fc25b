#include "support/owntime.h"
#include "support/testenvironment.h"

#include "calc/decimalstring.h"

#include <QFile>

#include <limits>

namespace {

QString repeated(const char* text, int times)
{
    return QString::fromLatin1(text).repeated(times);
}

} // namespace

class TestDecimalString : public QObject
{
    Q_OBJECT

private slots:
    void add_data();
    void add();
    void multiply_data();
    void multiply();
    void multiplyByInt_data();
    void multiplyByInt();
    void toHex_data();
    void toHex();
    void toHex10_data();
    void toHex10();
    void thousandDigitReference_data();
    void thousandDigitReference();
};

void TestDecimalString::add_data()
{
    QTest::addColumn<QString>("var1");
    QTest::addColumn<QString>("var2");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("small") << "2" << "3" << "5";
    QTest::newRow("zero is empty") << "0" << "0" << "";
    QTest::newRow("empty texts") << "" << "" << "";
    QTest::newRow("empty is zero") << "" << "42" << "42";
    QTest::newRow("zeros only") << "000" << "0000" << "";
    QTest::newRow("leading zeros") << "007" << "0005" << "12";
    QTest::newRow("carry over seventeen nines") << repeated("9", 17) << "1"
                                                << "1" + repeated("0", 17);
    QTest::newRow("carry over a nine-digit group") << "999999999" << "1" << "1000000000";
    QTest::newRow("carry through many groups") << repeated("9", 40) << repeated("9", 40)
                                               << "1" + repeated("9", 39) + "8";
    QTest::newRow("long and short") << "1" + repeated("0", 30) << "7"
                                    << "1" + repeated("0", 29) + "7";
    QTest::newRow("sign") << "-5" << "3" << "";
    QTest::newRow("plus sign") << "+5" << "3" << "";
    QTest::newRow("blank") << "1 2" << "3" << "";
    QTest::newRow("letter") << "3" << "12a" << "";
    QTest::newRow("point") << "1.5" << "1" << "";
    QTest::newRow("other script's digit") << QString(QChar(0x0663)) << "1" << "";
    // clang-format on
}

void TestDecimalString::add()
{
    QFETCH(QString, var1);
    QFETCH(QString, var2);
    QFETCH(QString, expected);
    QCOMPARE(DecimalString::add(var1, var2), expected);
    QCOMPARE(DecimalString::add(var2, var1), expected);
}

void TestDecimalString::multiply_data()
{
    QTest::addColumn<QString>("var1");
    QTest::addColumn<QString>("var2String");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("two groups and a carry") << "123456789012345678901234567890" << "3"
                                            << "370370367037037036703703703670";
    QTest::newRow("by zero") << "123456789" << "0" << "";
    QTest::newRow("zero by") << "0000" << "5" << "";
    QTest::newRow("empty by") << "" << "5" << "";
    QTest::newRow("by empty") << "5" << "" << "";
    QTest::newRow("leading zeros") << "0001" << "0002" << "2";
    QTest::newRow("by 9224") << repeated("9", 30) << "9224"
                             << "9223" + repeated("9", 26) + "0776";
    QTest::newRow("by the largest 32-bit integer") << repeated("9", 20) << "2147483647"
                                                   << "2147483646" + repeated("9", 10)
                                                          + "7852516353";
    QTest::newRow("leading zeros on the multiplier") << "3" << "0000000000002147483647"
                                                     << "6442450941";
    QTest::newRow("beyond 32 bits") << "3" << "2147483648" << "";
    QTest::newRow("negative multiplier") << "3" << "-3" << "";
    QTest::newRow("fractional multiplier") << "3" << "3.0" << "";
    QTest::newRow("blank in multiplier") << "3" << " 3" << "";
    QTest::newRow("sign in number") << "-3" << "3" << "";
    // clang-format on
}

void TestDecimalString::multiply()
{
    QFETCH(QString, var1);
    QFETCH(QString, var2String);
    QFETCH(QString, expected);
    QCOMPARE(DecimalString::multiply(var1, var2String), expected);
}

void TestDecimalString::multiplyByInt_data()
{
    QTest::addColumn<QString>("var1");
    QTest::addColumn<int>("var2");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("small") << "123456789012345678901234567890" << 3
                           << "370370367037037036703703703670";
    QTest::newRow("zero") << "42" << 0 << "";
    QTest::newRow("largest") << "2" << std::numeric_limits<int>::max() << "4294967294";
    QTest::newRow("negative") << "2" << -1 << "";
    QTest::newRow("lowest") << "2" << std::numeric_limits<int>::min() << "";
    // clang-format on
}

void TestDecimalString::multiplyByInt()
{
    QFETCH(QString, var1);
    QFETCH(int, var2);
    QFETCH(QString, expected);
    QCOMPARE(DecimalString::multiply(var1, var2), expected);
}

void TestDecimalString::toHex_data()
{
    QTest::addColumn<QString>("valueStr");
    QTest::addColumn<QString>("hexStr");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("255 in 16") << "255" << "16" << "FF";
    QTest::newRow("zero") << "0" << "16" << "0";
    QTest::newRow("empty") << "" << "16" << "0";
    QTest::newRow("zeros") << "000" << "2" << "0";
    QTest::newRow("2^64") << "18446744073709551616" << "16" << "1" + repeated("0", 16);
    QTest::newRow("2^32 - 1") << "4294967295" << "16" << "FFFFFFFF";
    QTest::newRow("2^32") << "4294967296" << "16" << "100000000";
    QTest::newRow("binary") << "10" << "2" << "1010";
    QTest::newRow("highest digit") << "35" << "36" << "Z";
    QTest::newRow("base 36") << "36" << "36" << "10";
    QTest::newRow("base 10") << "00255" << "10" << "255";
    QTest::newRow("leading zeros") << "0255" << "016" << "FF";
    QTest::newRow("base 0") << "255" << "0" << "";
    QTest::newRow("base 1") << "255" << "1" << "";
    QTest::newRow("base 37") << "255" << "37" << "";
    QTest::newRow("huge base") << "255" << "99999999999999999999" << "";
    QTest::newRow("negative base") << "255" << "-16" << "";
    QTest::newRow("empty base") << "255" << "" << "";
    QTest::newRow("base no number") << "255" << "hex" << "";
    QTest::newRow("negative value") << "-1" << "16" << "";
    QTest::newRow("exponent") << "1e5" << "16" << "";
    QTest::newRow("blank") << " 255" << "16" << "";
    // clang-format on
}

void TestDecimalString::toHex()
{
    QFETCH(QString, valueStr);
    QFETCH(QString, hexStr);
    QFETCH(QString, expected);
    const testsupport::OwnTime timer;
    QCOMPARE(DecimalString::toHex(valueStr, hexStr), expected);
    QVERIFY2(timer.elapsed() < 1000, "a base must never make the conversion loop");
}

void TestDecimalString::toHex10_data()
{
    QTest::addColumn<QString>("valueStr");
    QTest::addColumn<QString>("hexStr");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("lower case") << "ff" << "16" << "255";
    QTest::newRow("upper case") << "FF" << "16" << "255";
    QTest::newRow("mixed case") << "zZ" << "36" << "1295";
    QTest::newRow("binary") << "1010" << "2" << "10";
    QTest::newRow("leading zeros") << "00ff" << "16" << "255";
    QTest::newRow("zero is empty") << "0" << "16" << "";
    QTest::newRow("empty is 0") << "" << "16" << "0";
    QTest::newRow("base 10 unchanged") << "123" << "10" << "123";
    QTest::newRow("base 10 keeps leading zeros") << "007" << "10" << "007";
    QTest::newRow("digit at the base counts") << "19" << "8" << "17";
    QTest::newRow("digit above the base counts") << "g" << "16" << "16";
    QTest::newRow("base 10 gives letters back unchanged") << "ff" << "10" << "ff";
    QTest::newRow("2^64") << "1" + repeated("0", 16) << "16" << "18446744073709551616";
    QTest::newRow("base 0") << "ff" << "0" << "";
    QTest::newRow("base 1") << "ff" << "1" << "";
    QTest::newRow("base 37") << "ff" << "37" << "";
    QTest::newRow("empty base") << "ff" << "" << "";
    QTest::newRow("sign") << "-ff" << "16" << "";
    QTest::newRow("blank") << "f f" << "16" << "";
    QTest::newRow("accented letter") << QStringLiteral("\u00e9") << "16" << "";
    // clang-format on
}

void TestDecimalString::toHex10()
{
    QFETCH(QString, valueStr);
    QFETCH(QString, hexStr);
    QFETCH(QString, expected);
    QCOMPARE(DecimalString::toHex10(valueStr, hexStr), expected);
}

void TestDecimalString::thousandDigitReference_data()
{
    // Computed with Python's int by make_decimal_reference.py.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("expected");

    QFile file(QStringLiteral(":/calc/decimal_reference.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    int line = 0;
    while (!file.atEnd()) {
        const QStringList fields = QString::fromLatin1(file.readLine()).trimmed().split(u'|');
        ++line;
        QCOMPARE(fields.size(), 4);
        QTest::addRow("%d %s base or factor %s", line, qPrintable(fields.at(0)),
                      qPrintable(fields.at(2).left(12)))
            << fields.at(0) << fields.at(1) << fields.at(2) << fields.at(3);
    }
    QVERIFY(line >= 20);
}

void TestDecimalString::thousandDigitReference()
{
    QFETCH(QString, operation);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, expected);
    QVERIFY(first.size() >= 1000);
    if (operation == QLatin1String("add"))
        QCOMPARE(DecimalString::add(first, second), expected);
    else if (operation == QLatin1String("multiply"))
        QCOMPARE(DecimalString::multiply(first, second), expected);
    else if (operation == QLatin1String("toHex"))
        QCOMPARE(DecimalString::toHex(first, second), expected);
    else if (operation == QLatin1String("toHex10"))
        QCOMPARE(DecimalString::toHex10(first, second), expected);
    else
        QFAIL(qPrintable("unknown operation " + operation));
}

BRIMLET_TEST_GUILESS_MAIN(TestDecimalString)

#include "tst_decimalstring.moc"
