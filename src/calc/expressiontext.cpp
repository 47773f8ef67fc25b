#include "calc/expressiontext.h"

#include "calc/calculator.h"

#include <exception>

QString formatExpression(const QString& expression)
{
    static const struct
    {
        char16_t from;
        char to;
    } symbols[] = {
        {u'\u00D7', '*'}, {u'\u00F7', '/'}, {u'[', '('},      {u']', ')'},
        {u'\u221A', '#'}, {u'\u00B0', '`'}, {u'\uFF01', '!'}, {u'\uFF08', '('},
        {u'\uFF09', ')'}, {u'\u3010', '('}, {u'\u3011', ')'},
    };
    QString text = expression.toLower();
    text.remove(QLatin1Char(' '));
    for (const auto& symbol : symbols)
        text.replace(QChar(symbol.from), QLatin1Char(symbol.to));
    return text;
}

QString evalExpression(const QString& expression, int decimals, bool* ok)
{
    QString text = formatExpression(expression);
    text.replace(QLatin1String("pi"), QLatin1String("(3.14159265358979323846)"));
    // The e of these function names is no constant.
    text.replace(QLatin1String("ceil"), QLatin1String("c?il"));
    text.replace(QLatin1String("erf"), QLatin1String("?rf"));
    text.replace(QLatin1String("exp"), QLatin1String("?xp"));
    text.replace(QLatin1Char('e'), QLatin1String("(2.71828182845904523536)"));
    text.replace(QLatin1Char('?'), QLatin1Char('e'));

    QByteArray result;
    try {
        result = Calculator(text.toUtf8()).evaluate(decimals);
    } catch (const std::exception&) {
        if (ok)
            *ok = false;
        return QStringLiteral("Illegal Expression");
    }
    if (ok)
        *ok = true;
    return QString::fromLatin1(trimResultText(result));
}
