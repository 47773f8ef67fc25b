#include "evaluation.h"
#include "support/testenvironment.h"

#include "calc/calculator.h"
#include "calc/decimalstring.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cmath>
#include <functional>
#include <limits>

using calctest::evaluation;

namespace {

// The reference: Python's int, given one tab-separated request a line
// ("calc" and a Python expression, or a decimal-string function and its two
// arguments), answering one line each. The rules for texts outside the digit
// set and for zero follow the functions' documented conventions.
const char kReference[] = R"(
import io, math, sys
if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)
DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
BASE36 = DIGITS + DIGITS[10:].lower()
def is_decimal(t): return all(c in "0123456789" for c in t)
def value(t): return int(t) if t else 0
def zero_empty(v): return str(v) if v else ""
def base(t):
    if not t or not is_decimal(t): return 0
    b = int(t)
    return b if 2 <= b <= 36 else 0
def in_base(v, b):
    out = []
    while v:
        v, d = divmod(v, b)
        out.append(DIGITS[d])
    return "".join(reversed(out)) or "0"
def add(a, b):
    return zero_empty(value(a) + value(b)) if is_decimal(a) and is_decimal(b) else ""
def multiply(a, m):
    if not (is_decimal(a) and is_decimal(m)) or value(m) > 2**31 - 1: return ""
    return zero_empty(value(a) * value(m))
def to_hex(a, h):
    b = base(h)
    return in_base(value(a), b) if b and is_decimal(a) else ""
def to_hex10(a, h):
    if not a: return "0"
    b = base(h)
    if not b or not all(c in BASE36 for c in a): return ""
    if b == 10: return a
    v = 0
    for c in a: v = v * b + int(c, 36)
    return zero_empty(v)
def M(a, b):
    r = abs(a) % b
    return -r if a < 0 else r
def D(a, b):
    q, r = divmod(a, b)
    assert r == 0
    return q
def P(a, b): return a ** b
F = math.factorial
FUNCTIONS = {"add": add, "multiply": multiply, "toHex": to_hex, "toHex10": to_hex10}
out = []
for line in io.TextIOWrapper(sys.stdin.buffer, encoding="utf-8"):
    op, *args = line.rstrip("\n").split("\t")
    out.append(str(eval(args[0])) if op == "calc" else FUNCTIONS[op](*args))
sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
)";

// One request to the reference and what our code answered to it.
struct Case
{
    QString request;
    QString actual;
};

// A random integer expression: its text for the calculator, the same tree
// fully bracketed for Python, its binding level and its value (kept small
// enough for doubles to stay exact and to print without an exponent).
struct Expression
{
    QByteArray calc;
    QByteArray python;
    int level = 5; // 1 sum, 2 product, 3 power and bitwise, 4 factorial, 5 atom
    qint64 value = 0;
};

constexpr qint64 kLimit = 1000000000000LL; // 1e12

class ExpressionMaker
{
public:
    explicit ExpressionMaker(QRandomGenerator& random) : m_random(random) {}

    Expression make(int depth)
    {
        if (depth == 0 || m_random.bounded(4) == 0)
            return leaf();
        static const char* const operators[] = {"+", "-", "*", "/", "%", "^", "&", "|", "!"};
        const QByteArray op = operators[m_random.bounded(9)];
        Expression left = make(depth - 1);
        if (op == "!")
            return left.value >= 0 && left.value <= 13 ? factorial(left) : left;
        Expression right = make(depth - 1);
        return binary(op, left, right);
    }

private:
    Expression leaf()
    {
        Expression leaf;
        leaf.value = m_random.bounded(1000);
        leaf.python = QByteArray::number(leaf.value);
        leaf.calc = (m_random.bounded(10) == 0 ? "0" : "") + leaf.python;
        if (m_random.bounded(6) == 0) {
            leaf.value = -leaf.value;
            leaf.python = "(-" + leaf.python + ")";
            leaf.calc = bracketed("-" + leaf.calc);
        }
        return leaf;
    }

    QByteArray bracketed(const QByteArray& text)
    {
        static const char* const pairs[] = {"()", "()", "[]", "{}"};
        const char* pair = pairs[m_random.bounded(4)];
        return pair[0] + text + pair[1];
    }

    // The operand's text for a place that binds at least as strongly as `level`.
    QByteArray operand(const Expression& e, int level)
    {
        return e.level >= level ? e.calc : bracketed(e.calc);
    }

    Expression factorial(const Expression& e)
    {
        Expression result;
        result.level = 4;
        result.calc = operand(e, 4) + "!";
        result.python = "F(" + e.python + ")";
        result.value = 1;
        for (qint64 k = 2; k <= e.value; ++k)
            result.value *= k;
        return result;
    }

    // Whether `op` keeps the value exact and small; else the caller adds.
    static bool fits(const QByteArray& op, qint64 a, qint64 b)
    {
        if (op == "*")
            return b == 0 || std::abs(a) <= kLimit / std::abs(b);
        if (op == "/")
            return b != 0 && a % b == 0;
        if (op == "%")
            return b >= 1;
        if (op == "^")
            return b >= 0 && b <= 4 && std::pow(double(std::abs(a)), double(b)) <= double(kLimit);
        return true;
    }

    static qint64 apply(const QByteArray& op, qint64 a, qint64 b)
    {
        switch (op.at(0)) {
        case '+':
            return a + b;
        case '-':
            return a - b;
        case '*':
            return a * b;
        case '/':
            return a / b;
        case '%':
            return a % b;
        case '&':
            return a & b;
        case '|':
            return a | b;
        default:
            return qint64(std::llround(std::pow(double(a), double(b))));
        }
    }

    Expression binary(QByteArray op, const Expression& a, const Expression& b)
    {
        if (!fits(op, a.value, b.value))
            op = "+";
        const int level = op == "+" || op == "-" ? 1 : op == "^" || op == "&" || op == "|" ? 3 : 2;
        Expression result;
        result.level = level;
        result.value = apply(op, a.value, b.value);
        // Left to right: an operand of the same level on the right needs brackets.
        const QByteArray left = operand(a, level);
        const QByteArray right = operand(b, level + 1);
        // "2(3)" and ")(" multiply without a sign.
        const bool implicit = op == "*" && right.startsWith('(') &&
                              (left.endsWith(')') || std::isdigit(uchar(left.back()))) &&
                              m_random.bounded(2) == 0;
        result.calc = left + (implicit ? QByteArray() : op) + right;
        static const QHash<QByteArray, QByteArray> calls = {{"/", "D"}, {"%", "M"}, {"^", "P"}};
        result.python = calls.contains(op) ? calls.value(op) + "(" + a.python + "," + b.python + ")"
                                           : "(" + a.python + op + b.python + ")";
        return result;
    }

    QRandomGenerator& m_random;
};

} // namespace

class TestCalcRandom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void calculatorAgainstPython();
    void decimalStringsAgainstPython();
    void junkExpressionsOnlyThrowErrorNames();

private:
    QStringList reference(const QList<Case>& cases);
    void compare(const QList<Case>& cases);
    QString digitText(int maxLength, const char* digits);
    QString withJunk(QString text);

    QRandomGenerator m_random;
    quint32 m_seed = 0;
    QString m_python;
};

void TestCalcRandom::initTestCase()
{
    // A new seed each run; BRIMLET_RANDOM_SEED repeats a failed one.
    m_seed = qEnvironmentVariableIsSet("BRIMLET_RANDOM_SEED")
                 ? quint32(qEnvironmentVariableIntValue("BRIMLET_RANDOM_SEED"))
                 : QRandomGenerator::global()->generate();
    qInfo("BRIMLET_RANDOM_SEED=%u", m_seed);
    m_random.seed(m_seed);
    m_python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QVERIFY2(!m_python.isEmpty(), "python3 is needed as the reference");
}

QStringList TestCalcRandom::reference(const QList<Case>& cases)
{
    QByteArray input;
    for (const Case& c : cases)
        input += c.request.toUtf8() + '\n';
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    python.start(m_python, {QStringLiteral("-c"), QString::fromLatin1(kReference)});
    if (!python.waitForStarted(30000))
        return {};
    python.write(input);
    python.closeWriteChannel();
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        return {};
    QStringList answers = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n');
    answers.removeLast(); // after the last newline
    return answers;
}

void TestCalcRandom::compare(const QList<Case>& cases)
{
    const QStringList expected = reference(cases);
    QCOMPARE(expected.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        if (cases.at(i).actual != expected.at(i)) {
            QFAIL(qPrintable(QStringLiteral("seed %1, request \"%2\": got \"%3\", expected \"%4\"")
                                 .arg(m_seed)
                                 .arg(cases.at(i).request.left(300), cases.at(i).actual.left(300),
                                      expected.at(i).left(300))));
        }
    }
}

void TestCalcRandom::calculatorAgainstPython()
{
    ExpressionMaker maker(m_random);
    QList<Case> cases;
    for (int i = 0; i < 3000; ++i) {
        const Expression e = maker.make(1 + int(m_random.bounded(5)));
        // The calculator's text rides along (the reference ignores it) to show
        // up in a failure.
        cases.append({QStringLiteral("calc\t") + QString::fromLatin1(e.python + '\t' + e.calc),
                      QString::fromLatin1(trimResultText(evaluation(e.calc)))});
    }
    compare(cases);
}

QString TestCalcRandom::digitText(int maxLength, const char* digits)
{
    // Runs of nines carry across every group border.
    if (m_random.bounded(4) == 0)
        digits = "99999999990";
    const int count = int(qstrlen(digits));
    // Mostly short texts, a good share of long ones, some empty.
    const int bucket = int(m_random.bounded(10));
    const int length = bucket == 0  ? 0
                       : bucket < 6 ? int(m_random.bounded(1, 40))
                                    : int(m_random.bounded(1, maxLength));
    QString text;
    if (m_random.bounded(5) == 0)
        text = QString(int(m_random.bounded(1, 30)), u'0');
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(digits[m_random.bounded(count)]);
    return m_random.bounded(10) == 0 ? withJunk(text) : text;
}

QString TestCalcRandom::withJunk(QString text)
{
    static const QString junk = QStringLiteral("-+ .xe\u0663\u00e9");
    text.insert(int(m_random.bounded(text.size() + 1)),
                junk.at(int(m_random.bounded(junk.size()))));
    return text;
}

void TestCalcRandom::decimalStringsAgainstPython()
{
    const char* const decimal = "0123456789";
    const char* const base36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const auto baseText = [this] {
        if (m_random.bounded(10) == 0) {
            static const char* const odd[] = {"0", "1", "37", "100", "", "-16", "1x", "0016"};
            return QString::fromLatin1(odd[m_random.bounded(8)]);
        }
        return QString::number(m_random.bounded(2, 37));
    };
    const auto request = [](const char* name, const QString& a, const QString& b) {
        return QString::fromLatin1(name) + u'\t' + a + u'\t' + b;
    };

    QList<Case> cases;
    for (int i = 0; i < 400; ++i) {
        const QString a = digitText(1200, decimal);
        const QString b = digitText(1200, decimal);
        cases.append({request("add", a, b), DecimalString::add(a, b)});

        QString factor = QString::number(m_random.bounded(0x80000000u));
        if (m_random.bounded(10) == 0)
            factor =
                QString::number((quint64(1) << 31) + m_random.generate64() % (quint64(1) << 40));
        else if (m_random.bounded(10) == 0)
            factor = withJunk(factor);
        cases.append({request("multiply", a, factor), DecimalString::multiply(a, factor)});
        const int factorInt = int(m_random.generate());
        cases.append({request("multiply", b, QString::number(factorInt)),
                      DecimalString::multiply(b, factorInt)});

        const QString base = baseText();
        cases.append({request("toHex", a, base), DecimalString::toHex(a, base)});
        const QString digits = digitText(1200, base36);
        cases.append({request("toHex10", digits, base), DecimalString::toHex10(digits, base)});
    }
    compare(cases);
}

void TestCalcRandom::junkExpressionsOnlyThrowErrorNames()
{
    // Sanitizers watch; every failure must be one of the documented exceptions.
    static const char alphabet[] = "0123456789.+-*/%^&|#<>!`()[]{}$ sincolgtaexpbrdfu?,\x80\xff";
    const int size = int(sizeof alphabet) - 1;
    for (int i = 0; i < 20000; ++i) {
        QByteArray text;
        const int length = int(m_random.bounded(30));
        for (int k = 0; k < length; ++k)
            text += alphabet[m_random.bounded(size)];
        try {
            const QByteArray result = Calculator(text).evaluate(int(m_random.bounded(-2, 20)));
            QVERIFY2(!result.isEmpty(), text.constData());
        } catch (const std::runtime_error& error) {
            QVERIFY2(QByteArray(error.what()).contains("_ERROR"), text.constData());
        } catch (const std::out_of_range&) {
        }
    }
}

BRIMLET_TEST_GUILESS_MAIN(TestCalcRandom)

#include "tst_calcrandom.moc"
