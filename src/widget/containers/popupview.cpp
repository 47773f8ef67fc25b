#include "widget/containers/popupview.h"

#include "core/data/fileutil.h"
#include "core/data/globals.h"
#include "core/style/stylesheet.h"
#include "widget/containers/appmenu.h"
#include "widget/containers/basewidget.h"
#include "widget/layouts/vlayout.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>

namespace {

constexpr int shadowRoom = 16;

QPoint belowLeftEdge(const QWidget* popup, const QWidget* anchor)
{
    const QPoint corner = anchor->mapToGlobal(anchor->rect().bottomLeft());
    const QMargins m = popup->contentsMargins();
    return {corner.x() - m.left(), corner.y() - m.top() / 2};
}

} // namespace

PopupView::PopupView(QWidget* parent, bool hasShadow, bool hasDropShadow)
    : _BasePopupView(parent), m_hasParent(parent != nullptr)
{
    rescaleFont = false;
    setObjectName(QStringLiteral("PopupView"));
    Qt::WindowFlags flags = Qt::Popup | Qt::FramelessWindowHint;
    if (!hasDropShadow)
        flags |= Qt::NoDropShadowWindowHint;
    setWindowFlags(flags);
    if (parent)
        move(belowLeftEdge(this, parent));
    if (!hasShadow)
        return;
    setAttribute(Qt::WA_TranslucentBackground);
    auto* panel = new BaseWidget(this);
    panel->setObjectName(QStringLiteral("popupMainView"));
    applyStyleSheet(
        panel, QStringLiteral("QWidget#id{background:%1;border: 1px solid #30c0c0c0;border-radius: "
                              "8px;}")
                   .arg(colorToText(QApplication::palette().color(QPalette::Window))));
    auto* shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(16);
    shadow->setColor(darkTheme ? QColor(51, 51, 51) : QColor(128, 128, 128));
    panel->setGraphicsEffect(shadow);
    m_mainView = panel;
    setContentsMargins(shadowRoom, shadowRoom, shadowRoom, shadowRoom);
    auto* layout = new VLayout(this);
    layout->QVBoxLayout::setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
}

PopupView::~PopupView()
{
    if (!m_hasParent)
        return;
    // A parent being destroyed has already let go of its children: it must
    // not be called back then.
    QWidget* parent = parentWidget();
    notePopupClosed(this, parent && parent->children().contains(this) ? parent : nullptr);
}

QWidget* PopupView::mainView()
{
    return ownedByProgram(m_mainView ? m_mainView : static_cast<QWidget*>(this));
}

QWidget* PopupView::rootWidget()
{
    return mainView();
}

void PopupView::show(QWidget* widget)
{
    QWidget::show();
    if (widget)
        move(belowLeftEdge(this, widget));
}

void PopupView::mousePressEvent(QMouseEvent* e)
{
    // The click that closes the popup must not reopen it through the view
    // under the pointer.
    setAttribute(Qt::WA_NoMouseReplay);
    _BasePopupView::mousePressEvent(e);
}
