#include "core/data/codec.h"
#include "core/data/paths.h"
#include "search/run/searchengine.h"
#include "search/window/quicksearchwindow.h"
#include "search/window/searchsettingspage_p.h"
#include "support/loopwatchdog.h"
#include "support/showndialogs.h"
#include "widget/containers/basewidget.h"
#include "widget/display/toaster.h"
#include "widget/inputs/checkbox.h"
#include "widget/itemviews/tableview.h"
#include "widget/itemviews/tableviewitem.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The window and its page, as showSearchSettings builds them, without the
// blocking dialog.
struct PageFixture
{
    PageFixture() : window(std::make_unique<QuickSearchWindow>()), content(new BaseWidget)
    {
        page = new SearchSettingsPage(window.get(), content);
    }
    ~PageFixture() { delete content; }

    QStringList tablePaths() const
    {
        QStringList paths;
        for (int row = 0; row < page->table()->rowCount(); ++row)
            paths << page->table()->item(row, 0)->text();
        return paths;
    }
    QStringList scopePaths() const
    {
        QStringList paths;
        for (const ScopePtr& scope : window->engine().index().scopes())
            paths << scope->path;
        return paths;
    }
    QStringList toasts() const
    {
        QStringList texts;
        for (Toaster* toast : content->window()->findChildren<Toaster*>())
            texts << toast->text();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* toast = qobject_cast<Toaster*>(top))
                texts << toast->text();
        }
        return texts;
    }
    template <class T> T* find(const char* name) const
    {
        return content->findChild<T*>(QLatin1String(name));
    }

    std::unique_ptr<QuickSearchWindow> window;
    BaseWidget* content;
    SearchSettingsPage* page;
};

} // namespace

class TestSettingsPage final : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QFile::remove(appConfigPath(QuickSearchWindow::appId)); }

    void splitQuotedTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("mixed") << "node_modules  \"My Folder\"  target\\classes  /x/"
                               << QStringList{"node_modules", "My Folder", "/target/classes", "x"};
        QTest::newRow("bad characters") << "a:b*c? <d>|e" << QStringList{"abc", "de"};
        QTest::newRow("later duplicate stays") << "a b a/ /a" << QStringList{"b", "a"};
        QTest::newRow("runs of slashes") << "x\\\\\\y//z" << QStringList{"/x/y/z"};
        QTest::newRow("unclosed quote") << "\"a b" << QStringList{"a b"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("only slashes") << "/ // \\" << QStringList{};
    }
    void splitQuotedTexts()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(splitQuoted(text), items);
    }

    void fileTypes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("separators") << "*.log; .tmp  .bak" << QStringList{".log", ".tmp", ".bak"};
        QTest::newRow("duplicates") << ".o .class .o" << QStringList{".o", ".class"};
        QTest::newRow("kept signs") << "a-b_c@d#e !?" << QStringList{"a-b_c@d#e"};
        QTest::newRow("empty") << "  ;; " << QStringList{};
    }
    void fileTypes()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(splitFileTypes(text), items);
    }

    void joinedTexts()
    {
        QCOMPARE(joinQuoted({"a", "My Folder", "b"}, "  "), QStringLiteral("a  \"My Folder\"  b"));
        QCOMPARE(joinQuoted({}, "  "), QString());
        QCOMPARE(splitQuoted(joinQuoted({"x y", "/p/q", "z"}, "  ")),
                 (QStringList{"x y", "/p/q", "z"}));
    }

    // The table shows every scope; user scopes are added once, a link
    // stands for its target, and only user scopes can be removed.
    void scopeTableEdits()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/scope");
        QDir().mkpath(folder);
        QVERIFY(QFile::link(folder, dir.path() + QStringLiteral("/link")));
        PageFixture f;
        const QStringList defaults = f.scopePaths();
        QCOMPARE(f.tablePaths(), defaults);
        QCOMPARE(f.page->table()->columnCount(), 6);
        QCOMPARE(f.page->table()->horizontalHeaderItem(5)->text(), QStringLiteral("Enable"));

        f.page->addScope(dir.path() + QStringLiteral("/link"));
        QCOMPARE(f.scopePaths(), defaults + QStringList{folder});
        QCOMPARE(f.tablePaths(), f.scopePaths());
        const int row = defaults.size();
        QCOMPARE(f.page->table()->item(row, 1)->text(), QStringLiteral("99"));
        QCOMPARE(f.page->table()->item(row, 2)->text(), QStringLiteral("Both"));
        QCOMPARE(f.page->table()->item(row, 5)->checkState(), Qt::Checked);

        f.page->addScope(folder + QLatin1Char('/'));
        QCOMPARE(f.scopePaths().size(), defaults.size() + 1);
        QVERIFY(f.toasts().contains(QStringLiteral("The Item already Exists")));

        // Nothing selected: told so.
        f.page->table()->clearSelection();
        f.page->removeSelectedScopes();
        QVERIFY(f.toasts().contains(QStringLiteral("No Item Selected")));
        // Default rows stay; the user's row goes.
        for (int r = 0; r <= row; ++r)
            f.page->table()->selectRow(r, true);
        f.page->removeSelectedScopes();
        QCOMPARE(f.scopePaths(), defaults);
        QCOMPARE(f.tablePaths(), defaults);

        // Unchecking a row disables its scope at once.
        if (!defaults.isEmpty()) {
            f.page->table()->item(0, 5)->setCheckState(Qt::Unchecked);
            QVERIFY(!f.window->engine().index().scopes().first()->enabled);
        }
    }

    // Everything the page changed is saved when it closes and read back by
    // the next window.
    void savedAndReadBack()
    {
        QTemporaryDir dir;
        {
            PageFixture f;
            f.find<CheckBox>("fuzzySearch")->setChecked(false);
            QVERIFY(!f.window->engine().fuzzySearch()); // at once
            f.find<CheckBox>("ignoreFileDot")->setChecked(false);
            QCOMPARE(f.find<QPlainTextEdit>("ignoreFileTypes")->toPlainText(),
                     QStringLiteral(".class  .o"));
            f.find<QPlainTextEdit>("ignoreFileTypes")->setPlainText(QStringLiteral("*.log; .tmp"));
            f.find<QPlainTextEdit>("ignoreDirTypes")
                ->setPlainText(QStringLiteral("\"My Folder\"  a\\b"));
            f.page->addScope(dir.path());
            f.page->apply();
        }
        const QByteArray stored = readEdbFile(appConfigPath(QuickSearchWindow::appId));
        QVERIFY2(stored.contains("\"fuzzySearch\":0"), stored.constData());
        QVERIFY(!stored.contains("\"ignoreDirDot\""));

        PageFixture again;
        const SearchSettings settings = again.window->engine().settings();
        QVERIFY(!settings.fuzzySearch);
        QVERIFY(!settings.rules.ignoreFileDot);
        QVERIFY(settings.rules.ignoreDirDot);
        QCOMPARE(settings.rules.ignoreFileTypes, (QStringList{".log", ".tmp"}));
        QCOMPARE(settings.rules.ignoreDirNames, (QStringList{"My Folder", "/a/b"}));
        QVERIFY(again.scopePaths().contains(dir.path()));
        QCOMPARE(again.find<QPlainTextEdit>("ignoreDirTypes")->toPlainText(),
                 QStringLiteral("\"My Folder\"  /a/b"));
        QVERIFY(!again.find<CheckBox>("fuzzySearch")->isChecked());

        // Turned on again: the stored 0 differs, so 1 is written.
        again.find<CheckBox>("fuzzySearch")->setChecked(true);
        again.page->apply();
        QVERIFY(readEdbFile(appConfigPath(QuickSearchWindow::appId)).contains("\"fuzzySearch\":1"));
    }

    // The page as the settings icon opens it: modal, applied however closed.
    void dialogAppliesOnClose()
    {
        QuickSearchWindow window;
        window.engine().setFuzzySearch(true);
        testsupport::DialogAnswerer answer(AppDialog::Cancel, [](const AppDialog* dialog) {
            auto* box = dialog->findChild<CheckBox*>(QStringLiteral("fuzzySearch"));
            if (box)
                box->setChecked(false);
            return true;
        });
        testsupport::LoopWatchdog watchdog;
        window.showSearchSettings();
        QCOMPARE(answer.titles(), QStringList{"Settings"});
        QVERIFY(readEdbFile(appConfigPath(QuickSearchWindow::appId)).contains("\"fuzzySearch\":0"));
    }
};

QObject* createSettingsPageTest()
{
    return new TestSettingsPage;
}

#include "tst_settingspage.moc"
