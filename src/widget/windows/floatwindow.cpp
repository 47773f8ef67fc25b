#include "widget/windows/floatwindow.h"

#include "core/data/globals.h"
#include "platform/windowlayer.h"
#include "widget/containers/basewidget.h"
#include "widget/text/baselabel.h"
#include "widget/windows/appdialog.h"
#include "widget/windows/windowshadow_p.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <functional>

namespace {

// A drag moves the window once the pointer left the press point by more than
// this.
constexpr int moveDragDistance = 10;

bool moveButtonHeld()
{
    return isMouseButtonPressed(Qt::LeftButton) || isMouseButtonPressed(Qt::RightButton);
}

// Runs `onRequest` each time `content` asks for its layout to be redone,
// before the layout does it.
class LayoutRequestWatcher final : public QObject
{
public:
    LayoutRequestWatcher(QWidget* content, std::function<void()> onRequest)
        : QObject(content), m_onRequest(std::move(onRequest))
    {
        content->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::LayoutRequest)
            m_onRequest();
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> m_onRequest;
};

// The root's colour at full opacity.
QColor floatRootColor(bool dark)
{
    return dark ? QColor(0x20, 0x20, 0x20) : QColor(Qt::white);
}

// Whether an open window of the tool `appId` is shown.
bool isToolWindowVisible(int appId)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        const auto* window = qobject_cast<const AppWindow*>(widget);
        if (window && window->appInfo.id == appId && window->isVisible())
            return true;
    }
    return false;
}

} // namespace

QString hexString(int value, int width)
{
    return QString::number(value, 16).toUpper().rightJustified(width, QLatin1Char('0'));
}

QString floatRootStyleSheet(int opacity, int radius, bool dark)
{
    return QStringLiteral("QWidget#rootWidget{background: #%1%2;border:0px;border-radius:%3px}")
        .arg(hexString(opacity * 255 / 100, 2), floatRootColor(dark).name().mid(1))
        .arg(radius);
}

bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

FloatWindow::FloatWindow(const AppInfo& info, QWidget* parent, int shadowMargin, int radius)
    // Without a compositor the shadow band would be drawn black: leave it out
    // and let the root widget cover the window.
    : AppWindow(info, parent), m_shadowMargin(platform::hasCompositor() ? shadowMargin : 0),
      m_radius(radius)
{
    const int m = m_shadowMargin;
    setWindowTitle(QStringLiteral("FloatWindow"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
    setWindowFlag(Qt::Tool, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setContentsMargins(0, 0, 0, 0);
    if (platform::hasCompositor())
        setTranslucentBackground();
    setSystemMenuHint(this, false);

    m_rootWidget = new BaseWidget(this);
    m_rootWidget->setObjectName(QStringLiteral("rootWidget"));
    m_rootWidget->setGeometry(m, m, 64 - 2 * m, 48 - 2 * m);
    setOpacity(100, false);

    m_tipLabel = new BaseLabel(this);
    m_tipLabel->hide();
    m_tipLabel->setStyleSheet(QStringLiteral("font-size:10pt;background: #88888888; "
                                             "color:#000000;border:0px;border-radius:%1px")
                                  .arg(radius));
    m_tipLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tipLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_tipLabel->setGeometry(m, m, 64 - 2 * m, 48 - 2 * m);
    QFont font = m_tipLabel->font();
    font.setPointSize(12);
    font.setWeight(57);
    m_tipLabel->setFont(font);
    m_tipLabel->setWordWrap(true);

    if (!platform::hasCompositor())
        m_border = new WindowBorder(this);
    new LayoutRequestWatcher(m_rootWidget, [this] { fitContent(); });
    setAttribute(Qt::WA_Hover);
}

FloatWindow::~FloatWindow() = default;

void FloatWindow::setOpacity(int percent, bool save)
{
    if (save) {
        config.put("opacity", percent);
        syncConfig();
    }
    m_opacity = percent;
    m_rootWidget->QWidget::setStyleSheet(
        floatRootStyleSheet(percent, m_radius, darkTheme || m_dark));
}

void FloatWindow::setDark(bool dark)
{
    m_dark = dark;
    setOpacity(m_opacity, false);
}

void FloatWindow::showTip(const QString& text)
{
    m_tipLabel->setFixedSize(width() - 2 * m_shadowMargin, height() - 2 * m_shadowMargin);
    m_tipLabel->show();
    m_tipLabel->raise();
    m_tipLabel->setText(text);
    tipChange();
}

void FloatWindow::hideTip()
{
    m_tipLabel->hide();
}

void FloatWindow::tipChange() {}

void FloatWindow::toggleTheme()
{
    setOpacity(m_opacity, false);
}

void FloatWindow::onScreenChanged()
{
    AppWindow::onScreenChanged();
    resizeContent(size());
}

void FloatWindow::resizeContent(const QSize& s)
{
    const int m = m_shadowMargin;
    m_rootWidget->setFixedSize(s.width() - 2 * m, s.height() - 2 * m);
    m_tipLabel->setFixedSize(width() - 2 * m, height() - 2 * m);
}

void FloatWindow::fitContent()
{
    // The rule Qt keeps for a window's own layout, as AppWindow has it: the
    // content's minimum is the window's, and a smaller window grows to it.
    // The root is no layout item of the window, so it is kept by hand.
    const QLayout* content = m_rootWidget->layout();
    if (!content || !m_fitsContent)
        return;
    const int m = m_shadowMargin;
    const QSize needed =
        (content->totalMinimumSize() + QSize(2 * m, 2 * m)).boundedTo(maximumSize());
    if (minimumSize().expandedTo(needed) != minimumSize())
        setMinimumSize(minimumSize().expandedTo(needed));
    if (width() < needed.width() || height() < needed.height())
        resize(size().expandedTo(needed));
}

void FloatWindow::cancelMove()
{
    m_moving = false;
    m_pressedForMove = false;
    if (cursor().shape() == Qt::OpenHandCursor) {
        setCursor(Qt::ArrowCursor);
        m_edgeCursorShown = false;
    }
}

bool FloatWindow::isMoving() const
{
    return m_pressedForMove && moveButtonHeld();
}

bool FloatWindow::isResizing() const
{
    return m_edgeCursorShown && cursor().shape() != Qt::ArrowCursor;
}

void FloatWindow::updateEdgeCursor(const QPoint& p)
{
    m_edgeRegion = showFrameCursor(this, p);
    m_edgeCursorShown = cursor().shape() != Qt::ArrowCursor;
}

void FloatWindow::handleMouseMove()
{
    const QPoint c = QCursor::pos();
    if (isMoving()) {
        if (m_edgeRegion != platform::FrameZone::None && isMouseButtonPressed(Qt::LeftButton)) {
            const QRect window(mapToGlobal(rect().topLeft()), mapToGlobal(rect().bottomRight()));
            setGeometry(resizedGeometry(window, m_edgeRegion, c - m_pressOffset, minimumSize()));
            return;
        }
        if (fixedPosition)
            return;
        if (!m_moving && !platform::isDragStarted(m_pressPos, c, moveDragDistance))
            return;
        m_moving = true;
        setCursor(Qt::OpenHandCursor);
        m_edgeCursorShown = false;
        move(c - m_pressOffset);
        return;
    }
    if (resizeable)
        updateEdgeCursor(c);
}

void FloatWindow::mousePressEvent(QMouseEvent* e)
{
    const QPoint global = e->globalPos();
    if (e->button() == Qt::RightButton ||
        (e->button() == Qt::LeftButton && m_edgeRegion == platform::FrameZone::None)) {
        m_pressedForMove = true;
        m_pressPos = global;
        m_pressOffset = global - frameGeometry().topLeft();
    } else if (e->button() == Qt::LeftButton) {
        m_pressedForMove = true;
        m_pressOffset = global - resizeAnchor(frameGeometry(), m_edgeRegion);
    }
    AppWindow::mousePressEvent(e);
}

void FloatWindow::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_edgeRegion != platform::FrameZone::None) {
        setCursor(Qt::ArrowCursor);
        m_edgeCursorShown = false;
    }
    AppWindow::mouseReleaseEvent(e);
}

void FloatWindow::raiseDialog()
{
    if (dialog->dialog) {
        dialog->dialog->raise();
        return;
    }
    // Over a shown clipboard history (a tool window above the others) the
    // dialog stays where it is.
    if (isToolWindowVisible(ClipboardAppId))
        return;
    dialog->raise();
}

bool FloatWindow::event(QEvent* e)
{
    const QEvent::Type type = e->type();
    if (dialog && isVisible()) {
        if (type == QEvent::WindowActivate || isInputEvent(type)) {
            raiseDialog();
            return false;
        }
    } else if (type == QEvent::HoverEnter || type == QEvent::HoverLeave ||
               type == QEvent::HoverMove) {
        handleMouseMove();
    }

    switch (type) {
    case QEvent::ActivationChange:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::ContextMenu:
        cancelMove();
        break;
    default:
        if (!isMoving())
            cancelMove();
        break;
    }
    if (type == QEvent::Resize)
        update();
    // Before the window is mapped, so that it never shows cut content.
    if (type == QEvent::Show)
        fitContent();
    return AppWindow::event(e);
}

bool FloatWindow::eventFilter(QObject* watched, QEvent* e)
{
    // Only input is kept from the watched views: paint, resize and deferred
    // deletes must go on while the dialog is up.
    if (dialog && isInputEvent(e->type())) {
        e->ignore();
        return true;
    }
    return AppWindow::eventFilter(watched, e);
}

void FloatWindow::paintEvent(QPaintEvent* e)
{
    Q_UNUSED(e)
    if (m_border) {
        // Nothing shows through an uncomposited window: behind the rounded,
        // perhaps translucent root goes the root's own colour, not the
        // window's white square corners.
        QPainter(this).fillRect(rect(), floatRootColor(darkTheme || m_dark));
        return;
    }
    if (m_shadowMargin <= 0)
        return;
    QPainter painter(this);
    paintShadowRings(painter, size(), m_shadowMargin, m_radius, 1);
}

void FloatWindow::resizeEvent(QResizeEvent* e)
{
    AppWindow::resizeEvent(e);
    resizeContent(e->size());
}

void FloatWindow::changeEvent(QEvent* e)
{
    AppWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange)
        return;
    if (windowState() == Qt::WindowMinimized) {
        qDebug() << "WindowMinimized()";
    } else if (windowState() == Qt::WindowFullScreen) {
        qDebug() << "WindowFullscreen()";
        showNormal();
        update();
    }
}
