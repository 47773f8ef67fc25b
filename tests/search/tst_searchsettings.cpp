#include "core/data/json.h"
#include "search/index/fileindex.h"
#include "search/index/searchsettings.h"
#include "search/run/searchengine.h"

#include <QtTest>

namespace {

QList<ScopePtr> defaults()
{
    return makeDefaultScopes();
}

bool readable(const QString&)
{
    return true;
}

QString text(const JSON& config, const char* key)
{
    return config.get(key).toString();
}

} // namespace

class SettingsTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaultsFromAnEmptyDocument();
    void flagsAreWrittenWhenTheyDiffer();
    void defaultScopesKeepTheirState();
    void manyScopes();
    void badValues_data();
    void badValues();
    void duplicatedScopes();
    void roundTrip();
};

void SettingsTest::initTestCase()
{
    // The user's folders of the default scopes exist, so they start enabled.
    for (const ScopePtr& scope : makeDefaultScopes())
        QDir().mkpath(scope->path);
}

void SettingsTest::defaultsFromAnEmptyDocument()
{
    const JSON config;
    const SearchSettings settings = readSearchSettings(config);
    QVERIFY(settings.rules.ignoreFileDot && settings.rules.ignoreDirDot &&
            settings.rules.ignoreMeanless && settings.fuzzySearch);
    QCOMPARE(settings.rules.ignoreFileTypes, (QStringList{".class", ".o"}));
    QCOMPARE(settings.rules.ignoreDirNames, (QStringList{".git", "gradle", "build"}));
    QList<ScopePtr> scopes = defaults();
    restoreSavedScopes(config, scopes, readable);
    QCOMPARE(scopes.size(), 3);

    JSON saved;
    writeSearchSettings(saved, settings, scopes, {});
    QCOMPARE(text(saved, "searchList"), QStringLiteral(R"([{"depth":2,"on":1,"path":1,"type":0},)"
                                                       R"({"depth":2,"on":1,"path":5,"type":0},)"
                                                       R"({"depth":2,"on":1,"path":6,"type":0}])"));
    for (const char* key : {"ignoreFileDot", "ignoreDirDot", "ignoreMeanless", "fuzzySearch"})
        QVERIFY2(!saved.contains(key), key);
    // No scopes at all: the key goes.
    writeSearchSettings(saved, settings, {}, {});
    QVERIFY(!saved.contains("searchList"));
}

void SettingsTest::flagsAreWrittenWhenTheyDiffer()
{
    JSON config;
    SearchSettings settings;
    settings.fuzzySearch = false;
    writeSearchSettings(config, settings, {}, {});
    QCOMPARE(config.getInt("fuzzySearch", -1), 0);
    QVERIFY(!readSearchSettings(config).fuzzySearch);
    settings.fuzzySearch = true;
    writeSearchSettings(config, settings, {}, {});
    QCOMPARE(config.getInt("fuzzySearch", -1), 1);
    QVERIFY(readSearchSettings(config).fuzzySearch);
}

void SettingsTest::defaultScopesKeepTheirState()
{
    QList<ScopePtr> scopes = defaults();
    scopes[2]->setEnabled(false);
    scopes[0]->setDepth(99);
    JSON config;
    writeSearchSettings(config, SearchSettings(), scopes, {});
    QList<ScopePtr> restored = defaults();
    restoreSavedScopes(config, restored, readable);
    QCOMPARE(restored.size(), 3);
    QVERIFY(!restored[2]->enabled);
    QCOMPARE(restored[0]->depth, 99);
    QVERIFY(restored[1]->enabled);
}

void SettingsTest::manyScopes()
{
    QStringList elements;
    for (int i = 0; i < 70; ++i)
        elements << QStringLiteral(R"({"path":"/data/%1","depth":3,"type":1,"on":1})").arg(i);
    const JSON config(QStringLiteral(R"({"searchList":[%1]})").arg(elements.join(',')).toUtf8());
    QList<ScopePtr> scopes;
    restoreSavedScopes(config, scopes, readable);
    QCOMPARE(scopes.size(), 70);
    for (int i = 0; i < 70; ++i) {
        QCOMPARE(scopes[i]->path, QStringLiteral("/data/%1").arg(i));
        QCOMPARE(scopes[i]->enabled, i < 64);
        QCOMPARE(scopes[i]->depth, 3);
        QCOMPARE(scopes[i]->type, 1);
        QVERIFY(scopes[i]->removable);
    }
    // A folder that cannot be read starts disabled.
    QList<ScopePtr> unreadable;
    restoreSavedScopes(config, unreadable, [](const QString&) { return false; });
    QVERIFY(!unreadable[0]->enabled);
}

void SettingsTest::badValues_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("fileTypes");
    QTest::addColumn<QStringList>("dirNames");
    QTest::addColumn<bool>("fileDot");
    QTest::addColumn<QStringList>("scopePaths");

    const QStringList types{".class", ".o"};
    const QStringList dirs{".git", "gradle", "build"};
    QTest::newRow("not an object") << QByteArray("[1,2]") << types << dirs << true << QStringList();
    QTest::newRow("lists not arrays")
        << QByteArray(R"({"ignoreFileTypes":"x","ignoreDirNames":{}})") << QStringList()
        << QStringList() << true << QStringList();
    QTest::newRow("non-strings dropped")
        << QByteArray(R"({"ignoreFileTypes":[".a",5,null,"",{"x":1},".a",".b"]})")
        << QStringList{".a", ".b"} << dirs << true << QStringList();
    QTest::newRow("empty lists stay empty")
        << QByteArray(R"({"ignoreFileTypes":[],"ignoreDirNames":null})") << QStringList()
        << QStringList() << true << QStringList();
    QTest::newRow("flag 2 is off")
        << QByteArray(R"({"ignoreFileDot":2})") << types << dirs << false << QStringList();
    QTest::newRow("flag text 1 is on")
        << QByteArray(R"({"ignoreFileDot":"1"})") << types << dirs << true << QStringList();
    QTest::newRow("flag true is off")
        << QByteArray(R"({"ignoreFileDot":true})") << types << dirs << false << QStringList();
    QTest::newRow("scopes of every shape")
        << QByteArray(R"({"searchList":[1,"x",{"path":""},{"depth":3},{"path":"/ok/"},)"
                      R"({"path":{"a":1}},{"path":"/t","depth":"deep","type":null,"on":"1"}]})")
        << types << dirs << true << QStringList{"/ok", "{\"a\":1}", "/t"};
    QTest::newRow("search list not an array")
        << QByteArray(R"({"searchList":{"path":"/x"}})") << types << dirs << true << QStringList();
}

void SettingsTest::badValues()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, fileTypes);
    QFETCH(QStringList, dirNames);
    QFETCH(bool, fileDot);
    QFETCH(QStringList, scopePaths);
    const JSON config(document);
    const SearchSettings settings = readSearchSettings(config);
    QCOMPARE(settings.rules.ignoreFileTypes, fileTypes);
    QCOMPARE(settings.rules.ignoreDirNames, dirNames);
    QCOMPARE(settings.rules.ignoreFileDot, fileDot);
    QList<ScopePtr> scopes;
    restoreSavedScopes(config, scopes, readable);
    QStringList paths;
    for (const ScopePtr& scope : scopes)
        paths << scope->path;
    QCOMPARE(paths, scopePaths);
    // A member that cannot be read keeps the scope's default.
    for (const ScopePtr& scope : scopes) {
        if (scope->path == "/t") {
            QCOMPARE(scope->depth, 1);
            QCOMPARE(scope->type, 0);
            QVERIFY(scope->enabled);
        }
    }
}

void SettingsTest::duplicatedScopes()
{
    const JSON config(QByteArray(
        R"({"searchList":[{"path":"/a","depth":4},{"path":"/a/","depth":5},)"
        R"({"path":6,"depth":7},{"path":"6","depth":8},{"path":"/usr/share/applications"}]})"));
    QList<ScopePtr> scopes = defaults();
    QTest::ignoreMessage(QtDebugMsg, "duplicated path /a");
    QTest::ignoreMessage(QtDebugMsg, "duplicated path /usr/share/applications");
    restoreSavedScopes(config, scopes, readable);
    QStringList paths;
    for (const ScopePtr& scope : scopes)
        paths << scope->path;
    // The first of a path stays; a saved default restores the default itself.
    QCOMPARE(paths.count("/a"), 1);
    QCOMPARE(paths.count("/usr/share/applications"), 1);
    QCOMPARE(scopes.size(), 4);
    QCOMPARE(scopes[3]->depth, 4);
    QCOMPARE(scopes[2]->depth, 8);
}

void SettingsTest::roundTrip()
{
    JSON config(QByteArray(R"({"ignoreFileTypes":[".log"],"ignoreDirNames":["/target/classes"],)"
                           R"("ignoreMeanless":0,"fuzzySearch":0,)"
                           R"("searchList":[{"path":"/srv/data","depth":99,"type":2,"on":1},)"
                           R"({"path":5,"depth":1,"type":1,"on":0}]})"));
    SearchEngine engine;
    engine.loadSettings(config);
    QVERIFY(!engine.fuzzySearch());
    const SearchSettings settings = engine.settings();
    QVERIFY(!settings.rules.ignoreMeanless);
    QCOMPARE(settings.rules.ignoreFileTypes, QStringList{".log"});
    const QList<ScopePtr> scopes = engine.index().scopes();
    QCOMPARE(scopes.size(), 4);
    QCOMPARE(scopes[1]->depth, 1);
    QVERIFY(!scopes[1]->enabled);
    QCOMPARE(scopes[3]->path, QStringLiteral("/srv/data"));
    QCOMPARE(scopes[3]->type, 2);

    JSON saved;
    engine.saveSettings(saved, {"/home/x/fav.txt", "", ":app/2005"});
    QCOMPARE(saved.getStringList("favoriteList"), (QStringList{"/home/x/fav.txt", ":app/2005"}));
    QCOMPARE(saved.getInt("ignoreMeanless", -1), 0);
    QCOMPARE(saved.getInt("fuzzySearch", -1), 0);
    QVERIFY(!saved.contains("ignoreFileDot"));
    SearchEngine again;
    again.loadSettings(saved);
    JSON resaved;
    again.saveSettings(resaved, {"/home/x/fav.txt", ":app/2005"});
    QCOMPARE(resaved.toString(), saved.toString());
    QVERIFY(hasFavoriteList(saved));
    QCOMPARE(readFavoriteList(saved), (QStringList{"/home/x/fav.txt", ":app/2005"}));
}

QObject* createSettingsTest()
{
    return new SettingsTest;
}

#include "tst_searchsettings.moc"
