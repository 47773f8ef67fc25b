#include "tools/snip/snippingtool.h"

#include "core/data/apptime.h"
#include "core/data/globals.h"
#include "core/data/translations.h"
#include "core/runtime/seams.h"
#include "core/style/stylesheet.h"
#include "core/style/svg.h"
#include "core/style/units.h"
#include "platform/screengrab.h"
#include "platform/windowlayer.h"
#include "script/objects/viewhelper.h"
#include "tools/snip/windowdetection.h"
#include "widget/containers/basewidget.h"
#include "widget/text/baselabel.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

bool snippingBusy = false;

QPoint SnippingTool::lastReleasePos;
qint64 SnippingTool::lastReleaseTime = 0;
Nudge SnippingTool::nudge;

namespace {

const QColor borderColor(0x43, 0xae, 0x3c);

AppInfo snippingToolInfo()
{
    if (const AppInfo* info = appInfoById(SnippingTool::appId))
        return *info;
    return AppInfo(SnippingTool::appId);
}

int ptToPx(int pt)
{
    return int(logicalDpi() * pt / 72);
}

} // namespace

SnippingTool::SnippingTool() : AppWindow(snippingToolInfo(), nullptr)
{
    Q_INIT_RESOURCE(snip);
    setObjectName(QStringLiteral("SnippingTool"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    platform::setStayOnTop(this, true);

    desktopLabel = new BaseLabel(this);
    overlay = new BaseWidget(this);
    keyTipLabel = new BaseLabel(this);
    sizeLabel = new BaseLabel(this);
    toolbar = new BaseWidget(this);
    magnifierPanel = new BaseWidget(this);
    zoomLabel = new BaseLabel(magnifierPanel);
    positionLabel = new BaseLabel(magnifierPanel);
    swatchLabel = new BaseLabel(magnifierPanel);
    colorLabel = new BaseLabel(magnifierPanel);
    copyTipLabel = new BaseLabel(magnifierPanel);
    for (QWidget* view : {static_cast<QWidget*>(desktopLabel), static_cast<QWidget*>(overlay)})
        view->setObjectName(view == overlay ? QStringLiteral("overlay")
                                            : QStringLiteral("desktopLabel"));
    magnifierPanel->setObjectName(QStringLiteral("magnifierPanel"));
    keyTipLabel->setObjectName(QStringLiteral("keyTipLabel"));
    sizeLabel->setObjectName(QStringLiteral("sizeLabel"));
    toolbar->setObjectName(QStringLiteral("toolbar"));

    applyStyleSheet(keyTipLabel,
                    QStringLiteral("QWidget#id{background:#d0000000;border-radius:16px;border:1px "
                                   "solid #80808080;color:#ffffff;padding:32px}"));
    applyStyleSheet(sizeLabel,
                    QStringLiteral("QWidget#id{background:#d0000000;border-radius:4px;border:1px "
                                   "solid #d0808080;color:#ffffff;padding:4px 4px}"));

    sizeLabel->hide();
    toolbar->hide();
    for (BaseLabel* label : {keyTipLabel, sizeLabel, copyTipLabel})
        label->setTextFormat(Qt::RichText);
    keyTipLabel->setText(::tr("tip_key_clip"));
    keyTipLabel->adjustSize();
    // They follow the cursor or stand in a corner: the cursor goes through.
    for (QWidget* view : {static_cast<QWidget*>(keyTipLabel), static_cast<QWidget*>(sizeLabel),
                          static_cast<QWidget*>(magnifierPanel)})
        view->setAttribute(Qt::WA_TransparentForMouseEvents);

    for (QWidget* view : {static_cast<QWidget*>(desktopLabel), static_cast<QWidget*>(overlay),
                          static_cast<QWidget*>(zoomLabel), static_cast<QWidget*>(swatchLabel)})
        view->installEventFilter(this);
    setAttribute(Qt::WA_MouseTracking);
    // Moves without a button reach a child's filter only when the child
    // tracks the mouse itself.
    overlay->setMouseTracking(true);
    desktopLabel->setMouseTracking(true);
    buildToolbar();

    auto* panelLayout = new QVBoxLayout(magnifierPanel);
    panelLayout->setContentsMargins(0, 0, 0, 16);
    panelLayout->setSpacing(8);
    panelLayout->setSizeConstraint(QLayout::SetMinimumSize);
    zoomLabel->setFixedHeight(ptToPx(120));
    zoomLabel->setMinimumWidth(ptToPx(160));
    panelLayout->addWidget(zoomLabel);
    positionLabel->setAlignment(Qt::AlignCenter);
    panelLayout->addWidget(positionLabel);
    auto* colorRow = new QHBoxLayout;
    colorRow->setSpacing(16);
    colorRow->addStretch();
    swatchLabel->setFixedSize(ptToPx(12), ptToPx(12));
    colorRow->addWidget(swatchLabel);
    colorLabel->setMinimumWidth(ptToPx(36));
    colorRow->addWidget(colorLabel);
    colorRow->addStretch();
    panelLayout->addLayout(colorRow);
    copyTipLabel->setText(::tr("tip_copy_clip"));
    copyTipLabel->setAlignment(Qt::AlignCenter);
    panelLayout->addWidget(copyTipLabel);
    magnifierPanel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    keyTipLabel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);

    loadSettings();
    QTimer::singleShot(0, this, [this] { adjustPanels(); });
    move(1, 1);
    setFixedSize(1, 1);
}

bool SnippingTool::isBusing()
{
    return snippingBusy;
}

void SnippingTool::toggleTheme()
{
    applyStyleSheet(toolbar,
                    QStringLiteral("QWidget#id{background:%1}")
                        .arg(darkTheme ? QStringLiteral("#202020") : QStringLiteral("#ffffff")));
    // A new theme sheet for the program gives the panel's labels the theme's
    // text colour again, over this sheet's: it is set anew with each theme.
    applyStyleSheet(magnifierPanel, QStringLiteral("QWidget#id{background:#d0000000;border:1px "
                                                   "solid #80808080} "
                                                   "QLabel{color:#ffffff;padding:0px}"));
}

void SnippingTool::adjustPanels()
{
    keyTipLabel->adjustSize();
    magnifierPanel->adjustSize();
    toolbar->adjustSize();
}

QPixmap SnippingTool::croppedSelection() const
{
    return m_desktop.crop(selection);
}

QVector<QRect> SnippingTool::screensInOverlay() const
{
    QVector<QRect> screens;
    for (const platform::ScreenPicture& screen : m_desktop.screens())
        screens << screen.geometry;
    return screens;
}

// ---- show and hide ---------------------------------------------------------

bool SnippingTool::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Show:
        if (!snippingBusy && !capture()) {
            QTimer::singleShot(30, this, [this] { hide(); });
            return false;
        }
        break;
    case QEvent::Hide:
        if (!snippingBusy)
            resetOnHide();
        break;
    case QEvent::KeyPress:
        if (!dialog)
            handleKey(static_cast<QKeyEvent*>(e));
        break;
    default:
        eventFilter(this, e);
        break;
    }
    return AppWindow::event(e);
}

bool SnippingTool::capture()
{
    windowRects = listWindowsWithin();
    finished = false;
    forceDetect = false;
    topLevelOnly = settings.detectWindow && !settings.detectChildWindow;

    desktopRect = QRect();
    desktopGrab = grabAllScreens(desktopRect);
    setCursor(Qt::CrossCursor);
    move(1, 1);
    setFixedSize(1, 1);
    move(desktopRect.topLeft());
    if (desktopGrab.isNull()) {
        qWarning("snipping tool: no screen could be read");
        return false;
    }
    toggleTheme(); // the theme may have changed while hidden
    adjustPanels();
    devicePixelRatio = m_desktop.ratio();
    setFixedSize(desktopRect.size());
    overlay->setFixedSize(desktopRect.size());
    desktopLabel->setFixedSize(desktopRect.size());
    overlay->move(0, 0);
    desktopLabel->move(0, 0);
    desktopLabel->setPixmap(desktopGrab);
    overlay->update();
    handleMouseMove();
    qInfo("snipping tool: desktop %dx%d frozen, %d windows listed", desktopRect.width(),
          desktopRect.height(), int(windowRects.size()));
    return true;
}

QPixmap SnippingTool::grabAllScreens(QRect& rect)
{
    m_desktop = DesktopPicture(platform::grabScreens());
    rect = m_desktop.rect();
    return m_desktop.pixmap();
}

const QList<WindowRect>& SnippingTool::detectedWindows()
{
    return windowRects;
}

void SnippingTool::clampSelection()
{
    setSelection(selection);
}

void SnippingTool::resetOnHide()
{
    desktopLabel->clear();
    desktopLabel->update();
    selected = false;
    finished = false;
    leftPressed = false;
    adjusting = false;
    moving = false;
    m_desktop = DesktopPicture();
    desktopGrab = QPixmap();
    selection = QRect();
    sizeLabel->hide();
    toolbar->hide();
    move(1, 1);
    setFixedSize(1, 1);
}

// ---- mouse -----------------------------------------------------------------

bool SnippingTool::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
        if (!dialog && handleKey(static_cast<QKeyEvent*>(e)))
            return true;
        break;
    case QEvent::Paint:
        if (watched == overlay)
            paintOverlay();
        else if (watched == zoomLabel)
            paintZoom();
        else if (watched == swatchLabel)
            paintSwatch();
        break;
    case QEvent::MouseMove:
    case QEvent::HoverMove:
        if (handleMouseMove())
            return true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        if (mouse->button() == Qt::RightButton) {
            hide();
            return true;
        }
        if (mouse->button() == Qt::LeftButton && !leftPressed)
            leftPress();
        break;
    }
    case QEvent::MouseButtonRelease:
        if (release(static_cast<QMouseEvent*>(e)))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, e);
}

void SnippingTool::leftPress()
{
    pressGlobal = QCursor::pos();
    leftPressed = true;
    pressTime = currentMSecsSinceEpoch();
    if (selected && !selection.isNull()) {
        adjusting = true;
        pressPos = pressGlobal - desktopRect.topLeft();
        selectionOrigin = selection.topLeft();
    } else {
        selected = false;
        anchor = pressGlobal - desktopRect.topLeft();
    }
    handleMouseMove();
    overlay->update();
}

bool SnippingTool::handleMouseMove()
{
    cursorGlobal = QCursor::pos();
    positionLabel->setText(QStringLiteral("(%1, %2)").arg(cursorGlobal.x()).arg(cursorGlobal.y()));
    cursorLocal = cursorGlobal - desktopRect.topLeft();

    const QVector<QRect> screens = screensInOverlay();
    const QRect screen = screenAround(screens, cursorLocal);
    magnifierPanel->move(magnifierPosition(magnifierPanel->size(), cursorLocal, screen));
    zoomLabel->update();
    const QRect tip(QPoint(screen.left() + 32, screen.bottom() - 32 - keyTipLabel->height() + 1),
                    keyTipLabel->size());
    keyTipLabel->move(tip.topLeft());
    keyTipLabel->setVisible(!tip.contains(cursorLocal) && !tip.intersects(selection));

    if (leftPressed && isMouseButtonPressed(Qt::LeftButton)) {
        if (!selected) {
            const QPoint moved = cursorLocal - anchor;
            if (qAbs(moved.x()) <= 4 && qAbs(moved.y()) <= 4)
                return false;
            selected = true;
        }
        const Qt::CursorShape shape = cursor().shape();
        QRect changed = selection;
        if (adjusting && shape == Qt::SizeAllCursor) {
            const QPoint moved = cursorLocal - pressPos;
            if (!moving && (currentMSecsSinceEpoch() - pressTime > 200 || qAbs(moved.x()) > 4 ||
                            qAbs(moved.y()) > 4))
                moving = true;
            if (moving)
                changed.moveTopLeft(selectionOrigin + moved);
        } else {
            changed = draggedSelection(selection, shape, cursorLocal, anchor, adjusting);
        }
        setSelection(changed);
        updateEdgeCursor();
        return true;
    }
    if (selected)
        updateEdgeCursor();
    else
        pickWindowUnderCursor();
    return false;
}

void SnippingTool::setSelection(const QRect& changed)
{
    const QRect before = selection;
    selection = ::clampSelection(changed, desktopRect.size(), screensInOverlay());
    overlay->update(selectionRepaintRegion(before, selection));
}

void SnippingTool::pickWindowUnderCursor()
{
    if (!forceDetect && !settings.detectWindow)
        return;
    const bool withChildren = !topLevelOnly && (settings.detectChildWindow || forceDetect);
    const std::optional<QRect> picked = pickWindow(windowRects, cursorGlobal, withChildren);
    if (!picked)
        return;
    const QRect local = picked->translated(-desktopRect.topLeft());
    if (local == selection)
        return;
    selection = local;
    overlay->update();
}

void SnippingTool::updateEdgeCursor()
{
    if (toolbar->isVisible() && toolbar->geometry().contains(cursorLocal)) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (!selected || leftPressed || selection.isNull())
        return;
    const EdgeGrip grip = edgeGrip(selection, cursorLocal);
    setCursor(grip.shape);
    if (grip.anchor)
        anchor = *grip.anchor;
}

bool SnippingTool::release(QMouseEvent* e)
{
    leftPressed = false;
    moving = false;
    if (e->button() != Qt::LeftButton)
        return false;
    const qint64 now = currentMSecsSinceEpoch();
    if (selection.contains(cursorLocal)) {
        const QPoint d = lastReleasePos - cursorLocal;
        if (d.x() * d.x() + d.y() * d.y() < 100 &&
            now - lastReleaseTime < QApplication::doubleClickInterval()) {
            copySelection();
            return true;
        }
        lastReleasePos = cursorLocal;
        lastReleaseTime = now;
    }
    if (!selection.isValid())
        return false;
    selected = true;
    finished = true;
    overlay->update();
    return true;
}

// ---- keys ------------------------------------------------------------------

bool SnippingTool::handleKey(QKeyEvent* e)
{
    if (!e || e->type() != QEvent::KeyPress)
        return false;
    const int key = e->key();
    int dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_A:
        dx = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_D:
        dx = 1;
        break;
    case Qt::Key_Up:
    case Qt::Key_W:
        dy = -1;
        break;
    case Qt::Key_Down:
    case Qt::Key_S:
        dy = 1;
        break;
    default:
        break;
    }
    if (dx || dy) {
        const int step = nudge.step(currentMSecsSinceEpoch());
        const bool areaKey =
            key == Qt::Key_A || key == Qt::Key_D || key == Qt::Key_W || key == Qt::Key_S;
        if (areaKey && selection.isValid())
            nudgeSelection(dx * step, dy * step);
        else
            QCursor::setPos(cursorGlobal + QPoint(dx * step, dy * step));
        return true;
    }
    switch (key) {
    case Qt::Key_C:
        copyText(colorLabel->text());
        return true;
    case Qt::Key_P:
        copyText(positionLabel->text());
        return true;
    case Qt::Key_L:
        if (selection.isNull())
            return false;
        copyText(QStringLiteral("%1 x %2").arg(selection.width()).arg(selection.height()));
        return true;
    case Qt::Key_Shift:
        settings.hex = !settings.hex;
        magnifierPanel->update();
        zoomLabel->update();
        SnippingSettings::saveHex(config, settings.hex);
        syncConfig();
        return true;
    case Qt::Key_Tab:
        forceDetect = true;
        topLevelOnly = !topLevelOnly;
        handleMouseMove();
        return true;
    case Qt::Key_Escape:
        hide();
        return true;
    default:
        return false;
    }
}

void SnippingTool::nudgeSelection(int dx, int dy)
{
    QRect changed = selection;
    changed.moveCenter(selection.center() + QPoint(dx, dy));
    setSelection(changed);
    updateEdgeCursor();
}

void SnippingTool::copyText(const QString& text)
{
    ViewHelper::copy(text);
    hide();
}

void SnippingTool::copySelection()
{
    const QPixmap picture = croppedSelection();
    if (picture.isNull())
        return;
    ViewHelper::copy(picture);
    hide();
}

// ---- painting --------------------------------------------------------------

void SnippingTool::paintOverlay()
{
    QPainter painter(overlay);
    const QRegion dimmed =
        QRegion(0, 0, desktopRect.width(), desktopRect.height()).subtracted(QRegion(selection));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 128));
    for (const QRect& r : dimmed)
        painter.drawRect(r);
    if (selection.isNull())
        return;
    painter.setPen(QPen(borderColor, 3, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(selection.adjusted(-2, -2, 1, 1));
    painter.end();

    const QVector<QRect> screens = screensInOverlay();
    sizeLabel->setText(QStringLiteral("%1 x %2 &nbsp;&nbsp;&nbsp;&nbsp; %3")
                           .arg(selection.width())
                           .arg(selection.height())
                           .arg(::tr("tip_copy_size")));
    sizeLabel->adjustSize();
    sizeLabel->move(sizeLabelPosition(sizeLabel->size(), selection,
                                      screenAround(screens, selection.topLeft())));
    sizeLabel->show();
    if (finished && !leftPressed) {
        toolbar->move(toolbarPosition(toolbar->size(), selection,
                                      screenAround(screens, selection.bottomRight())));
        toolbar->show();
    } else if (!toolbar->geometry().contains(cursorLocal)) {
        toolbar->hide();
    }
}

void SnippingTool::paintZoom()
{
    const QSize label = zoomLabel->size();
    QPixmap piece =
        magnifierPiece(desktopGrab, devicePixelRatio, desktopRect.size(), cursorLocal, label);
    QPainter painter(zoomLabel);
    if (!piece.isNull()) {
        const QSize target = scaledRect(QRect(QPoint(), label), devicePixelRatio).size();
        QPixmap enlarged = piece.scaled(target, Qt::KeepAspectRatio, Qt::FastTransformation);
        enlarged.setDevicePixelRatio(devicePixelRatio);
        painter.drawPixmap(0, 0, enlarged);
        const QImage pixels = piece.toImage();
        pickedColor = pixels.pixelColor(pixels.width() / 2, pixels.height() / 2);
    }
    const int w = label.width();
    const int h = label.height();
    QColor cross = borderColor;
    cross.setAlpha(128);
    painter.setPen(QPen(cross, 8, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(w / 2 + 4, 0, w / 2 + 4, h);
    painter.drawLine(0, h / 2 + 4, w, h / 2 + 4);
    painter.setPen(pickedColor);
    painter.setBrush(pickedColor);
    painter.drawRect(w / 2, h / 2, 8, 8);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(w / 2 - 2, h / 2 - 2, 11, 11);
    painter.drawRect(0, 0, w - 1, h - 1);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(w / 2 - 1, h / 2 - 1, 9, 9);
    painter.drawRect(1, 1, w - 3, h - 3);
    painter.end();

    const QString text =
        colorText(pickedColor, settings.hex, settings.upperHex, settings.hideSharp);
    if (colorLabel->text() != text)
        colorLabel->setText(text);
    swatchLabel->update();
}

void SnippingTool::paintSwatch()
{
    const int w = swatchLabel->width();
    const int h = swatchLabel->height();
    QPainter painter(swatchLabel);
    painter.fillRect(0, 0, w, h, pickedColor);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(0, 0, w, h);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(1, 1, w - 2, h - 2);
}

// ---- toolbar ---------------------------------------------------------------

void SnippingTool::buildToolbar()
{
    auto* layout = new QHBoxLayout(toolbar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    makeToolButton(layout, QStringLiteral(":res/svg/settings.svg"), "Settings",
                   [this] { showSettings(); });
    makeToolButton(layout, QStringLiteral(":res/svg/close.svg"), "Close", [this] { hide(); });
    makeToolButton(layout, QStringLiteral(":res/svg/save.svg"), "Save",
                   [this] { saveSelection(); });
    makeToolButton(layout, QStringLiteral(":res/svg/copy.svg"), "Copy",
                   [this] { copySelection(); });
    toggleTheme();
}

void SnippingTool::makeToolButton(QBoxLayout* layout, const QString& icon, const char* tipKey,
                                  const std::function<void()>& callback)
{
    auto* button = new BaseLabel(layout->parentWidget());
    button->setObjectName(QString::fromLatin1(tipKey));
    button->setAlignment(Qt::AlignCenter);
    button->setFixedSize(ptToPx(24), ptToPx(24));
    button->setPixmap(SVG(icon).pixmap(ptToPx(14), QStringLiteral("#707070")));
    button->setToolTip(::tr(tipKey));
    applyStyleSheet(button,
                    QStringLiteral("QWidget#id:hover{background:#30888888;border-radius:0px}"));
    button->setLeftClickHandler([callback] {
        callback();
        return true;
    });
    layout->addWidget(button);
}
