#include "core/style/stylesheet.h"

#include "core/style/units.h"

#include <QColor>
#include <QRegularExpression>
#include <QWidget>

namespace {

// A "ptx" length right after a colon; blanks and a minus sign may come between.
const QRegularExpression& ptxPattern()
{
    static const QRegularExpression re(QStringLiteral(":[ -]*[0-9]+\\.*[0-9]*ptx"));
    return re;
}

bool bindsToId(const QString& style)
{
    return style.contains(QLatin1String("#id{")) || style.contains(QLatin1String("#id:"));
}

} // namespace

QString convertStyleSheetUnits(const QString& style)
{
    // One pass: the text between the matches is copied once, so a long sheet
    // costs its length, not its length times its matches.
    const double dpi = logicalDpi();
    QString text;
    text.reserve(style.size());
    int copied = 0;
    QRegularExpressionMatchIterator matches = ptxPattern().globalMatch(style);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        int start = match.capturedStart();
        const int end = match.capturedEnd();
        while (!style.at(start).isDigit())
            ++start;
        // Digits, at most one '.', digits.
        double value = 0;
        int i = start;
        for (; i < end && style.at(i).isDigit(); ++i)
            value = value * 10 + style.at(i).digitValue();
        if (i < end && style.at(i) == QLatin1Char('.')) {
            double scale = 0.1;
            for (++i; i < end && style.at(i).isDigit(); ++i, scale /= 10)
                value += scale * style.at(i).digitValue();
        }
        text += QStringView(style).mid(copied, start - copied);
        text += QString::number(dpi * value / 72.0, 'f', 0) + QLatin1String("px");
        copied = end;
    }
    text += QStringView(style).mid(copied);
    return text;
}

QString expandStyleSheet(const QString& style, const QString& objectName)
{
    if (bindsToId(style)) {
        const QString hash = QLatin1Char('#') + objectName;
        QString text = convertStyleSheetUnits(style);
        text.replace(QLatin1String("#id{"), hash + QLatin1Char('{'));
        text.replace(QLatin1String("#id::"), hash + QLatin1String("::"));
        text.replace(QLatin1String("#id:"), hash + QLatin1Char(':'));
        return text;
    }
    if (style.startsWith(QLatin1Char('#'))) {
        const QString body = convertStyleSheetUnits(style).mid(1);
        return QLatin1String("QWidget#") + objectName + QLatin1Char('{') + body + QLatin1Char('}');
    }
    return convertStyleSheetUnits(style);
}

void applyStyleSheet(QWidget* view, const QString& style)
{
    if (!view)
        return;
    view->setStyleSheet(expandStyleSheet(style, view->objectName()));
}

QColor parseColorString(QString text)
{
    text.remove(QLatin1Char('#'));
    text.remove(QLatin1String("0x"));
    text.remove(QLatin1String("0X"));
    bool ok = false;
    const quint64 v = text.toULongLong(&ok, 16);
    const quint64 value = ok ? v : 0;
    int a = 255;
    int r = 0;
    int g = 0;
    int b = 0;
    if (value <= 0xFFFF) {
        if (value > 0xFFF)
            a = int((value >> 12) & 0xF) * 17;
        r = int((value >> 8) & 0xF) * 17;
        g = int((value >> 4) & 0xF) * 17;
        b = int(value & 0xF) * 17;
    } else {
        if (value > 0xFFFFFF)
            a = int((value >> 24) & 0xFF);
        r = int((value >> 16) & 0xFF);
        g = int((value >> 8) & 0xFF);
        b = int(value & 0xFF);
    }
    return QColor(r, g, b, a);
}
