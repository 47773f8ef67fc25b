#include "shell/mainpages.h"

#include "core/data/globals.h"
#include "core/data/translations.h"
#include "core/runtime/appshortcut.h"
#include "core/runtime/globalconfig.h"
#include "core/runtime/runatstartup.h"
#include "core/runtime/seams.h"
#include "core/style/stylesheet.h"
#include "core/style/units.h"
#include "script/layout/inflater.h"
#include "shell/mainwindow.h"
#include "shell/traymenu.h"
#include "shell/update.h"
#include "widget/display/loadingtext.h"
#include "widget/inputs/basebutton.h"
#include "widget/inputs/baselineinput.h"
#include "widget/inputs/shortcutview.h"
#include "widget/text/baselabel.h"
#include "widget/windows/appdialog.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QSysInfo>
#include <QTextBrowser>
#include <QTimer>
#include <QtDebug>

namespace {

constexpr int pollMs = 300;

MainWindow* theMainWindow()
{
    return qobject_cast<MainWindow*>(mainWindowWidget());
}

// A key field asks for the width of its combination, not for a line edit's
// default width: that would size the whole page, its hidden shortcut section
// too, and widen the window that shows it. It takes what the row gives.
void fitKeyField(QLineEdit* field)
{
    QSizePolicy policy = field->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    field->setSizePolicy(policy);
    const auto fit = [field] {
        const QFontMetrics metrics = field->fontMetrics();
        // Qt's default width is 17 "x" plus the frame, margins and padding.
        const int chrome =
            field->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
        field->setMinimumWidth(chrome + metrics.horizontalAdvance(field->text()) + 2);
    };
    fit();
    QObject::connect(field, &QLineEdit::textChanged, field, fit);
}

} // namespace

QString aboutVersionLine()
{
    return QStringLiteral("%1: %2 (Build %3) #%4 %5")
        .arg(tr("Ver"), appVersion)
        .arg(buildCode)
        .arg(buildDate)
        .arg(QSysInfo::buildCpuArchitecture());
}

AboutPage::AboutPage(QWidget* parent) : PageView(parent)
{
    setObjectName(QStringLiteral("AboutPage"));
    inflateLayout(QStringLiteral(":res/layout/about.json"), this);
    if (auto* version = findChild<QLabel*>(QStringLiteral("version")))
        version->setText(aboutVersionLine());
    // A click that ends near its press: a drag off the button offers nothing.
    if (auto* button = findChild<BaseButton*>(QStringLiteral("updateButton")))
        button->setLeftClickHandler([this] { return promptNewVersion(); });
    MainWindow* window = theMainWindow();
    if (window && !window->checkingUpdate())
        window->checkUpdate();
    updateVersionState();
}

void AboutPage::updateVersionState()
{
    if (auto* statement = findChild<QTextBrowser*>(QStringLiteral("statement")))
        statement->setHtml(convertStyleSheetUnits(statementText));
    MainWindow* window = theMainWindow();
    const bool checking = window && window->checkingUpdate();
    if (checking || versionCode <= 0) {
        qWarning("wait version acquired...");
        // The timer is the page's: it ends when the page closes.
        QTimer::singleShot(pollMs, this, &AboutPage::updateVersionState);
        return;
    }
    if (auto* loading = findChild<QWidget*>(QStringLiteral("loadingText")))
        loading->hide();
    auto* result = findChild<QWidget*>(QStringLiteral("updateResult"));
    auto* button = findChild<QAbstractButton*>(QStringLiteral("updateButton"));
    if (button)
        button->setText(QStringLiteral("%1  (%2)").arg(::tr("Install Update"), versionName));
    const bool upToDate = versionCode <= buildCode;
    if (result)
        result->setVisible(upToDate);
    if (button)
        button->setVisible(!upToDate);
}

bool AboutPage::promptNewVersion()
{
    AppDialog* dialog = createUpdateOffer(window(), false);
    if (!dialog)
        return true;
    dialog->setConfirmBold(false);
    dialog->setCancelBold(false);
    dialog->setExtraBold(false);
    dialog->make(false);
    return true;
}

SettingsPage::SettingsPage(QWidget* parent) : PageView(parent)
{
    setObjectName(QStringLiteral("SettingsPage"));
    inflateLayout(QStringLiteral(":res/layout/settings.json"), this);

    // Theme radios in the order of the stored value.
    const QStringList themeNames{QStringLiteral("systemTheme"), QStringLiteral("lightTheme"),
                                 QStringLiteral("darkTheme")};
    for (int i = 0; i < themeNames.size(); ++i) {
        auto* radio = findChild<QAbstractButton*>(themeNames.at(i));
        if (!radio)
            continue;
        radio->setChecked(i == themeMode);
        connect(radio, &QAbstractButton::toggled, this, [i](bool on) {
            if (!on)
                return;
            globalConfig.put("theme", i);
            saveGlobalConfig();
            themeMode = i;
            applyThemeMode(i);
        });
    }

    if (auto* box = findChild<QAbstractButton*>(QStringLiteral("stayTop"))) {
        box->setChecked(stayTop);
        connect(box, &QAbstractButton::toggled, this, [](bool on) {
            globalConfig.put("stayTop", on ? 1 : 0);
            stayTop = on;
            saveGlobalConfig();
        });
    }

    if (auto* box = findChild<QAbstractButton*>(QStringLiteral("runAtStartup"))) {
        box->setChecked(runAtStartup);
        QPointer<QAbstractButton> guard(box);
        connect(box, &QAbstractButton::clicked, this, [this, guard](bool on) {
            if (setRunAtStartup(on)) {
                globalConfig.put("runAtStartup", on);
                runAtStartup = on;
                saveGlobalConfig();
                return;
            }
            if (guard)
                guard->setChecked(runAtStartup);
            AppDialog::create(window(), QString(), ::tr("tip_permission_denied"))
                ->addConfirm()
                ->make(false);
        });
    }

    auto* stack = findChild<QStackedWidget*>(QStringLiteral("stackView"));
    if (auto* groups = findChild<QLayout*>(QStringLiteral("groupContainer"))) {
        for (int i = 0; i < groups->count(); ++i) {
            auto* button = qobject_cast<QAbstractButton*>(groups->itemAt(i)->widget());
            if (!button || !stack)
                continue;
            connect(button, &QAbstractButton::clicked, stack, [stack, i] {
                if (i < stack->count())
                    stack->setCurrentIndex(i);
            });
        }
    }

    if (auto* rows = findChild<QLayout*>(QStringLiteral("shortcutLayout"))) {
        // One label width for every row, so that the key fields line up.
        int labelWidth = convertUnit(64, pt, px, this);
        QList<ShortcutView*> views;
        for (AppShortcut* shortcut : appShortcuts) {
            auto* view = new ShortcutView(this);
            // Before the catalogue is loaded the built-in tools still have names.
            const QString name = shortcut->appName();
            view->setText(name.isEmpty() ? builtInToolName(shortcut->appId) : name);
            labelWidth = qMax(labelWidth, view->label()->sizeHint().width());
            fitKeyField(view->input());
            bindShortcutView(view, shortcut->appId);
            rows->addWidget(view);
            views.append(view);
        }
        for (ShortcutView* view : qAsConst(views))
            view->label()->setMinimumWidth(labelWidth);
    }
}

QWidget* createShellPage(const QString& name, QWidget* parent)
{
    if (name == QLatin1String("AboutPage"))
        return new AboutPage(parent);
    if (name == QLatin1String("SettingsPage"))
        return new SettingsPage(parent);
    return nullptr;
}
