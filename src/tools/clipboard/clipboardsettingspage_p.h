#pragma once

#include <QString>
#include <QStringList>

class AppDialog;
class BaseLineInput;
class BaseWidget;
class Clipboard;
class QMimeData;
class TableView;

// The clipboard history's settings dialog while it is open: the hotkey, the
// recording switch, the two limits, Delete All, and the recorded types
// chosen from the formats now on the clipboard.
class ClipboardSettingsPage final
{
public:
    explicit ClipboardSettingsPage(Clipboard* window);

    // Makes the dialog and its views, not shown yet.
    void build();
    // Stores what changed once the dialog closed.
    void finish();

    void initTypes();
    void fillTypeTable(TableView* table);
    void fillCurrentTypes(TableView* table);
    void addSelectedTypes();
    void removeSelectedTypes();
    // The check box filter: turning recording off asks first.
    bool confirmDisable(bool on);

    AppDialog* dialog = nullptr;
    BaseWidget* content = nullptr;
    BaseLineInput* maxCount = nullptr;
    BaseLineInput* maxDataSize = nullptr;
    TableView* supportTypes = nullptr;
    TableView* currentTypes = nullptr;

private:
    QStringList m_typesBefore; // to tell a change when the dialog closes

    // The selected rows' texts; none tells the user so.
    QStringList selectionOf(TableView* table);
    void refillTables();

    Clipboard* m_window;
};

// The rows of "Current Clipboard Types" for the clipboard's data: names in
// lower case, the Qt image as "image", empty payloads left out, a quoted
// name after "value=" as that name.
QStringList currentTypeRows(const QMimeData* mime);

// The tool's name in the catalogue; "Clipboard History" before it is there.
QString clipboardToolName();
