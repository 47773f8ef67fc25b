#pragma once

#include "widget/windows/floatwindow.h"

#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class BaseButton;
class BaseLabel;
class QBoxLayout;
class QEventLoop;
class TextBrowser;
class VLayout;

// The program's one confirmation dialog: a small frameless window with a
// bold title, a rich-text message, an optional view of the caller and up to
// three buttons. Window-modal over the window that opens it, which it dims;
// make(true) blocks its caller until a button is chosen.
class AppDialog final : public FloatWindow
{
    Q_OBJECT
public:
    enum Result
    {
        Confirm = 0,
        Cancel = 1,
        Extra = 2,
    };
    Q_ENUM(Result)

    Q_INVOKABLE explicit AppDialog(QWidget* parent = nullptr, const QString& title = QString(),
                                   const QString& message = QString(), bool wide = false);
    ~AppDialog() override;

    static AppDialog* create(QWidget* parent = nullptr, const QString& title = QString(),
                             const QString& message = QString(), bool wide = false);

    // For the program's own callers: a confirm button ("OK", or `text` as it
    // is) that runs `onConfirm` before it finishes the dialog.
    AppDialog* addConfirm(const std::function<void()>& onConfirm);
    AppDialog* addConfirm(const QString& text, const std::function<void()>& onConfirm);
    // The same for the cancel button ("Cancel", or `text` as it is): `onCancel`
    // runs before the dialog finishes, whichever way it is cancelled.
    AppDialog* addCancel(const std::function<void()>& onCancel);
    AppDialog* addCancel(const QString& text, const std::function<void()>& onCancel);

    // Called by the window the dialog sits on while that window is destroyed.
    void parentWindowDestroyed();

    QEventLoop* eventLoop = nullptr; // the running loop of make(true)
    QString title;
    QString message;
    QString confirmText;
    QString cancelText;
    QString extraText;
    std::function<void()> confirmCallback;
    std::function<void()> exitCallback;
    QWidget* overlay = nullptr;
    TextBrowser* messageView = nullptr;
    QWidget* customerView = nullptr;
    VLayout* layout = nullptr;
    bool confirmBold = true;
    bool extraBold = true;
    bool cancelBold = true;
    bool vertical = true;
    bool finished = false;
    bool closeOnConfirm = true;
    bool closeOnCancel = true;
    bool cancelable = false;
    bool closeOnExtra = true;
    BaseLabel* titleLabel = nullptr;
    QBoxLayout* buttonLayout = nullptr;
    BaseButton* cancelButton = nullptr;

signals:
    void confirmed();
    void canceled();
    void onExtra();
    void exited();

public slots:
    void onScreenChanged() override;
    AppDialog* setCloseOnConfirm(bool on);
    AppDialog* setCloseOnCancel(bool on);
    AppDialog* setCloseOnExtra(bool on);
    void clickURL(const QString& url);
    void clickURL(const QUrl& url);
    int make(bool block = true);
    int block();
    void unblock();
    void adjustContentHeight();
    void putExtra(const QString& text);
    AppDialog* addCustomerView(QWidget* view);
    AppDialog* addConfirm(const QString& text = QString());
    AppDialog* addCancel(const QString& text = QString());
    void toggleTheme() override;
    void confirm();
    void cancel();
    void extra();
    AppDialog* setCancelOnExit();
    AppDialog* setConfirmBold(bool on);
    AppDialog* setExtraBold(bool on);
    AppDialog* setCancelBold(bool on);
    AppDialog* setVertical(bool on);
    AppDialog* setCancelable(bool on);
    void finish(AppDialog::Result result = Cancel);
    int getHeightHint();

protected:
    bool event(QEvent* e) override;

private:
    void buildMessageView(QWidget* root);
    void buildButtons();
    void registerWithParent();
    void place();
    // Clears the window's dialog slot and removes the dimming overlay;
    // `tellWindow` also runs the window's closeDialog().
    void unregister(bool tellWindow);

    Result m_result = Cancel;
    std::function<void()> m_cancelCallback; // run by cancel() before it finishes
    QPointer<AppWindow> m_window;           // the window whose dialog slot holds this one
    QPointer<QWidget> m_overlayParent;
};

// Where make() puts a dialog of `size`. The anchor is the parent's geometry,
// or the available area `area` without a parent or when the parent covers
// all of it (a maximised window). Against an anchor lower than `lowHeight`
// px the dialog goes 16 px below it, centred; otherwise it is centred on it.
// Nothing when the anchor is a null rectangle.
std::optional<QPoint> dialogPosition(const std::optional<QRect>& parent, const QRect& area,
                                     const QSize& size, int lowHeight);

// The width of a dialog of `width` x `height` once its message has laid out:
// one taller than 1.618 x its width is widened to sqrt(2 x width x height).
int widenedDialogWidth(int width, int height);
