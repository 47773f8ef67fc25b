#include "widget/display/downloadprogressbar.h"

#include "core/style/stylesheet.h"
#include "widget/display/bytesize_p.h"
#include "widget/display/progressbar.h"
#include "widget/layouts/hlayout.h"
#include "widget/layouts/vlayout.h"
#include "widget/text/baselabel.h"

#include <QTimer>

#include <algorithm>

namespace {

constexpr qulonglong largestPlainRange = 100000000;
constexpr qulonglong rangeDivisor = 100000;
constexpr qint64 refreshInterval = 1000;

// Counts come through int slots widened with sign; a negative one (a fresh
// or reset bar answers -1) is no progress yet, not 16 EB.
quint64 shownCount(quint64 n)
{
    return qint64(n) < 0 ? 0 : n;
}

// The int slots hand their values on with sign, as 64-bit unsigned counts.
qulonglong widened(int n)
{
    return qulonglong(qint64(n));
}

} // namespace

DownloadProgressBar::DownloadProgressBar(QWidget* parent) : BaseWidget(parent)
{
    auto* column = new VLayout(this);
    applyStyleSheet(this, QStringLiteral("font-size:9pt;"));

    sizeLabel = new BaseLabel(this);
    sizeLabel->setText(QStringLiteral("0B/0B"));
    speedLabel = new BaseLabel(this);
    speedLabel->setText(QStringLiteral("0B/s"));
    applyStyleSheet(sizeLabel, QStringLiteral("color:#888888"));
    applyStyleSheet(speedLabel, QStringLiteral("color:#888888"));

    auto* row = new HLayout;
    row->addWidget(sizeLabel);
    row->addStretch(1);
    row->addWidget(speedLabel);

    bar = new ProgressBar(this);
    column->addWidget(bar);
    column->addLayout(row);

    m_deferred = new QTimer(this);
    m_deferred->setSingleShot(true);
    m_deferred->setTimerType(Qt::PreciseTimer);
    connect(m_deferred, &QTimer::timeout, this, &DownloadProgressBar::showPending);

    timer.start();
}

void DownloadProgressBar::reset()
{
    bar->reset();
}

void DownloadProgressBar::setRange(int minimum, int maximum)
{
    bar->setRange(minimum, maximum);
}

void DownloadProgressBar::setMinimum(int minimum)
{
    bar->setMinimum(minimum);
}

void DownloadProgressBar::setMaximum(int maximum)
{
    setProgress(widened(bar->value()), widened(maximum));
}

void DownloadProgressBar::setValue(int value)
{
    setProgress(widened(value), widened(bar->maximum()));
}

void DownloadProgressBar::setOrientation(Qt::Orientation o)
{
    bar->setOrientation(o);
}

void DownloadProgressBar::setProgress(qulonglong finish, qulonglong all)
{
    // QProgressBar counts in int: large transfers are shown in steps of 100 kB.
    if (all <= largestPlainRange) {
        bar->setMaximum(int(all));
        bar->setValue(int(finish));
    } else {
        bar->setMaximum(int(all / rangeDivisor));
        bar->setValue(int(finish / rangeDivisor));
    }

    m_pendingFinish = finish;
    m_pendingAll = all;
    showPending();
}

void DownloadProgressBar::showPending()
{
    const qint64 now = timer.elapsed();
    if (now < timeHistory[0] + refreshInterval) {
        if (!m_deferred->isActive())
            m_deferred->start(int(timeHistory[0] + refreshInterval - now));
        return;
    }
    refreshTexts(m_pendingFinish, m_pendingAll);
}

void DownloadProgressBar::refreshTexts(quint64 finish, quint64 all)
{
    m_deferred->stop();
    finish = shownCount(finish);
    all = shownCount(all);

    const int dt = int(timer.elapsed() - timeHistory[2]);
    timeHistory[2] = timeHistory[1];
    timeHistory[1] = timeHistory[0];
    timeHistory[0] = timer.elapsed();

    sizeLabel->setText(QStringLiteral("%1/%2").arg(formatByteSize(finish), formatByteSize(all)));

    // A new transfer after reset() starts below the old count: no speed yet.
    const qint64 bytes = qint64(finish) - finishHistory[2];
    const qint64 speed = std::max<qint64>(0, bytes * 1000 / std::max(dt, 1));
    speedLabel->setText(QStringLiteral("%1/s").arg(formatByteSize(quint64(speed))));

    finishHistory[2] = finishHistory[1];
    finishHistory[1] = finishHistory[0];
    finishHistory[0] = qint64(finish);
}
