#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QVariant>

class QEvent;

// What every view signal carries: the Qt event being handled, readable from
// scripts. It lives on the stack of the handler for one emission; receivers
// must not keep the pointer. Every accessor answers for any kind of event,
// with a neutral value where the event carries nothing of the kind.
class ViewEvent final : public QObject
{
    Q_OBJECT

public:
    explicit ViewEvent(QEvent* event) : event(event) {}

    QEvent* event; // not owned

public Q_SLOTS:
    int type();
    void ignore();
    void accept();
    ulong timestamp();
    int modifiers();
    int x();
    int y();
    int globalX();
    int globalY();
    QPoint pos();
    QPoint oldPos();
    QSize size();
    QSize oldSize();
    QPoint position();
    QPoint globalPos();
    QPoint globalPosition();
    int button();
    int buttons();
    int key();
    int nativeScanCode();
    int nativeVirtualKey();
    int nativeModifiers();
    QString text();
    QString html();
    QVariant image();
    QVariant color();
    bool hasText();
    bool hasColor();
    bool hasHtml();
    bool hasImage();
    bool hasUrls();
    QPoint angleDelta();
    QPoint pixelDelta();
    QList<QUrl> urls();
    QStringList formats();
};

// A program event handed to a view through AbsWidget::sendCustomerEvent.
// The sender owns it; receivers must not hold on to it.
class CustomerEvent final : public QObject
{
    Q_OBJECT

public:
    CustomerEvent(int type, QObject* parent);

    int type; // 1: a popup menu or popup view of the receiver has closed
};
