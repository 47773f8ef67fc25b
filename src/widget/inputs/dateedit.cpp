#include "widget/inputs/dateedit.h"

#include <QDateTime>

qlonglong utcTimeOf(const QDateTimeEdit* edit)
{
    return edit->dateTime().toMSecsSinceEpoch();
}

void setUtcTimeOf(QDateTimeEdit* edit, const QString& text)
{
    // A negative or non-numeric text gives 0: the epoch.
    const qint64 msecs = qint64(text.toULongLong(nullptr, 10));
    edit->setDateTime(QDateTime::fromMSecsSinceEpoch(msecs));
}

DateEdit::DateEdit(QWidget* parent) : _DateEdit(parent)
{
    setObjectName(QStringLiteral("DateEdit"));
    setWrapping(true);
}

TimeEdit::TimeEdit(QWidget* parent) : _TimeEdit(parent)
{
    setObjectName(QStringLiteral("TimeEdit"));
    setWrapping(true);
}

DateTimeEdit::DateTimeEdit(QWidget* parent) : _DateTimeEdit(parent)
{
    setObjectName(QStringLiteral("DateTimeEdit"));
    setWrapping(true);
}
