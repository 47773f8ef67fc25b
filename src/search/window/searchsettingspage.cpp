#include "search/window/searchsettingspage_p.h"

#include "catalog/launcherbean.h"
#include "core/data/apptime.h"
#include "core/data/translations.h"
#include "script/layout/inflater.h"
#include "script/objects/file.h"
#include "script/objects/viewhelper.h"
#include "search/run/searchengine.h"
#include "search/window/quicksearchwindow.h"
#include "widget/containers/appmenu.h"
#include "widget/containers/basewidget.h"
#include "widget/display/toaster.h"
#include "widget/inputs/basebutton.h"
#include "widget/inputs/checkbox.h"
#include "widget/inputs/shortcutview.h"
#include "widget/itemviews/tableview.h"
#include "widget/itemviews/tableviewitem.h"
#include "widget/windows/appdialog.h"

#include <QDebug>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace {

enum Column
{
    PathColumn,
    DepthColumn,
    TypeColumn,
    CountColumn,
    TimeColumn,
    EnableColumn,
    ColumnCount,
};

const QString grey = QStringLiteral("#888888");

QStringList typeItems()
{
    return {::tr("Both"), ::tr("Only File"), ::tr("Only Folder")};
}

QStringList depthItems()
{
    QStringList items{::tr("tip0_exclude_sub_dir")};
    for (int depth = 1; depth <= 9; ++depth)
        items << QString::number(depth);
    items << QStringLiteral("99");
    return items;
}

int depthOfItem(int index)
{
    return index >= 10 ? 99 : index;
}

int itemOfDepth(int depth)
{
    return std::clamp(depth, 0, 10);
}

void removeLaterDuplicates(QStringList& list)
{
    list.removeDuplicates();
}

QSet<QString> toSet(const QStringList& list)
{
    return QSet<QString>(list.begin(), list.end());
}

TableViewItem* cell(TableView* table, int row, int column)
{
    TableViewItem* item = table->item(row, column);
    if (!item) {
        item = new TableViewItem(table, QString());
        table->setItem(row, column, item);
    }
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

QStringList splitQuoted(const QString& text)
{
    QString slashed = text;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    slashed.replace(QRegularExpression(QStringLiteral("/+")), QStringLiteral("/"));

    QStringList items;
    QString current;
    bool quoted = false;
    const auto finish = [&items, &current] {
        if (!current.isEmpty() && !items.contains(current))
            items.append(current);
        current.clear();
    };
    for (const QChar c : qAsConst(slashed)) {
        if (QStringLiteral(":*?<>|").contains(c))
            continue;
        if (c == QLatin1Char('"')) {
            if (quoted)
                finish();
            quoted = !quoted;
            continue;
        }
        if (c == QLatin1Char(' ') && !quoted) {
            finish();
            continue;
        }
        current.append(c);
    }
    finish();

    QStringList result;
    for (QString item : qAsConst(items)) {
        item.replace(QRegularExpression(QStringLiteral("/+")), QStringLiteral("/"));
        if (item.endsWith(QLatin1Char('/')))
            item.chop(1);
        if (item.contains(QLatin1Char('/')) && !item.startsWith(QLatin1Char('/')))
            item.prepend(QLatin1Char('/'));
        else if (item.startsWith(QLatin1Char('/')) && item.count(QLatin1Char('/')) == 1)
            item.remove(0, 1);
        if (item.isEmpty())
            continue;
        // Of two equal items the later stays.
        result.removeAll(item);
        result.append(item);
    }
    return result;
}

QString joinQuoted(const QStringList& list, const QString& separator)
{
    QStringList parts;
    for (const QString& item : list)
        parts << (item.contains(QLatin1Char(' ')) ? QLatin1Char('"') + item + QLatin1Char('"')
                                                  : item);
    return parts.join(separator);
}

QStringList splitFileTypes(const QString& text)
{
    QString kept;
    for (QChar c : text) {
        if (c == QLatin1Char(';'))
            c = QLatin1Char(' ');
        if (c.isLetterOrNumber() || QStringLiteral(".- _@#").contains(c))
            kept.append(c);
    }
    QStringList items = kept.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    removeLaterDuplicates(items);
    return items;
}

SearchSettingsPage::SearchSettingsPage(QuickSearchWindow* window, QWidget* content)
    : QObject(content), m_window(window), m_content(content)
{
    inflateLayout(QStringLiteral(":res/layout/settings_search.json"), content);
    m_table = content->findChild<TableView*>(QStringLiteral("scopeTable"));
    SearchEngine& engine = window->engine();
    const SearchSettings settings = engine.settings();

    if (m_table) {
        m_table->setHorizontalHeaderLabels({});
        fillAllScopes();
        m_table->setHorizontalHeaderLabels({::tr("Path"), ::tr("Path Depth"), ::tr("Type"),
                                            ::tr("Index Count"), ::tr("Index Time"),
                                            ::tr("Enable")});
        m_table->resizeColumnsToContents();
        QHeaderView* header = m_table->horizontalHeader();
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(PathColumn, QHeaderView::Stretch);
        m_table->setColumnWidth(PathColumn, QStringLiteral("320pt"));
        m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_table->verticalHeader()->hide();
        connect(m_table, &QTableWidget::cellChanged, this, &SearchSettingsPage::onCellChanged);
        connect(m_table, &QTableWidget::cellDoubleClicked, this,
                &SearchSettingsPage::onCellDoubleClicked);
        m_table->setRightClickHandler([this] { return showTableMenu(); });
    }
    if (auto* add = content->findChild<BaseButton*>(QStringLiteral("add"))) {
        connect(add, &QAbstractButton::clicked, this,
                [this] { addScope(ViewHelper::getSelectDirName()); });
    }
    if (auto* remove = content->findChild<BaseButton*>(QStringLiteral("remove")))
        connect(remove, &QAbstractButton::clicked, this, &SearchSettingsPage::removeSelectedScopes);
    if (auto* reset = content->findChild<BaseButton*>(QStringLiteral("reset")))
        connect(reset, &QAbstractButton::clicked, this, &SearchSettingsPage::resetScopes);
    if (auto* root = content->findChild<BaseWidget*>(QStringLiteral("tableRoot"))) {
        root->setAcceptDrops(true);
        root->acceptDrop = true;
        root->dropCallback = [this](QDropEvent* event) {
            const QList<QUrl> urls = event->mimeData() ? event->mimeData()->urls() : QList<QUrl>();
            for (const QUrl& url : urls) {
                if (!url.isLocalFile())
                    break;
                addScope(File::getPath(url));
            }
        };
    }

    const IgnoreRules& rules = settings.rules;
    m_checkFileDot = rules.ignoreFileDot;
    m_checkDirDot = rules.ignoreDirDot;
    m_checkMeanless = rules.ignoreMeanless;
    m_checkFuzzy = settings.fuzzySearch;
    const auto bindRule = [this, &engine](const char* name, bool* value, bool IgnoreRules::*field) {
        auto* box = m_content->findChild<CheckBox*>(QLatin1String(name));
        bindCheckButton(box, value, [&engine, field](bool on) {
            IgnoreRules changed = *engine.index().ignoreRules();
            changed.*field = on;
            engine.setIgnoreRules(changed);
            return on;
        });
    };
    bindRule("ignoreFileDot", &m_checkFileDot, &IgnoreRules::ignoreFileDot);
    bindRule("ignoreDirDot", &m_checkDirDot, &IgnoreRules::ignoreDirDot);
    bindRule("ignoreMeanless", &m_checkMeanless, &IgnoreRules::ignoreMeanless);
    bindCheckButton(content->findChild<CheckBox*>(QStringLiteral("fuzzySearch")), &m_checkFuzzy,
                    [&engine](bool on) {
                        engine.setFuzzySearch(on);
                        return on;
                    });

    const QString separator = QStringLiteral("  ");
    if (auto* types = content->findChild<QPlainTextEdit*>(QStringLiteral("ignoreFileTypes")))
        types->setPlainText(joinQuoted(rules.ignoreFileTypes, separator));
    if (auto* names = content->findChild<QPlainTextEdit*>(QStringLiteral("ignoreDirTypes")))
        names->setPlainText(joinQuoted(rules.ignoreDirNames, separator));
    bindShortcutView(content->findChild<ShortcutView*>(QStringLiteral("shortcut")),
                     QuickSearchWindow::appId);

    m_ignoreMeanless = rules.ignoreMeanless;
    m_ignoreFileDot = rules.ignoreFileDot;
    m_ignoreDirDot = rules.ignoreDirDot;
    m_fileTypes = toSet(rules.ignoreFileTypes);
    m_dirNames = toSet(rules.ignoreDirNames);
}

QList<ScopePtr> SearchSettingsPage::scopes() const
{
    return m_window->engine().index().scopes();
}

void SearchSettingsPage::fillAllScopes()
{
    const int count = scopes().size();
    m_table->setCount(count, ColumnCount);
    for (int row = 0; row < count; ++row)
        fillScopeTable(row);
}

void SearchSettingsPage::fillScopeTable(int row)
{
    const QList<ScopePtr> all = scopes();
    if (!m_table || row < 0 || row >= all.size())
        return;
    m_filling = true;
    m_table->setCount(all.size(), ColumnCount);
    const ScopePtr& scope = all.at(row);
    QMutexLocker locker(&scope->stateLock);
    const bool enabled = scope->enabled;
    const bool indexing = scope->indexing;
    const qint64 indexTime = scope->indexTime;
    const int depth = scope->depth;
    const int type = scope->type;
    const bool isDefault = scope->defaultId != 0;
    locker.unlock();

    TableViewItem* path = cell(m_table, row, PathColumn);
    path->setText(scope->path);
    path->setIcon(
        QIcon(launcherPixmap(LauncherBean(scope->path), convertUnit(16, pt, px, m_table))));
    if (isDefault)
        path->setForeground(QColor(0x88, 0x88, 0x88));
    else
        path->setForeground(m_table->palette().text());

    const int right = int(Qt::AlignRight | Qt::AlignVCenter);
    TableViewItem* depthCell = cell(m_table, row, DepthColumn);
    depthCell->setText(depthItems().at(itemOfDepth(depth)));
    depthCell->setTextAlignment(right);
    TableViewItem* typeCell = cell(m_table, row, TypeColumn);
    typeCell->setText(typeItems().at(std::clamp(type, 0, 2)));
    typeCell->setTextAlignment(right);

    const bool counted = enabled && !indexing && indexTime != 0;
    TableViewItem* count = cell(m_table, row, CountColumn);
    count->setText(counted ? QString::number(scope->indexCount.load()) : QStringLiteral("-"));
    count->setTextAlignment(right);
    count->setForegroundColor(grey);
    QString time = QStringLiteral("-");
    if (indexing) {
        if (enabled)
            time = ::tr("updating_dot");
    } else if (enabled && indexTime != 0) {
        const qint64 minutes = (currentMSecsSinceEpoch() - indexTime) / 60000;
        time = QStringLiteral("%1%2").arg(minutes).arg(::tr("Minutes ago"));
    }
    TableViewItem* timeCell = cell(m_table, row, TimeColumn);
    timeCell->setText(time);
    timeCell->setTextAlignment(right);
    timeCell->setForegroundColor(grey);

    TableViewItem* enable = cell(m_table, row, EnableColumn);
    enable->setFlags(enable->flags() | Qt::ItemIsUserCheckable);
    enable->setCheckState(enabled ? Qt::Checked : Qt::Unchecked);
    enable->setTextAlignment(int(Qt::AlignCenter));
    m_filling = false;
}

void SearchSettingsPage::onCellChanged(int row, int column)
{
    if (m_filling || column != EnableColumn)
        return;
    const QList<ScopePtr> all = scopes();
    if (row < 0 || row >= all.size())
        return;
    const ScopePtr& scope = all.at(row);
    TableViewItem* enable = m_table->item(row, column);
    if (!enable)
        return;
    const bool checked = enable->checkState() == Qt::Checked;
    bool on = checked;
    if (checked)
        on = File::requestRead(m_content, scope->path);
    scope->setEnabled(on);
    if (checked && !on) {
        m_filling = true;
        enable->setCheckState(Qt::Unchecked);
        m_filling = false;
    }
}

void SearchSettingsPage::onCellDoubleClicked(int row, int column)
{
    const QList<ScopePtr> all = scopes();
    if (row < 0 || row >= all.size() || (column != TypeColumn && column != DepthColumn))
        return;
    const ScopePtr scope = all.at(row);
    int current = 0;
    {
        QMutexLocker locker(&scope->stateLock);
        current = column == TypeColumn ? scope->type : itemOfDepth(scope->depth);
    }
    const QStringList items = column == TypeColumn ? typeItems() : depthItems();
    auto* menu = new AppMenu(m_table);
    const int chosen = menu->prompt(items, current);
    if (chosen < 0 || chosen >= items.size())
        return;
    m_filling = true;
    cell(m_table, row, column)->setText(items.at(chosen));
    cell(m_table, row, CountColumn)->setText(QStringLiteral("-"));
    m_filling = false;
    if (column == TypeColumn)
        scope->setType(chosen);
    else
        scope->setDepth(depthOfItem(chosen));
}

bool SearchSettingsPage::showTableMenu()
{
    auto* menu = new AppMenu(m_table);
    connect(menu->addAction(::tr("Remove")), &QAction::triggered, this,
            &SearchSettingsPage::removeSelectedScopes);
    menu->show(true, true);
    return true;
}

void SearchSettingsPage::addScope(const QString& path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    const QString target = scopePath(info.isSymLink() ? info.symLinkTarget() : info.filePath());
    if (target.isEmpty())
        return;
    FileIndex& index = m_window->engine().index();
    if (index.findScope(target)) {
        Toaster::make(::tr("The Item already Exists"), m_content->window(), 1500);
        return;
    }
    auto scope = std::make_shared<SearchScope>(target);
    scope->depth = 99;
    scope->type = SearchScope::Both;
    scope->removable = true;
    scope->enabled = true;
    scope->modified = true;
    if (!index.appendScope(scope))
        return;
    fillScopeTable(scopes().size() - 1);
}

void SearchSettingsPage::removeSelectedScopes()
{
    if (!m_table)
        return;
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    if (selected.isEmpty()) {
        Toaster::make(::tr("No Item Selected"), m_content->window(), 1500);
        return;
    }
    QList<int> rows;
    for (const QTableWidgetItem* item : selected) {
        if (!rows.contains(item->row()))
            rows.append(item->row());
    }
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    FileIndex& index = m_window->engine().index();
    for (const int row : qAsConst(rows)) {
        const QList<ScopePtr> all = scopes();
        if (row < 0 || row >= all.size() || !all.at(row)->removable)
            continue;
        index.removeScope(all.at(row)->path);
        m_table->removeRow(row);
    }
}

void SearchSettingsPage::resetScopes()
{
    bool confirmed = false;
    AppDialog::create(m_content, QString(), ::tr("tip_reset_scope"))
        ->addConfirm(::tr("Reset"), [&confirmed] { confirmed = true; })
        ->addCancel()
        ->make(true);
    if (!confirmed)
        return;
    m_window->engine().index().resetDefaultScopes();
    fillAllScopes();
}

void SearchSettingsPage::apply()
{
    SearchEngine& engine = m_window->engine();
    IgnoreRules rules = *engine.index().ignoreRules();
    if (auto* types = m_content->findChild<QPlainTextEdit*>(QStringLiteral("ignoreFileTypes")))
        rules.ignoreFileTypes = splitFileTypes(types->toPlainText());
    if (auto* names = m_content->findChild<QPlainTextEdit*>(QStringLiteral("ignoreDirTypes"))) {
        rules.ignoreDirNames = splitQuoted(names->toPlainText());
        removeLaterDuplicates(rules.ignoreDirNames);
    }
    engine.setIgnoreRules(rules);

    const bool rulesChanged =
        toSet(rules.ignoreFileTypes) != m_fileTypes || toSet(rules.ignoreDirNames) != m_dirNames ||
        rules.ignoreMeanless != m_ignoreMeanless || rules.ignoreFileDot != m_ignoreFileDot ||
        rules.ignoreDirDot != m_ignoreDirDot;
    FileIndex& index = engine.index();
    index.watchScopes();
    for (const ScopePtr& scope : index.scopes()) {
        bool modified = false;
        {
            QMutexLocker locker(&scope->stateLock);
            modified = scope->modified;
        }
        if (modified || rulesChanged)
            index.reindexScopeAsync(scope->path);
    }
    m_window->saveSearchSettings();
}

// ---------------------------------------------------------------------------

void QuickSearchWindow::showSearchSettings()
{
    AppDialog* dialog = AppDialog::create(this, ::tr("Settings"), QString());
    dialog->addConfirm(::tr("OK"));
    auto* content = new BaseWidget(dialog);
    content->setSize(640, 360, pt);
    auto* page = new SearchSettingsPage(this, content);
    dialog->addCustomerView(content);
    dialog->make(true);
    // However the page was closed.
    page->apply();
}
