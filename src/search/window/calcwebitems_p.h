#pragma once

#include "catalog/launcherbean.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

// A result that comes from no list: the calculator's answer or a web search.
// Its rows (type 3, source 4) point at it through `record`, so it opens and
// draws them itself.
class SpecialItem final : public LauncherRecord
{
public:
    using MatchFn = std::function<bool(LauncherBean& row, const QString& query)>;
    using ActionFn = std::function<bool(QWidget* parent, LauncherBean& row)>;

    int type = 0;
    QString iconPath; // resource path of the row's SVG icon
    QString text;
    MatchFn match;
    ActionFn contextMenu;
    ActionFn activate;

    QPixmap icon(int size) const override;
    std::optional<bool> open(QWidget* parent, LauncherBean& bean) const override;
};

using SpecialItemPtr = std::shared_ptr<const SpecialItem>;

// One keyword of a search engine.
struct WebSearch
{
    QString keyword;
    QString engine; // a key of the language table
    QString icon;
    QString pathAndQuery; // "%1" stands for the encoded search words
};

const QList<WebSearch>& webSearchTable();

// The host an engine's pages are on. Hosts are a setting: the global
// configuration's "webSearchHosts" object (engine name → host) overrides the
// built-in ones.
QString webSearchHost(const QString& engine);

// The page of `search` for `words`: every character that is not unreserved
// is percent-encoded, so "&", "#", "/" and spaces stay part of the words.
QUrl webSearchUrl(const WebSearch& search, const QString& words);

// The calculator item, then one item per row of webSearchTable; built once.
const QList<SpecialItemPtr>& specialItems();

// Puts a row of every special item that accepts `query` at the head of
// `list`, in definition order. Safe on any thread.
void buildSpecialResults(QList<LauncherBean>& list, const QString& query);

// The match functions, for their tests.
bool matchCalculator(LauncherBean& row, const QString& query);
bool matchWebSearch(LauncherBean& row, const QString& query, const QString& keyword,
                    const QString& engine);
