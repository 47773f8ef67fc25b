#include "widget/windows/appdialog.h"

#include "core/data/desktop.h"
#include "core/data/translations.h"
#include "core/data/windowhelpers.h"
#include "core/runtime/screens.h"
#include "core/style/units.h"
#include "widget/containers/basewidget.h"
#include "widget/inputs/basebutton.h"
#include "widget/layouts/hlayout.h"
#include "widget/layouts/vlayout.h"
#include "widget/text/baselabel.h"
#include "widget/text/textbrowser.h"

#include <QAbstractTextDocumentLayout>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <cmath>

namespace {

// Points on the primary screen, as the dialog's own sizes are given.
int ptx(int points)
{
    return convertUnit(points, pt, px, nullptr);
}

void clearHover(QWidget* widget)
{
    if (!widget)
        return;
    widget->setAttribute(Qt::WA_UnderMouse, false);
    widget->update();
}

BaseButton* makeButton(QWidget* parent, const QString& text, bool bold, const QString& style)
{
    auto* button = new BaseButton(parent, text);
    QFont font = button->font();
    font.setWeight(bold ? 75 : 50);
    button->setFont(font);
    button->setStyleSheet(style);
    return button;
}

const QString plainButtonStyle = QStringLiteral("padding: 8px 16px;");
const QString confirmButtonStyle = QStringLiteral("padding: 8px 16px; color:#43ae3c;");

} // namespace

AppDialog::AppDialog(QWidget* parent, const QString& title, const QString& message, bool wide)
    : FloatWindow(AppInfo(), parent ? parent->window() : nullptr, 8, 8)
{
    QWidget* pw = parentWidget();
    setObjectName(QStringLiteral("AppDialog"));
    if (pw && !qobject_cast<AppDialog*>(pw) && (pw->isHidden() || pw->isMinimized()))
        showWindow(pw, true, false);

    this->title = title.isEmpty() ? ::tr("Tip") : title;
    setWindowTitle(this->title);
    this->message = message;
    setAttribute(Qt::WA_DeleteOnClose);
    if (pw) {
        setWindowFlags(pw->windowFlags() | Qt::Dialog);
    } else {
        setAttribute(Qt::WA_QuitOnClose, false);
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint |
                       Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    }
    setOpacity(100, false);
    setResizeable(false);
    setMinimumSize(ptx(wide || !pw ? 360 : 240), ptx(100));
    setWindowModality(Qt::WindowModal);
}

AppDialog::~AppDialog()
{
    // Destroyed before it finished (its window went, or someone deleted it):
    // the caller waiting in make() gets Cancel, and the window forgets it.
    if (eventLoop) {
        eventLoop->exit(Cancel);
        eventLoop = nullptr;
    }
    if (!finished)
        unregister(false);
}

AppDialog* AppDialog::create(QWidget* parent, const QString& title, const QString& message,
                             bool wide)
{
    return new AppDialog(parent, title, message, wide);
}

void AppDialog::parentWindowDestroyed()
{
    m_window = nullptr;
    m_overlayParent = nullptr;
    overlay = nullptr; // a child of the window, going with it
    if (eventLoop) {
        eventLoop->exit(Cancel);
        eventLoop = nullptr;
    }
}

void AppDialog::onScreenChanged()
{
    FloatWindow::onScreenChanged();
    QTimer::singleShot(30, this, [this] { setFixedHeight(getHeightHint()); });
}

AppDialog* AppDialog::setCloseOnConfirm(bool on)
{
    closeOnConfirm = on;
    return this;
}

AppDialog* AppDialog::setCloseOnCancel(bool on)
{
    closeOnCancel = on;
    return this;
}

AppDialog* AppDialog::setCloseOnExtra(bool on)
{
    closeOnExtra = on;
    return this;
}

void AppDialog::clickURL(const QString& url)
{
    openUrl(QUrl(url, QUrl::TolerantMode));
}

void AppDialog::clickURL(const QUrl& url)
{
    openUrl(url);
}

void AppDialog::registerWithParent()
{
    QWidget* pw = parentWidget();
    if (!pw)
        return;
    if (auto* window = qobject_cast<AppWindow*>(pw)) {
        m_window = window;
        window->dialog = this;
        window->showDialog();
    }
    QWidget* op = pw;
    int r = 0;
    if (auto* floating = qobject_cast<FloatWindow*>(pw)) {
        op = floating->rootWidget();
        r = floating->radius();
    }
    m_overlayParent = op;
    overlay = new QWidget(op);
    if (auto* window = qobject_cast<AppWindow*>(op))
        window->dialogOverlay = overlay;
    overlay->setStyleSheet(
        QStringLiteral("QWidget{background-color:rgba(0,0,0,0.2);border-radius:%1px}").arg(r));
    overlay->show();
    overlay->resize(op->size());
}

void AppDialog::unregister(bool tellWindow)
{
    if (m_window) {
        if (m_window->dialog == this)
            m_window->dialog = nullptr;
        if (m_window->dialogOverlay == overlay)
            m_window->dialogOverlay = nullptr;
        if (tellWindow)
            m_window->closeDialog();
    }
    if (overlay && m_overlayParent) {
        overlay->close();
        overlay->deleteLater();
    }
    overlay = nullptr;
}

void AppDialog::buildButtons()
{
    QWidget* root = rootWidget();
    BaseButton* extraButton = nullptr;
    BaseButton* confirmButton = nullptr;
    if (!extraText.isEmpty()) {
        extraButton = makeButton(root, extraText, extraBold, plainButtonStyle);
        connect(extraButton, &QPushButton::clicked, this, &AppDialog::extra);
    }
    if (!cancelText.isEmpty()) {
        cancelButton = makeButton(root, cancelText, cancelBold, plainButtonStyle);
        connect(cancelButton, &QPushButton::clicked, this, &AppDialog::cancel);
    }
    if (!confirmText.isEmpty()) {
        confirmButton = makeButton(root, confirmText, confirmBold, confirmButtonStyle);
    } else if (extraText.isEmpty() && cancelText.isEmpty()) {
        // Every dialog can be finished by the user.
        confirmButton = makeButton(root, ::tr("OK"), confirmBold, plainButtonStyle);
    }
    if (confirmButton)
        connect(confirmButton, &QPushButton::clicked, this, &AppDialog::confirm);

    if (extraButton && vertical) {
        auto* column = new VLayout;
        column->QLayout::setSpacing(ptx(2));
        if (confirmButton) {
            column->QBoxLayout::addWidget(confirmButton);
            column->QBoxLayout::addSpacing(ptx(3));
        }
        column->QBoxLayout::addWidget(extraButton);
        if (cancelButton) {
            column->QBoxLayout::addSpacing(ptx(6));
            column->QBoxLayout::addWidget(cancelButton);
        }
        buttonLayout = column;
    } else {
        auto* row = new HLayout;
        row->QLayout::setSpacing(ptx(8));
        if (extraButton) {
            row->QBoxLayout::addWidget(extraButton);
            row->QBoxLayout::addStretch(1);
        }
        if (cancelButton)
            row->QBoxLayout::addWidget(cancelButton);
        if (confirmButton)
            row->QBoxLayout::addWidget(confirmButton);
        buttonLayout = row;
    }
    layout->QBoxLayout::addStretch(1);
    layout->QBoxLayout::addLayout(buttonLayout);
}

void AppDialog::buildMessageView(QWidget* root)
{
    messageView = new TextBrowser(root);
    messageView->QWidget::setContentsMargins(0, 0, 0, 0);
    messageView->QWidget::setStyleSheet(QStringLiteral("border: 0px;"));
    messageView->setOpenLinks(false);
    messageView->setOpenExternalLinks(false);
    messageView->setReadOnly(true);
    messageView->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                         Qt::LinksAccessibleByKeyboard);
    messageView->setFrameStyle(0);
    messageView->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    messageView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(messageView, &QTextBrowser::anchorClicked, this,
            qOverload<const QUrl&>(&AppDialog::clickURL));
    messageView->setFixedWidth(width() - 2 * (layout->contentsMargins().left() + shadowMargin()));
    messageView->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    messageView->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    messageView->setText(message);
    messageView->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    connect(messageView->document()->documentLayout(), &QAbstractTextDocumentLayout::update, this,
            &AppDialog::adjustContentHeight);
    layout->QBoxLayout::addWidget(messageView);
}

void AppDialog::place()
{
    QScreen* screen = screenUnderCursor();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    QWidget* pw = parentWidget();
    const std::optional<QPoint> position =
        dialogPosition(pw ? std::optional<QRect>(pw->geometry()) : std::nullopt, area, size(),
                       convertUnit(128, pt, px, this));
    if (position)
        move(*position);
}

int AppDialog::make(bool block)
{
    QWidget* pw = parentWidget();
    if (pw) {
        clearHover(pw->focusWidget());
        clearHover(pw->childAt(pw->mapFromGlobal(QCursor::pos())));
    }

    QWidget* root = rootWidget();
    layout = new VLayout(root);
    layout->QLayout::setContentsMargins(ptx(16), ptx(16), ptx(16), ptx(16));
    layout->QLayout::setSpacing(ptx(8));

    titleLabel = new BaseLabel(root);
    if (!title.isEmpty()) {
        titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        titleLabel->setText(title);
        titleLabel->setMargins(4);
        QFont font = titleLabel->font();
        font.setPointSize(int(font.pointSize() * 1.25));
        font.setWeight(75);
        titleLabel->setFont(font);
        layout->QBoxLayout::addWidget(titleLabel);
    }

    if (!message.isEmpty())
        buildMessageView(root);

    if (customerView)
        layout->QBoxLayout::addWidget(customerView);
    buildButtons();
    registerWithParent();

    if (customerView)
        setMinimumWidth(
            qMax(minimumWidth(),
                 customerView->width() + 2 * (layout->contentsMargins().left() + shadowMargin())));
    if (!messageView)
        setFixedHeight(getHeightHint());

    QWidget* op = m_overlayParent;
    if (op && !qobject_cast<AppDialog*>(parent()) && (op->isMinimized() || !op->isVisible()))
        showWindow(op, true, false);

    show();
    place();
    fitWindowToScreen(this, 0, 0);

    if (!block)
        return 0;

    // The loop lives on this stack so that the dialog may be destroyed
    // while it runs (its window closed under it); then the answer is Cancel.
    QPointer<AppDialog> self(this);
    QEventLoop loop;
    eventLoop = &loop;
    loop.exec();
    if (!self)
        return Cancel;
    eventLoop = nullptr;
    if (!finished) {
        // The loop was ended from outside (the program quits): no answer was
        // chosen, so none is reported but Cancel.
        finish(Cancel);
        return Cancel;
    }
    return m_result;
}

int AppDialog::block()
{
    return make(true);
}

void AppDialog::unblock()
{
    make(false);
}

void AppDialog::adjustContentHeight()
{
    if (!messageView)
        return;
    QTextDocument* document = messageView->document();
    const qreal bottom =
        document->documentLayout()->blockBoundingRect(document->end().previous()).bottom();
    messageView->setFixedHeight(int(2 * document->documentMargin() + bottom + 1));
    setFixedHeight(getHeightHint());
    const int widened = widenedDialogWidth(width(), height());
    if (widened != width())
        setFixedWidth(widened);
    const QMargins margins = layout ? layout->contentsMargins() : QMargins();
    const int viewWidth = width() - margins.left() - margins.right() - 2 * shadowMargin();
    messageView->setFixedWidth(viewWidth);
    if (document->pageSize().width() > viewWidth)
        document->setPageSize(QSizeF(viewWidth, -1));
}

void AppDialog::putExtra(const QString& text)
{
    extraText = text;
}

AppDialog* AppDialog::addCustomerView(QWidget* view)
{
    customerView = view;
    return this;
}

AppDialog* AppDialog::addConfirm(const QString& text)
{
    confirmText = text.isEmpty() ? ::tr("OK") : text;
    return this;
}

AppDialog* AppDialog::addConfirm(const std::function<void()>& onConfirm)
{
    confirmText = ::tr("OK");
    confirmCallback = onConfirm;
    return this;
}

AppDialog* AppDialog::addConfirm(const QString& text, const std::function<void()>& onConfirm)
{
    confirmText = text;
    confirmCallback = onConfirm;
    return this;
}

AppDialog* AppDialog::addCancel(const QString& text)
{
    cancelText = text.isEmpty() ? ::tr("Cancel") : text;
    return this;
}

AppDialog* AppDialog::addCancel(const std::function<void()>& onCancel)
{
    cancelText = ::tr("Cancel");
    m_cancelCallback = onCancel;
    return this;
}

AppDialog* AppDialog::addCancel(const QString& text, const std::function<void()>& onCancel)
{
    cancelText = text;
    m_cancelCallback = onCancel;
    return this;
}

void AppDialog::toggleTheme()
{
    FloatWindow::toggleTheme();
    setOpacity(100, false);
}

void AppDialog::confirm()
{
    if (confirmCallback)
        confirmCallback();
    emit confirmed();
    if (closeOnConfirm)
        finish(Confirm);
}

void AppDialog::cancel()
{
    if (m_cancelCallback)
        m_cancelCallback();
    emit canceled();
    if (closeOnCancel)
        finish(Cancel);
}

void AppDialog::extra()
{
    emit onExtra();
    if (closeOnExtra)
        finish(Extra);
}

AppDialog* AppDialog::setCancelOnExit()
{
    exitCallback = [this] { cancel(); };
    return this;
}

AppDialog* AppDialog::setConfirmBold(bool on)
{
    confirmBold = on;
    return this;
}

AppDialog* AppDialog::setExtraBold(bool on)
{
    extraBold = on;
    return this;
}

AppDialog* AppDialog::setCancelBold(bool on)
{
    cancelBold = on;
    return this;
}

AppDialog* AppDialog::setVertical(bool on)
{
    vertical = on;
    return this;
}

AppDialog* AppDialog::setCancelable(bool on)
{
    cancelable = on;
    return this;
}

void AppDialog::finish(AppDialog::Result result)
{
    if (finished)
        return; // a second answer (a double click) changes nothing
    finished = true;
    m_result = result;
    unregister(true);
    if (eventLoop)
        eventLoop->exit(result);
    close();
}

int AppDialog::getHeightHint()
{
    const int spacing = layout ? layout->QLayout::spacing() : 0;
    const int margin = layout ? layout->contentsMargins().left() : 0;
    int height = 0;
    if (customerView)
        height += customerView->height() + spacing;
    if (messageView)
        height += spacing + messageView->height();
    height += 2 * (spacing + margin + shadowMargin());
    height += (titleLabel ? titleLabel->sizeHint().height() : 0) +
              (buttonLayout ? buttonLayout->sizeHint().height() : 0) + 1;
    return height;
}

bool AppDialog::event(QEvent* e)
{
    if (e->type() == QEvent::Close) {
        if ((eventLoop && eventLoop->isRunning()) || !finished) {
            e->ignore();
            emit exited();
            if (exitCallback)
                exitCallback();
            if (!finished)
                return true;
            // The exit callback finished the dialog; its own close() came
            // while this one was under way and did nothing, so this one closes.
            e->accept();
        }
        return FloatWindow::event(e);
    }
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
        (cancelable || cancelButton)) {
        cancel();
        e->accept();
        return true;
    }
    return FloatWindow::event(e);
}

std::optional<QPoint> dialogPosition(const std::optional<QRect>& parent, const QRect& area,
                                     const QSize& size, int lowHeight)
{
    const QRect anchor = parent && !parent->contains(area) ? *parent : area;
    if (anchor.isNull())
        return std::nullopt;
    const int x = anchor.center().x() - size.width() / 2;
    if (anchor.height() < lowHeight)
        return QPoint(x, anchor.bottom() + 16);
    return QPoint(x, anchor.center().y() - size.height() / 2);
}

int widenedDialogWidth(int width, int height)
{
    if (height <= 1.618 * width)
        return width;
    return int(std::sqrt(double(2 * qint64(width) * height)));
}
