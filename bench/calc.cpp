// The calculator and the digit-text functions: 100,000 mixed expressions (as
// the calculator reads them and as users type them), and add, multiply and
// toHex on 10,000-digit numbers. Targets: at most 5 us per
// simple expression, at most 10 ms per 10,000-digit operation.

#include "calc/calculator.h"
#include "calc/decimalstring.h"
#include "calc/expressiontext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <stdexcept>

namespace {

constexpr int kExpressions = 100000;
constexpr int kDigits = 10000;

// What users type, one of each kind; one in sixteen fails.
const char* const kMixed[] = {
    "1+2*3",
    "(1+2)*3",
    "2^10-#16",
    "(sin30`)+cos(60`)",
    "50%+1",
    "5!",
    "3#27",
    "round(2.5)+abs(0-3)",
    "1/81000",
    "{[1+2]*3}",
    "1234567890123.456",
    "ln(exp2)*log1000",
    "7%3+6&3|8",
    "2(3)(4)",
    "1.5*10^20",
    "sin#4",
};
const char* const kSimple[] = {"1+2*3", "12/4-1", "(1+2)*3", "2^10", "7%3"};
// As users type them into the search or a tool passes them to evalExpression.
const char* const kTyped[] = {
    "1 + 2 × 3", "（1+2）÷3",  "sin 30° + cos(60°)", "2pi",
    "e^2",       "exp(1) - e", "√16 + 5！",          "ceil(2.5) * 【1+1】",
};

// Nanoseconds per evaluation of `count` expressions cycling through `list`.
template <std::size_t N>
double nanosPerExpression(const char* const (&list)[N], int count, int* failures)
{
    QList<QByteArray> texts;
    for (const char* text : list)
        texts.append(QByteArray(text));
    QElapsedTimer timer;
    timer.start();
    std::size_t length = 0;
    for (int i = 0; i < count; ++i) {
        try {
            length +=
                std::size_t(trimResultText(Calculator(texts.at(i % int(N))).evaluate(-1)).size());
        } catch (const std::exception&) {
            ++*failures;
        }
    }
    const double nanos = double(timer.nsecsElapsed()) / count;
    if (length == 0)
        std::printf("(no results)\n");
    return nanos;
}

// Nanoseconds per evalExpression of typed texts (format, constants,
// evaluate, trim).
template <std::size_t N>
double nanosPerTypedExpression(const char* const (&list)[N], int count, int* failures)
{
    QList<QString> texts;
    for (const char* text : list)
        texts.append(QString::fromUtf8(text));
    QElapsedTimer timer;
    timer.start();
    std::size_t length = 0;
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        length += std::size_t(evalExpression(texts.at(i % int(N)), -1, &ok).size());
        *failures += ok ? 0 : 1;
    }
    const double nanos = double(timer.nsecsElapsed()) / count;
    if (length == 0)
        std::printf("(no results)\n");
    return nanos;
}

// Best of a few runs, in milliseconds.
double bestMillis(int runs, const std::function<QString()>& work, QString* result)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        *result = work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

QString randomDigits(QRandomGenerator& random, int count)
{
    QString text;
    text.reserve(count);
    text += QLatin1Char(char('1' + random.bounded(9)));
    while (text.size() < count)
        text += QLatin1Char(char('0' + random.bounded(10)));
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    bool allMet = true;
    const auto row = [&allMet](const char* name, double value, const char* unit, double target) {
        const bool met = value <= target;
        allMet = allMet && met;
        std::printf("%-44s %10.3f %-3s  target <= %-6g %s\n", name, value, unit, target,
                    met ? "ok" : "MISSED");
    };

    int failures = 0;
    nanosPerExpression(kSimple, 10000, &failures); // warm-up
    const double simple = nanosPerExpression(kSimple, kExpressions, &failures) / 1000;
    failures = 0;
    const double mixed = nanosPerExpression(kMixed, kExpressions, &failures) / 1000;
    std::printf("%d expressions each; %d of the mixed ones failed on purpose\n", kExpressions,
                failures);
    row("simple expression (evaluate + trim)", simple, "us", 5);
    row("mixed expression (evaluate + trim)", mixed, "us", 5);
    int typedFailures = 0;
    row("typed expression (evalExpression)",
        nanosPerTypedExpression(kTyped, kExpressions, &typedFailures) / 1000, "us", 5);
    if (typedFailures > 0)
        std::printf("%d typed expressions failed\n", typedFailures);

    QRandomGenerator random(19);
    const QString a = randomDigits(random, kDigits);
    const QString b = randomDigits(random, kDigits);
    QString result;
    row("add, 10,000 + 10,000 digits",
        bestMillis(
            20, [&] { return DecimalString::add(a, b); }, &result),
        "ms", 10);
    row("multiply, 10,000 digits by \"2147483647\"",
        bestMillis(
            20, [&] { return DecimalString::multiply(a, QStringLiteral("2147483647")); }, &result),
        "ms", 10);
    row("multiply, 10,000 digits by int 2147483647",
        bestMillis(
            20, [&] { return DecimalString::multiply(a, 2147483647); }, &result),
        "ms", 10);
    for (const char* base : {"16", "2", "36"}) {
        const QByteArray name = QByteArray("toHex, 10,000 digits to base ") + base;
        row(name.constData(),
            bestMillis(
                5, [&] { return DecimalString::toHex(a, QLatin1String(base)); }, &result),
            "ms", 10);
    }
    const QString hex = DecimalString::toHex(a, QStringLiteral("16"));
    row("toHex10, the same number back from base 16",
        bestMillis(
            5, [&] { return DecimalString::toHex10(hex, QStringLiteral("16")); }, &result),
        "ms", 10);
    if (result != a) {
        std::fprintf(stderr, "toHex10 did not give the number back\n");
        return 1;
    }
    std::printf("all targets met: %s\n", allMet ? "yes" : "NO");
    return 0;
}
