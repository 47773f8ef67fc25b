#pragma once

#include "widget/containers/basewidget.h"

#include <QElapsedTimer>

#include <array>

class BaseLabel;
class ProgressBar;
class QTimer;

// A progress bar fed with byte counts, with the bytes done over the bytes in
// all under its left end and the transfer speed under its right end. The
// texts change at most once a second; the speed is averaged over the last
// three text refreshes.
class DownloadProgressBar final : public BaseWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit DownloadProgressBar(QWidget* parent);

    ProgressBar* bar = nullptr;
    BaseLabel* sizeLabel = nullptr;
    BaseLabel* speedLabel = nullptr;
    QElapsedTimer timer;
    // Byte counts and times (ms of `timer`) of the last three text
    // refreshes, newest first.
    std::array<qint64, 3> finishHistory{{0, 0, 0}};
    std::array<qint64, 3> timeHistory{{-1000, -1000, -1000}};

public Q_SLOTS:
    ProgressBar* progressBar() const { return bar; }
    // Resets the bar only: the texts and the histories stay.
    void reset();
    void setRange(int minimum, int maximum);
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    void setValue(int value);
    void setOrientation(Qt::Orientation o);
    void setProgress(qulonglong finish, qulonglong all);

private:
    // Shows the pending update now, or when a second since the last refresh
    // is over.
    void showPending();
    void refreshTexts(quint64 finish, quint64 all);

    // An update that came within a second of the last refresh is shown when
    // that second is over, so the last one of a transfer is never lost.
    QTimer* m_deferred = nullptr;
    quint64 m_pendingFinish = 0;
    quint64 m_pendingAll = 0;
};
