#pragma once

#include "search/index/searchscope.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QuickSearchWindow;
class TableView;
class QWidget;

// The texts of the ignore-list inputs. splitQuoted reads folder names:
// double quotes keep spaces, "\" is "/", and a name with a "/" inside
// becomes a path suffix ("/a/b"). joinQuoted writes a list back, quoting
// items that hold a space.
QStringList splitQuoted(const QString& text);
QString joinQuoted(const QStringList& list, const QString& separator);
// The file-types input: ";" separates like a space, and only letters,
// digits and ".-_@# " count.
QStringList splitFileTypes(const QString& text);

// The content of the search settings page, bound to the window's settings
// while it lives; apply() completes the change when the page closes.
class SearchSettingsPage final : public QObject
{
    Q_OBJECT

public:
    // Inflates the page into `content` and fills it from the window.
    SearchSettingsPage(QuickSearchWindow* window, QWidget* content);

    TableView* table() const { return m_table; }

    // Fills (adding it if needed) the table row of scope `row`.
    void fillScopeTable(int row);
    void fillAllScopes();
    void addScope(const QString& path);
    void removeSelectedScopes();
    // Asks, then puts back the default scopes.
    void resetScopes();
    // The ignore lists from the inputs, the scopes watched and re-indexed
    // where a change needs it, everything saved.
    void apply();

private:
    void onCellChanged(int row, int column);
    void onCellDoubleClicked(int row, int column);
    bool showTableMenu();
    QList<ScopePtr> scopes() const;

    QuickSearchWindow* m_window;
    QWidget* m_content;
    TableView* m_table = nullptr;
    bool m_filling = false;
    // What the ignore rules were when the page opened.
    QSet<QString> m_fileTypes;
    QSet<QString> m_dirNames;
    bool m_ignoreMeanless = true;
    bool m_ignoreFileDot = true;
    bool m_ignoreDirDot = true;
    // Bound to the check boxes.
    bool m_checkFileDot = true;
    bool m_checkDirDot = true;
    bool m_checkMeanless = true;
    bool m_checkFuzzy = true;
};
