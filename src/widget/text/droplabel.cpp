#include "widget/text/droplabel.h"

#include "core/data/globals.h"
#include "core/data/translations.h"
#include "core/style/stylesheet.h"

QString dropLabelStyleSheet(const QString& style, bool dark)
{
    const QString background = dark ? QStringLiteral("#303030") : QStringLiteral("#fff7d1");
    if (style.isEmpty()) {
        return QStringLiteral(
                   "QWidget#id{background: %1;color:#aaa;font-weight: bold; font-size:16pt;}")
            .arg(background);
    }
    QString sheet = style;
    return sheet.replace(QLatin1String("{"), QStringLiteral("{background: %1;").arg(background));
}

DropLabel::DropLabel(QWidget* parent, const QString& style) : BaseLabel(parent), m_style(style)
{
    setObjectName(QStringLiteral("DropLabel"));
    if (style.isEmpty()) {
        setText(::tr("Drop Files Here"));
        setAlignment(Qt::AlignCenter);
    }
}

void DropLabel::toggleTheme()
{
    applyStyleSheet(this, dropLabelStyleSheet(m_style, darkTheme));
}
