#include "search/window/calcwebitems_p.h"

#include "calc/expressiontext.h"
#include "core/data/desktop.h"
#include "core/data/globals.h"
#include "core/data/translations.h"
#include "core/style/svg.h"
#include "script/objects/viewhelper.h"
#include "widget/containers/appmenu.h"

#include <QGuiApplication>
#include <QHash>
#include <QKeySequence>
#include <QPointer>

QPixmap SpecialItem::icon(int size) const
{
    return iconPath.isEmpty() ? QPixmap() : SVG(iconPath).pixmap(size);
}

std::optional<bool> SpecialItem::open(QWidget* parent, LauncherBean& bean) const
{
    if (!activate)
        return std::nullopt;
    return activate(parent, bean);
}

namespace {

// Hides the window a menu was opened on, once the menu is done with it.
void hideWindowOf(const QPointer<QWidget>& parent)
{
    if (parent)
        parent->window()->hide();
}

bool showCalculatorMenu(QWidget* parent, LauncherBean& row)
{
    auto* menu = new AppMenu(parent);
    const QPointer<QWidget> owner(parent);
    const QString result = row.name;
    const QString equation = row.path;
    QObject::connect(menu->addAction(::tr("Copy")), &QAction::triggered, [owner, result] {
        ViewHelper::copy(result);
        hideWindowOf(owner);
    });
    QObject::connect(menu->addAction(::tr("Copy All"), QKeySequence(QStringLiteral("Ctrl+Enter"))),
                     &QAction::triggered, [owner, equation] {
                         ViewHelper::copy(equation);
                         hideWindowOf(owner);
                     });
    menu->show(true, true);
    return true;
}

bool activateCalculator(QWidget*, LauncherBean& row)
{
    // With a modifier (Ctrl+Enter) the whole equation, else the result.
    ViewHelper::copy(QGuiApplication::keyboardModifiers() != Qt::NoModifier ? row.path : row.name);
    return true;
}

bool activateWebSearch(const WebSearch& search, LauncherBean& row)
{
    openUrl(webSearchUrl(search, row.name));
    return true;
}

bool showWebSearchMenu(QWidget* parent, const WebSearch& search, LauncherBean& row)
{
    auto* menu = new AppMenu(parent);
    const QUrl url = webSearchUrl(search, row.name);
    QObject::connect(menu->addAction(::tr("Open")), &QAction::triggered, [url] { openUrl(url); });
    menu->show(true, true);
    return true;
}

QList<SpecialItemPtr> makeSpecialItems()
{
    QList<SpecialItemPtr> items;
    auto calculator = std::make_shared<SpecialItem>();
    calculator->iconPath = QStringLiteral(":res/svg/calculator.svg");
    calculator->match = &matchCalculator;
    calculator->contextMenu = &showCalculatorMenu;
    calculator->activate = &activateCalculator;
    items.append(calculator);
    for (const WebSearch& search : webSearchTable()) {
        auto item = std::make_shared<SpecialItem>();
        item->iconPath = search.icon;
        const QString engine = ::tr(search.engine);
        item->match = [search, engine](LauncherBean& row, const QString& query) {
            return matchWebSearch(row, query, search.keyword, engine);
        };
        item->contextMenu = [search](QWidget* parent, LauncherBean& row) {
            return showWebSearchMenu(parent, search, row);
        };
        item->activate = [search](QWidget*, LauncherBean& row) {
            return activateWebSearch(search, row);
        };
        items.append(item);
    }
    return items;
}

} // namespace

const QList<WebSearch>& webSearchTable()
{
    static const QList<WebSearch> table = [] {
        const QString baidu = QStringLiteral("/s?ie=utf-8&wd=%1");
        const QString google = QStringLiteral("/search?ie=utf-8&q=%1");
        const QString weibo = QStringLiteral("/weibo/%1");
        const QString twitter = QStringLiteral("/search?q=%1");
        const QString youtube = QStringLiteral("/results?search_query=%1");
        const QString bilibili = QStringLiteral("/all?keyword=%1");
        const QString facebook = QStringLiteral("/search/?q=%1");
        const QString github = QStringLiteral("/search?q=%1");
        const auto row = [](const char* keyword, const char* engine, const char* icon,
                            const QString& page) {
            return WebSearch{
                QLatin1String(keyword), QLatin1String(engine),
                QStringLiteral(":res/svg/") + QLatin1String(icon) + QStringLiteral(".svg"), page};
        };
        return QList<WebSearch>{
            row("baidu", "Baidu", "baidu", baidu),
            row("bd", "Baidu", "baidu", baidu),
            row("google", "Google", "google", google),
            row("gg", "Google", "google", google),
            row("bing", "Bing", "bing", google),
            row("weibo", "Weibo", "weibo", weibo),
            row("wb", "Weibo", "weibo", weibo),
            row("tt", "Twitter", "twitter", twitter),
            row("twitter", "Twitter", "twitter", twitter),
            row("ytb", "Youtube", "youtube", youtube),
            row("youtube", "Youtube", "youtube", youtube),
            row("bl", "Bilibili", "bilibili", bilibili),
            row("bili", "Bilibili", "bilibili", bilibili),
            row("bilibili", "Bilibili", "bilibili", bilibili),
            row("facebook", "Facebook", "facebook", facebook),
            row("fb", "Facebook", "facebook", facebook),
            row("git", "Github", "github", github),
            row("github", "Github", "github", github),
            row("csdn", "CSDN", "csdn", QStringLiteral("/so/search?q=%1")),
            row("jd", "JD", "jd", QStringLiteral("/Search?keyword=%1")),
            row("tb", "Taobao", "taobao", twitter),
            row("taobao", "Taobao", "taobao", twitter),
        };
    }();
    return table;
}

QString webSearchHost(const QString& engine)
{
    static const QHash<QString, QString> builtIn = {
        {QStringLiteral("Baidu"), QStringLiteral("www.baidu.com")},
        {QStringLiteral("Google"), QStringLiteral("www.google.com")},
        {QStringLiteral("Bing"), QStringLiteral("www.bing.com")},
        {QStringLiteral("Weibo"), QStringLiteral("s.weibo.com")},
        {QStringLiteral("Twitter"), QStringLiteral("twitter.com")},
        {QStringLiteral("Youtube"), QStringLiteral("www.youtube.com")},
        {QStringLiteral("Bilibili"), QStringLiteral("search.bilibili.com")},
        {QStringLiteral("Facebook"), QStringLiteral("www.facebook.com")},
        {QStringLiteral("Github"), QStringLiteral("github.com")},
        {QStringLiteral("CSDN"), QStringLiteral("so.csdn.net")},
        {QStringLiteral("JD"), QStringLiteral("search.jd.com")},
        {QStringLiteral("Taobao"), QStringLiteral("s.taobao.com")},
    };
    const QString configured = globalConfig.get("webSearchHosts").getString(engine);
    // A host only: a configured value cannot add a path, a port or a user.
    const QUrl check(QStringLiteral("https://") + configured + QLatin1Char('/'), QUrl::StrictMode);
    if (!configured.isEmpty() && check.isValid() && check.host() == configured.toLower())
        return configured;
    return builtIn.value(engine);
}

QUrl webSearchUrl(const WebSearch& search, const QString& words)
{
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(words));
    const QString page = QStringLiteral("https://") + webSearchHost(search.engine) +
                         search.pathAndQuery.arg(encoded);
    return QUrl::fromEncoded(page.toLatin1(), QUrl::TolerantMode);
}

const QList<SpecialItemPtr>& specialItems()
{
    static const QList<SpecialItemPtr> items = makeSpecialItems();
    return items;
}

void buildSpecialResults(QList<LauncherBean>& list, const QString& query)
{
    int k = 0;
    for (const SpecialItemPtr& item : specialItems()) {
        LauncherBean row(LauncherBean::Special, 4);
        row.record = item;
        if (item->match && item->match(row, query))
            list.insert(k++, row);
    }
}

bool matchCalculator(LauncherBean& row, const QString& query)
{
    // Words that the evaluator would read as products of pi and e.
    const QString lower = query.toLower();
    for (const char* word : {"pipi", "ee", "pie", "epi"}) {
        if (lower.contains(QLatin1String(word)))
            return false;
    }
    const QString expression = formatExpression(query);
    bool ok = false;
    const QString result = evalExpression(expression, -1, &ok);
    if (!ok)
        return false;
    row.name = result;
    row.path = expression + QLatin1Char('=') + result;
    return true;
}

bool matchWebSearch(LauncherBean& row, const QString& query, const QString& keyword,
                    const QString& engine)
{
    // Compared without case, so the words keep their place in the typed text.
    QString words;
    if (query.startsWith(keyword + QLatin1Char(' '), Qt::CaseInsensitive))
        words = query.mid(keyword.size() + 1);
    else if (query.endsWith(QLatin1Char(' ') + keyword, Qt::CaseInsensitive))
        words = query.left(query.size() - keyword.size() - 1);
    else
        return false;
    row.name = words;
    row.path = ::tr("reg_search_web").arg(engine, words);
    return true;
}
