#include "support/testenvironment.h"

#include "calc/expressiontext.h"

// Typed expressions as the quick search and the scripts' evalExpression
// hand them over.
class TestExpressionText : public QObject
{
    Q_OBJECT

private slots:
    void formatExpression_data();
    void formatExpression();
    void evalExpression_data();
    void evalExpression();
};

void TestExpressionText::formatExpression_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    QTest::newRow("case, blanks") << "SIN 30 + Pi"
                                  << "sin30+pi";
    QTest::newRow("signs") << QString::fromUtf8("2×3÷4") << "2*3/4";
    QTest::newRow("brackets") << "[1+2]"
                              << "(1+2)";
    QTest::newRow("root, degrees") << QString::fromUtf8("√4+30°") << "#4+30`";
    QTest::newRow("full width") << QString::fromUtf8("（5！）") << "(5!)";
    QTest::newRow("lenticular") << QString::fromUtf8("【1】") << "(1)";
    QTest::newRow("tab stays") << "1\t2"
                               << "1\t2";
    QTest::newRow("empty") << ""
                           << "";
}

void TestExpressionText::formatExpression()
{
    QFETCH(QString, expression);
    QTEST(::formatExpression(expression), "expected");
}

void TestExpressionText::evalExpression_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    const QString illegal = QStringLiteral("Illegal Expression");
    QTest::newRow("times sign") << QString::fromUtf8("2×3") << -1 << "6";
    QTest::newRow("zeros trimmed") << "1/4" << -1 << "0.25";
    QTest::newRow("whole") << "10/5" << -1 << "2";
    QTest::newRow("decimals") << "1/3" << 2 << "0.33";
    QTest::newRow("exp is no e") << "exp(0)" << -1 << "1";
    QTest::newRow("ceil is no e") << "ceil(1.2)" << -1 << "2";
    QTest::newRow("e") << "e" << -1 << "2.718281";
    QTest::newRow("pi") << "PI" << -1 << "3.141592";
    QTest::newRow("brackets") << QString::fromUtf8("【1+2】×3") << -1 << "9";
    QTest::newRow("minus zero") << "0*(0-1)" << -1 << "0";
    QTest::newRow("exponent kept") << "1.5*10^20" << -1 << "1.5e+20";
    QTest::newRow("rejected") << "1+" << -1 << illegal;
    QTest::newRow("letters") << "abc" << -1 << illegal;
    QTest::newRow("empty") << "" << -1 << illegal;
    QTest::newRow("deep") << QString(100000, QLatin1Char('(')) + QLatin1Char('1') << -1 << illegal;
}

void TestExpressionText::evalExpression()
{
    QFETCH(QString, expression);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    const bool expectOk = expected != QLatin1String("Illegal Expression");
    bool ok = !expectOk;
    QCOMPARE(::evalExpression(expression, decimals, &ok), expected);
    QCOMPARE(ok, expectOk);
    QCOMPARE(::evalExpression(expression, decimals), expected);
}

BRIMLET_TEST_GUILESS_MAIN(TestExpressionText)
#include "tst_expressiontext.moc"
