#include "widget/display/toaster.h"

#include "core/data/globals.h"
#include "core/style/stylesheet.h"
#include "platform/windowlayer.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStyleOption>
#include <QTimer>

namespace {

constexpr int kFadeMs = 280;
constexpr int kRoom = 16;                   // 8 px around the text
constexpr int kRadius = 8;                  // the corners of the style sheet
const QColor kPill(0x10, 0x10, 0x10, 0xe0); // the style sheet's background
const QColor kDarkEdge(255, 255, 255, 0x50);

} // namespace

QPoint toastPosition(const QSize& parent, const QSize& own)
{
    const double k = 1 - 0.191;
    const int x = parent.width() / 2 - own.width() / 2;
    const int y = int(parent.height() * k - own.height() / 2);
    return {x, y};
}

Toaster::Toaster(const QString& text, QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("Toaster"));
    if (!parent) {
        setAttribute(Qt::WA_StyledBackground, true);
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_TranslucentBackground, true);
    }
    applyStyleSheet(this, QStringLiteral("background:#e0101010;border-radius:%1px;border:0px;"
                                         "color:#fff;font-weight: bold; font-size:10pt")
                              .arg(kRadius));
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setText(text);
    adjustSize();
    setFixedSize(width() + kRoom, height() + kRoom);
    if (parent)
        move(toastPosition(parent->size(), size()));
}

Toaster::~Toaster() = default;

void Toaster::make(const QString& text, QWidget* parent, int duration)
{
    (new Toaster(text, parent))->show(duration);
}

void Toaster::show(int timeout)
{
    auto* effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(kFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start();
    QWidget::show();

    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, timer, fade, effect] {
        timer->stop();
        fade->stop();
        // From where the fade-in got to: a short toast fades out without
        // first jumping to full opacity.
        fade->setStartValue(effect->opacity());
        fade->setEndValue(0.0);
        fade->start();
        connect(
            fade, &QPropertyAnimation::finished, this,
            [this] {
                close();
                deleteLater();
            },
            Qt::DirectConnection);
    });
    // A time shorter than both fades (scripts pass any) must still close the
    // toast: a negative interval would never fire.
    timer->start(qMax(0, qMax(timeout, 0) - 2 * kFadeMs));
}

void Toaster::paintEvent(QPaintEvent* e)
{
    QPainter painter(this);
    // Without a compositor nothing shows through a window, and the corners
    // left out of the pill would be black squares around it: the pill fills
    // its window.
    const bool square = isWindow() && !platform::hasCompositor();
    if (square) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), kPill);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else if (isWindow()) {
        // WORKAROUND: Qt paints no style-sheet background on a translucent
        // top-level (it counts as one without a system background), which
        // leaves white text straight on the desktop: draw the pill here.
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
    if (darkTheme) {
        painter.setPen(QPen(kDarkEdge, 1));
        painter.setBrush(Qt::NoBrush);
        if (square) {
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        } else {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5,
                                    kRadius - 0.5);
        }
    }
    painter.end();
    QLabel::paintEvent(e);
}
