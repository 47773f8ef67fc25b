// Every window, menu and dialog of the program in English and in Chinese:
// no text the user sees is a key of the language tables (the table was
// bypassed), and in Chinese none is an English text that has a Chinese one.
#include "core/data/globals.h"
#include "core/data/json.h"
#include "core/data/paths.h"
#include "core/runtime/globalconfig.h"
#include "core/runtime/hosts.h"
#include "core/runtime/seams.h"
#include "search/window/quicksearchwindow.h"
#include "shell/appgrid.h"
#include "shell/mainpages.h"
#include "shell/mainwindow.h"
#include "shell/shellseams.h"
#include "support/fixturecatalogue.h"
#include "support/fixturehttpserver.h"
#include "support/loopwatchdog.h"
#include "support/showndialogs.h"
#include "support/shownmenus.h"
#include "support/testenvironment.h"
#include "tools/clipboard/clipboardhistory.h"
#include "tools/clipboard/clipboardwindow.h"
#include "tools/launcher/stickylauncher.h"
#include "tools/snip/snippingtool.h"
#include "view/clickstate.h"
#include "widget/containers/appmenu.h"
#include "widget/inputs/basebutton.h"
#include "widget/itemviews/recyclerview.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

QHash<QString, QString> readTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QHash<QString, QString> table;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        table.insert(it.key(), it.value().toString());
    return table;
}

} // namespace

class TestShownTexts final : public QObject
{
    Q_OBJECT

    QHash<QString, QString> m_english;
    QHash<QString, QString> m_chinese;
    QMultiHash<QString, QString> m_keysOfEnglish;
    bool m_inChinese = false;
    QStringList m_faults;
    testsupport::FixtureHttpServer m_server;
    std::unique_ptr<testsupport::FixtureCatalogue> m_catalogue;

    void checkText(const QString& shown, const QString& where)
    {
        QString text = shown;
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        text.remove(QLatin1Char('&'));
        text = text.trimmed();
        if (text.isEmpty())
            return;
        const auto key = m_english.constFind(text);
        if (key != m_english.constEnd() && *key != text)
            m_faults << QStringLiteral("%1: the key \"%2\"").arg(where, text);
        if (!m_inChinese)
            return;
        for (const QString& keyOf : m_keysOfEnglish.values(text)) {
            const QString chinese = m_chinese.value(keyOf);
            if (!chinese.isEmpty() && chinese != text) {
                m_faults << QStringLiteral("%1: \"%2\" in English, not \"%3\"")
                                .arg(where, text, chinese);
                break;
            }
        }
    }

    void checkMenu(const QMenu* menu, const QString& where)
    {
        checkText(menu->title(), where + QStringLiteral(" menu title"));
        for (const QAction* action : menu->actions()) {
            checkText(action->text(), where + QStringLiteral(" menu entry"));
            checkText(action->toolTip() == action->text() ? QString() : action->toolTip(),
                      where + QStringLiteral(" menu tip"));
            if (action->menu())
                checkMenu(action->menu(), where);
        }
    }

    // The texts of a window and of what it shows inside it.
    void checkWidget(QWidget* root, const QString& where)
    {
        checkText(root->windowTitle(), where + QStringLiteral(" title"));
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* w : widgets) {
            if (w != root && !w->isVisibleTo(root))
                continue;
            const QString at =
                where + QLatin1Char(' ') + QString::fromLatin1(w->metaObject()->className());
            checkText(w->toolTip(), at + QStringLiteral(" tip"));
            if (auto* label = qobject_cast<QLabel*>(w))
                checkText(label->text(), at);
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                checkText(button->text(), at);
            if (auto* line = qobject_cast<QLineEdit*>(w))
                checkText(line->placeholderText(), at + QStringLiteral(" placeholder"));
            if (auto* edit = qobject_cast<QTextEdit*>(w)) {
                checkText(edit->placeholderText(), at + QStringLiteral(" placeholder"));
                // A read-only one shows a message (a dialog's, say).
                if (edit->isReadOnly())
                    checkText(edit->toPlainText(), at);
            }
            if (auto* combo = qobject_cast<QComboBox*>(w)) {
                for (int i = 0; i < combo->count(); ++i)
                    checkText(combo->itemText(i), at + QStringLiteral(" choice"));
            }
            if (auto* table = qobject_cast<QTableWidget*>(w)) {
                for (int c = 0; c < table->columnCount(); ++c) {
                    if (const QTableWidgetItem* item = table->horizontalHeaderItem(c))
                        checkText(item->text(), at + QStringLiteral(" header"));
                }
            }
            if (auto* menu = qobject_cast<QMenu*>(w))
                checkMenu(menu, at);
        }
    }

    // Every window on screen: the tools' windows, their menus and dialogs.
    void checkShown(const QString& where)
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                checkWidget(window, where);
        }
    }

    // Runs `open`, which shows a blocking dialog, and checks what is shown
    // while the dialog is up; then the dialog is cancelled.
    void checkDialog(const QString& where, const std::function<void()>& open)
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            AppDialog* dialog = testsupport::shownDialog();
            if (!dialog || seen)
                return;
            seen = true;
            QTimer::singleShot(150, dialog, [this, dialog, where] {
                checkShown(where);
                dialog->finish(AppDialog::Cancel);
            });
        });
        poll.start();
        testsupport::LoopWatchdog watchdog(15000);
        open();
        QTRY_VERIFY2_WITH_TIMEOUT(seen, qPrintable(where + QStringLiteral(": no dialog")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::shownDialogs().isEmpty(), 10000);
    }

    void report()
    {
        m_faults.removeDuplicates();
        const QString faults = m_faults.join(QLatin1Char('\n'));
        m_faults.clear();
        QVERIFY2(faults.isEmpty(), qPrintable(QLatin1Char('\n') + faults));
    }

private slots:
    void initTestCase()
    {
        runAtStartup = true; // no start-with-the-system offer over the windows
        m_english = readTable(QStringLiteral(":res/lang/lang_en.json"));
        m_chinese = readTable(QStringLiteral(":res/lang/lang_zh.json"));
        QVERIFY(m_english.size() > 100);
        QVERIFY(m_chinese.size() > 100);
        for (auto it = m_english.constBegin(); it != m_english.constEnd(); ++it)
            m_keysOfEnglish.insert(it.value(), it.key());
        setMainPageHook(&createShellPage);
        m_catalogue = testsupport::FixtureCatalogue::startService(m_server);
    }

    void cleanupTestCase()
    {
        chooseLanguage(QStringLiteral("en_US"));
        setMainPageHook(nullptr);
    }

    void init()
    {
        QFETCH(QString, locale);
        chooseLanguage(locale);
        m_inChinese = locale.startsWith(QLatin1String("zh"));
        m_faults.clear();
    }

    void cleanup()
    {
        for (AppDialog* dialog : testsupport::shownDialogs())
            dialog->finish(AppDialog::Cancel);
        QTest::qWait(20);
    }

    void languages_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("English") << QStringLiteral("en_US");
        QTest::newRow("Chinese") << QStringLiteral("zh_CN");
    }

    void mainWindow_data() { languages_data(); }
    void mainWindow()
    {
        auto window = std::make_unique<MainWindow>();
        window->resize(760, 560);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(window->appAdaptor->itemCount() > 0, 10000);
        checkShown(QStringLiteral("main window"));

        window->menuButton->click();
        QTRY_VERIFY(testsupport::shownMenu<AppMenu>(window.get()));
        checkShown(QStringLiteral("main menu"));
        testsupport::closeMenus<AppMenu>(window.get());

        QWidget* tile = window->appGrid->holderAt(0);
        QVERIFY(tile);
        QTest::mouseClick(tile, Qt::RightButton);
        QTRY_VERIFY(testsupport::shownMenu<AppMenu>(window.get()));
        checkShown(QStringLiteral("tile menu"));
        testsupport::closeMenus<AppMenu>(window.get());

        for (const QString& page : {QStringLiteral("About"), QStringLiteral("Settings")}) {
            auto pageWindow = std::make_unique<MainWindow>();
            pageWindow->resize(760, 560);
            pageWindow->show();
            QVERIFY(QTest::qWaitForWindowExposed(pageWindow.get()));
            if (page == QLatin1String("About"))
                pageWindow->openAbout();
            else
                pageWindow->openSettings();
            QTest::qWait(400); // the page slides in
            checkShown(page + QStringLiteral(" page"));
        }
        report();
    }

    void quickSearch_data() { languages_data(); }
    void quickSearch()
    {
        QuickSearchWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        checkShown(QStringLiteral("quick search"));
        QVERIFY(window.showFavoriteAreaMenu());
        QTRY_VERIFY(testsupport::shownMenu<AppMenu>(&window));
        checkShown(QStringLiteral("favourites menu"));
        testsupport::closeMenus<AppMenu>(&window);
        checkDialog(QStringLiteral("search settings"), [&window] { window.showSearchSettings(); });
        window.hide();
        report();
    }

    void clipboard_data() { languages_data(); }
    void clipboard()
    {
        QTemporaryDir dir;
        Clipboard window(dir.filePath(QStringLiteral("clip.bdb1")));
        auto* mime = new QMimeData;
        mime->setText(QStringLiteral("a record"));
        QGuiApplication::clipboard()->setMimeData(mime);
        window.history->lastCapture = 0;
        QVERIFY(window.checkClipData());
        window.resize(360, 420);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        checkShown(QStringLiteral("clipboard"));

        QWidget* row = window.recyclerView->holderAt(0);
        QVERIFY(row);
        QTest::mouseClick(row, Qt::RightButton);
        QTRY_VERIFY(window.findChild<AppMenu*>());
        checkShown(QStringLiteral("clipboard row menu"));
        for (AppMenu* menu : window.findChildren<AppMenu*>())
            menu->close();
        checkDialog(QStringLiteral("clipboard Remove All"), [&window] { window.confirmClear(); });
        checkDialog(QStringLiteral("clipboard settings"), [&window] { window.showSettings(); });
        window.hide();
        report();
    }

    void launcher_data() { languages_data(); }
    void launcher()
    {
        QFile::remove(appConfigPath(StickyLauncher::appId));
        {
            StickyLauncher empty;
            empty.resize(300, 160);
            empty.show();
            QVERIFY(QTest::qWaitForWindowExposed(&empty));
            checkShown(QStringLiteral("empty launcher"));
        }
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        StickyLauncher window;
        window.resize(300, 160);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(file.fileName())});
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        window.addUrls(&drop);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        checkShown(QStringLiteral("launcher"));

        clickDistance2 = 0;
        QMouseEvent right(QEvent::MouseButtonRelease, QPoint(5, 5), QPoint(50, 50), Qt::RightButton,
                          Qt::NoButton, Qt::NoModifier);
        QVERIFY(window.showContextMenu(&right, false));
        QTRY_VERIFY(testsupport::shownMenu<AppMenu>(&window));
        checkShown(QStringLiteral("launcher menu"));
        testsupport::closeMenus<AppMenu>(&window);
        QVERIFY(window.showItemMenu(window.items.at(0), window.recyclerView, &right, false));
        QTRY_VERIFY(testsupport::shownMenu<AppMenu>(window.recyclerView));
        checkShown(QStringLiteral("launcher item menu"));
        testsupport::closeMenus<AppMenu>(window.recyclerView);
        checkDialog(QStringLiteral("launcher Remove All"),
                    [&window] { window.confirm("tip_remove_file_items", [] {}); });
        window.hide();
        QFile::remove(appConfigPath(StickyLauncher::appId));
        report();
    }

    void snipping_data() { languages_data(); }
    void snipping()
    {
        SnippingTool tool;
        checkDialog(QStringLiteral("snipping settings"), [&tool] { tool.showSettings(); });
        report();
    }
};

BRIMLET_TEST_MAIN(TestShownTexts)
#include "tst_showntexts.moc"
