#pragma once

#include <QLabel>
#include <QPoint>
#include <QSize>
#include <QString>

// A short notice that fades in, stays a while, fades out and deletes itself:
// near the bottom of its parent window, or a small always-on-top window of its
// own without a parent. A dark pill of white text, with a light edge in the
// dark theme where the pill would melt into a dark window.
class Toaster final : public QLabel
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit Toaster(const QString& text, QWidget* parent = nullptr);
    ~Toaster() override;

public Q_SLOTS:
    // A new toast for `text` over `parent`, shown for `duration`.
    static void make(const QString& text, QWidget* parent = nullptr, int duration = 1500);
    // Fades in over 280 ms, starts fading out `timeout` - 560 ms after the
    // call (at once for shorter times), then closes and deletes the toast.
    void show(int timeout = 1500);

protected:
    void paintEvent(QPaintEvent* e) override;
};

// Where a toast of `own` size sits over a parent of `parent` size: centred
// horizontally, its middle at 0.809 of the parent's height.
QPoint toastPosition(const QSize& parent, const QSize& own);
