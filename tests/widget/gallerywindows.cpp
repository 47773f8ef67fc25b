// The windows page of the gallery: tool windows, float windows, a dialog,
// menus, a combo list and toasts, placed over a backdrop that is white on the
// left and grey on the right, as a desktop would show them.

#include "gallery.h"

#include "core/data/appinfo.h"
#include "widget/containers/appmenu.h"
#include "widget/display/toaster.h"
#include "widget/inputs/basebutton.h"
#include "widget/inputs/basecomboview.h"
#include "widget/inputs/baselineinput.h"
#include "widget/layouts/hlayout.h"
#include "widget/layouts/vlayout.h"
#include "widget/text/baselabel.h"
#include "widget/windows/appdialog.h"
#include "widget/windows/floatwindow.h"
#include "widget/windows/toolbarwindow.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {

// Toasts and the scene outlive any look at it.
constexpr int kForever = 24 * 3600 * 1000;

AppInfo appRecord(int id)
{
    AppInfo info;
    info.id = id;
    return info;
}

// Titles drawn on the backdrop, at their top-left corners.
struct Caption
{
    QPoint at;
    QString text;
};

class Backdrop final : public QWidget
{
public:
    Backdrop(const QRect& screen, QVector<Caption> captions)
        : m_captions(std::move(captions)), m_greyFrom(screen.width() * 2 / 3)
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
        setGeometry(screen);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.fillRect(QRect(m_greyFrom, 0, width() - m_greyFrom, height()), QColor(0x8a9199));
        QFont font = painter.font();
        font.setBold(true);
        painter.setFont(font);
        for (const Caption& caption : m_captions) {
            painter.setPen(caption.at.x() >= m_greyFrom ? Qt::white : QColor(0x208a97));
            painter.drawText(caption.at + QPoint(0, painter.fontMetrics().ascent()), caption.text);
        }
    }

private:
    QVector<Caption> m_captions;
    int m_greyFrom;
};

void addRow(VLayout* column, QWidget* parent, const QString& text)
{
    column->addWidget(new BaseLabel(parent, text));
}

ToolbarWindow* toolWindow(const QRect& geometry, int appId, const QString& text)
{
    auto* window = new ToolbarWindow(appRecord(appId));
    auto* column = new VLayout(window->mainView);
    column->setContentsMargins(16, 8, 16, 16);
    addRow(column, window->mainView, text);
    auto* input = new BaseLineInput(window->mainView);
    input->setPlaceholderText(QStringLiteral("A line input"));
    column->addWidget(input);
    column->addStretch(1);
    window->setGeometry(geometry);
    return window;
}

// A float window whose content is wider than the size it is given.
FloatWindow* floatWindow(const QRect& geometry, const QString& text, bool dark, int opacity)
{
    auto* window = new FloatWindow(appRecord(0), nullptr, 8, 8);
    window->setDark(dark);
    window->setOpacity(opacity, false);
    auto* column = new VLayout(window->rootWidget());
    column->setContentsMargins(12, 12, 12, 12);
    auto* label = new BaseLabel(window->rootWidget(), text);
    if (dark)
        label->setStyleSheet(QStringLiteral("color:#eeeeee"));
    column->addWidget(label);
    column->addWidget(new BaseButton(window->rootWidget(), QStringLiteral("A button")));
    window->setGeometry(geometry);
    return window;
}

// Entries of every kind: checkable (off and on), plain with a shortcut, with
// an icon, a section, a separator, a submenu and a disabled one.
void fillMenu(AppMenu* menu)
{
    QAction* off = menu->addAction(QStringLiteral("Checkable, off"));
    off->setCheckable(true);
    QAction* on = menu->addAction(QStringLiteral("Checkable, on"));
    on->setCheckable(true);
    on->setChecked(true);
    menu->addAction(QStringLiteral("Copy"), QKeySequence(QStringLiteral("Ctrl+C")));
    menu->addAction(QIcon(QStringLiteral(":res/svg/img.svg")), QStringLiteral("With an icon"));
    menu->addSection(QStringLiteral("Section title"));
    menu->addAction(QStringLiteral("Plain entry"));
    menu->addSeparator();
    menu->addMenu(QIcon(), QStringLiteral("Submenu"))->setEnabled(true);
    menu->addAction(QStringLiteral("Disabled entry"))->setEnabled(false);
    menu->setActiveAction(on);
}

// A small window that anchors a menu or a combo list; one that anchors a
// menu only is never shown.
QWidget* anchor(const QRect& geometry)
{
    auto* window = new QWidget(nullptr, Qt::FramelessWindowHint);
    window->setGeometry(geometry);
    return window;
}

class Scene final : public testsupport::GalleryScene
{
public:
    explicit Scene(const QRect& screen)
    {
        const int x0 = screen.x() + 24;
        const int x1 = x0 + 480;
        const int x2 = screen.x() + screen.width() * 2 / 3 + 24;
        const int y0 = screen.y() + 40;
        QVector<Caption> captions;

        captions << Caption{{x0, y0 - 24},
                            QStringLiteral("ToolbarWindow, active (menu, top, "
                                           "minimise, maximise, close)")};
        own(toolWindow({x0, y0, 440, 200}, 2001, QStringLiteral("The active tool window")));
        captions << Caption{{x0, y0 + 232}, QStringLiteral("ToolbarWindow, inactive")};
        own(toolWindow({x0, y0 + 256, 440, 140}, 1002, QStringLiteral("An inactive tool window")));

        captions << Caption{{x1, y0 - 24},
                            QStringLiteral("FloatWindow, given less room than its text needs")};
        own(floatWindow({x1, y0, 200, 80}, QStringLiteral("A float window grows to fit this line"),
                        false, 100));
        captions << Caption{{x1, y0 + 152}, QStringLiteral("FloatWindow, dark at 60% opacity")};
        own(floatWindow({x1, y0 + 176, 320, 110}, QStringLiteral("A dark float window"), true, 60));
        captions << Caption{{x1, y0 + 312}, QStringLiteral("Toaster in a dark window")};
        m_darkHost = own(floatWindow({x1, y0 + 336, 320, 110},
                                     QStringLiteral("A dark window with a toast"), true, 100));

        captions << Caption{{x0, y0 + 480},
                            QStringLiteral("AppMenu.popup (own sheet), AppMenu.show (theme)")};
        QWidget* menuAnchor = hidden(anchor({x0, y0 + 496, 8, 8}));
        auto* popupMenu = new AppMenu(menuAnchor);
        fillMenu(popupMenu);
        m_menus << popupMenu;
        QWidget* showAnchor = hidden(anchor({x0 + 320, y0 + 504, 8, 8}));
        auto* themeMenu = new AppMenu(showAnchor);
        fillMenu(themeMenu);
        m_menus << themeMenu;

        captions << Caption{{x1 + 160, y0 + 480}, QStringLiteral("BaseComboView list")};
        QWidget* comboHolder = own(anchor({x1 + 160, y0 + 504, 220, 40}));
        auto* combo = new BaseComboView(comboHolder, false);
        for (const QString& item : {QStringLiteral("First choice"), QStringLiteral("Second choice"),
                                    QStringLiteral("Third choice")})
            combo->addItem(item);
        combo->setGeometry(0, 0, 220, 32);
        m_combo = combo;

        captions << Caption{{x2, y0 - 24}, QStringLiteral("AppDialog")};
        auto* dialog = AppDialog::create(nullptr, QStringLiteral("Delete the file?"),
                                         QStringLiteral("The file goes to the trash."));
        dialog->addConfirm()->addCancel();
        m_dialog = dialog;
        m_dialogAt = QPoint(x2, y0);

        captions << Caption{{x2, y0 + 232}, QStringLiteral("Toaster without a window")};
        m_toastAt = QPoint(x2, y0 + 256);

        m_backdrop.reset(new Backdrop(screen, captions));
    }

    ~Scene() override
    {
        for (QPointer<AppMenu>& menu : m_menus)
            delete menu;
        if (m_dialog)
            m_dialog->close();
        qDeleteAll(m_windows);
        qDeleteAll(m_hidden);
    }

    // Maps the backdrop first, so that every window lies above it.
    void show()
    {
        m_backdrop->show();
        for (QWidget* window : m_windows)
            window->show();
        m_dialog->make(false);
        m_dialog->move(m_dialogAt);

        auto* toast = new Toaster(QStringLiteral("Copied to the clipboard"));
        toast->move(m_toastAt);
        toast->show(kForever);
        (new Toaster(QStringLiteral("Saved"), m_darkHost->rootWidget()))->show(kForever);

        // The dialog asks for activation as it shows: the tool window takes
        // it back afterwards.
        QTimer::singleShot(300, this, [this] { m_windows.first()->activateWindow(); });
    }

    void openPopups() override
    {
        m_menus.first()->popup(false);
        m_menus.last()->show(false);
        m_menus.last()->move(m_menus.last()->parentWidget()->pos());
        m_combo->showPopup();
        m_combo->view()->setCurrentIndex(m_combo->model()->index(1, 0));
    }

    QVector<QRect> popupGeometries() const override
    {
        QVector<QRect> rects;
        for (const QPointer<AppMenu>& menu : m_menus)
            rects << menu->frameGeometry();
        rects << m_combo->view()->window()->frameGeometry();
        return rects;
    }

private:
    template <class Window> Window* own(Window* window)
    {
        m_windows << window;
        return window;
    }

    QWidget* hidden(QWidget* window)
    {
        m_hidden << window;
        return window;
    }

    QScopedPointer<Backdrop> m_backdrop;
    QList<QWidget*> m_windows;
    QList<QWidget*> m_hidden; // owned, never shown
    QList<QPointer<AppMenu>> m_menus;
    QPointer<AppDialog> m_dialog;
    QPoint m_dialogAt;
    QPoint m_toastAt;
    FloatWindow* m_darkHost = nullptr;
    BaseComboView* m_combo = nullptr;
};

} // namespace

namespace gallery {

testsupport::GalleryScene* buildWindowsScene(const QRect& screen)
{
    auto* scene = new Scene(screen);
    scene->show();
    return scene;
}

} // namespace gallery
