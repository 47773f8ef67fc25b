#pragma once

#include "view/bridges.h"

#include <QString>

// Scripts read and write the value of the date and time edits as
// milliseconds since the epoch; the edit shows it in local time.
qlonglong utcTimeOf(const QDateTimeEdit* edit);
// `text` is a decimal count of milliseconds; anything else is the epoch.
void setUtcTimeOf(QDateTimeEdit* edit, const QString& text);

// The slots the three edits share; moc needs them in each class body.
#define BRIMLET_UTC_TIME_SLOTS                                                                     \
    qlonglong utcTime() const                                                                      \
    {                                                                                              \
        return utcTimeOf(this);                                                                    \
    }                                                                                              \
    void setUtcTime(const QString& string)                                                         \
    {                                                                                              \
        setUtcTimeOf(this, string);                                                                \
    }

// A date edit whose sections wrap around when stepped past their end.
class DateEdit final : public _DateEdit
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit DateEdit(QWidget* parent = nullptr);

public Q_SLOTS:
    BRIMLET_UTC_TIME_SLOTS
};

// A time edit whose sections wrap around.
class TimeEdit final : public _TimeEdit
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TimeEdit(QWidget* parent = nullptr);

public Q_SLOTS:
    BRIMLET_UTC_TIME_SLOTS
};

// A date and time edit whose sections wrap around.
class DateTimeEdit final : public _DateTimeEdit
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit DateTimeEdit(QWidget* parent = nullptr);

public Q_SLOTS:
    BRIMLET_UTC_TIME_SLOTS
};

#undef BRIMLET_UTC_TIME_SLOTS
