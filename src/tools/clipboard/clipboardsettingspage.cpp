// The settings dialog of the clipboard history.
#include "core/data/translations.h"
#include "core/runtime/seams.h"
#include "core/style/stylesheet.h"
#include "script/layout/inflater.h"
#include "tools/clipboard/clipboardhistory.h"
#include "tools/clipboard/clipboardsettingspage_p.h"
#include "tools/clipboard/clipboardwindow.h"
#include "widget/containers/basewidget.h"
#include "widget/display/toaster.h"
#include "widget/inputs/basebutton.h"
#include "widget/inputs/baselineinput.h"
#include "widget/inputs/checkbox.h"
#include "widget/inputs/shortcutview.h"
#include "widget/itemviews/tableview.h"
#include "widget/itemviews/tableviewitem.h"
#include "widget/windows/appdialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QPointer>

namespace {

const QString dimmed = QStringLiteral("#888888");

void fillTable(TableView* table, const QStringList& rows, const QStringList& dimmedRows)
{
    table->setColumnCount(1);
    table->setRowCount(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        auto* item = new TableViewItem(nullptr, rows.at(i));
        item->setEditable(false);
        if (dimmedRows.contains(rows.at(i)))
            item->setForeground(parseColorString(dimmed));
        table->setItem(i, 0, item);
    }
}

QStringList selectedTexts(TableView* table)
{
    QStringList out;
    for (QTableWidgetItem* item : table->selectedItems())
        out << item->text();
    return out;
}

void prepareTable(TableView* table)
{
    table->hideHeader();
    table->setColumnCount(1);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

} // namespace

QString clipboardToolName()
{
    const AppInfo* info = appInfoById(Clipboard::appId);
    return info && !info->name.isEmpty() ? info->name : tr("Clipboard History");
}

QStringList currentTypeRows(const QMimeData* mime)
{
    QStringList rows;
    if (!mime)
        return rows;
    for (const QString& format : mime->formats()) {
        QString t = format.toLower();
        if (t == QLatin1String("application/x-qt-image")) {
            t = QStringLiteral("image");
        } else {
            if (mime->data(t).isEmpty())
                continue;
            // A quoted name after "value=": the name itself.
            const int quote = t.indexOf(QLatin1Char('"'));
            if (quote >= 0)
                t = t.mid(quote + 1).chopped(1);
        }
        rows << t;
    }
    return rows;
}

ClipboardSettingsPage::ClipboardSettingsPage(Clipboard* window) : m_window(window) {}

void ClipboardSettingsPage::initTypes()
{
    if (m_window->config.isObject() && m_window->config.contains("types"))
        m_window->config.remove("types");
    m_window->history->settings.types = defaultClipTypes();
}

void ClipboardSettingsPage::fillTypeTable(TableView* table)
{
    fillTable(table, m_window->history->settings.types, {QStringLiteral("text/plain")});
}

void ClipboardSettingsPage::fillCurrentTypes(TableView* table)
{
    const QStringList rows = currentTypeRows(QGuiApplication::clipboard()->mimeData());
    if (rows.isEmpty())
        return;
    fillTable(table, rows, m_window->history->settings.types);
}

QStringList ClipboardSettingsPage::selectionOf(TableView* table)
{
    const QStringList selected = selectedTexts(table);
    if (selected.isEmpty())
        Toaster::make(tr("No Item Selected"), dialog, 1500);
    return selected;
}

void ClipboardSettingsPage::refillTables()
{
    fillTypeTable(supportTypes);
    fillCurrentTypes(currentTypes);
}

void ClipboardSettingsPage::addSelectedTypes()
{
    const QStringList selected = selectionOf(currentTypes);
    if (selected.isEmpty())
        return;
    QStringList& types = m_window->history->settings.types;
    for (const QString& type : selected) {
        if (!types.contains(type))
            types << type;
    }
    refillTables();
}

void ClipboardSettingsPage::removeSelectedTypes()
{
    const QStringList selected = selectionOf(supportTypes);
    if (selected.isEmpty())
        return;
    QStringList& types = m_window->history->settings.types;
    for (const QString& type : selected) {
        if (type != QLatin1String("text/plain"))
            types.removeAll(type);
    }
    refillTables();
}

bool ClipboardSettingsPage::confirmDisable(bool on)
{
    if (on)
        return true;
    bool keepOn = true;
    AppDialog::create(dialog, tr("Operation Confirm"),
                      trWithArg(QStringLiteral("reg_tip_disable"), clipboardToolName()))
        ->addConfirm(tr("OK"), [&keepOn] { keepOn = false; })
        ->addCancel(tr("Cancel"))
        ->make(true);
    return keepOn;
}

void ClipboardSettingsPage::build()
{
    dialog = AppDialog::create(m_window, tr("Settings"), QString());
    dialog->addConfirm(tr("OK"));
    content = new BaseWidget;
    content->setMinSize(640, 360, pt);
    inflateLayout(QStringLiteral(":res/layout/settings_clipboard.json"), content);

    ClipboardSettings& settings = m_window->history->settings;
    if (auto* shortcut = content->findChild<ShortcutView*>(QStringLiteral("shortcut")))
        bindShortcutView(shortcut, Clipboard::appId);
    if (auto* enable = content->findChild<CheckBox*>(QStringLiteral("enable"))) {
        enable->setText(trWithArg(QStringLiteral("reg_enable"), clipboardToolName()));
        QPointer<Clipboard> window(m_window);
        bindCheckButton(enable, &settings.enabled, [this, window](bool on) {
            const bool result = confirmDisable(on);
            if (window) {
                window->config.put("on", qint64(result ? 1 : 0));
                window->syncConfig();
            }
            return result;
        });
    }
    maxCount = content->findChild<BaseLineInput*>(QStringLiteral("maxCount"));
    maxDataSize = content->findChild<BaseLineInput*>(QStringLiteral("maxDataSize"));
    maxCount->setText(QString::number(settings.maxCount));
    maxDataSize->setText(QString::number(settings.maxDataSize));
    m_typesBefore = settings.types;

    supportTypes = content->findChild<TableView*>(QStringLiteral("supportTypes"));
    currentTypes = content->findChild<TableView*>(QStringLiteral("currentTypes"));
    prepareTable(supportTypes);
    prepareTable(currentTypes);
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, currentTypes,
                     [this] { fillCurrentTypes(currentTypes); });
    fillTypeTable(supportTypes);
    fillCurrentTypes(currentTypes);

    auto button = [this](const char* id) {
        return content->findChild<BaseButton*>(QLatin1String(id));
    };
    button("add")->setLeftClickHandler([this] {
        addSelectedTypes();
        return true;
    });
    button("remove")->setLeftClickHandler([this] {
        removeSelectedTypes();
        return true;
    });
    button("deleteAll")->setLeftClickHandler([this] {
        AppDialog::create(dialog, tr("Operation Confirm"), tr("reg_delete_all"))
            ->addConfirm(tr("Delete All"), [this] { m_window->history->deleteAllClipData(); })
            ->addCancel()
            ->make(true);
        return true;
    });
    button("reset")->setLeftClickHandler([this] {
        AppDialog::create(dialog, QString(), tr("tip_reset"))
            ->addConfirm(tr("Reset"),
                         [this] {
                             initTypes();
                             fillTypeTable(supportTypes);
                         })
            ->addCancel()
            ->make(true);
        return true;
    });
    dialog->addCustomerView(content);
}

void ClipboardSettingsPage::finish()
{
    ClipboardSettings& settings = m_window->history->settings;
    const int n = clampedCount(maxCount->text());
    const int m = clampedDataSize(maxDataSize->text());
    if (n != settings.maxCount) {
        settings.maxCount = n;
        m_window->config.put("maxCount", qint64(n));
    }
    if (m != settings.maxDataSize) {
        settings.maxDataSize = m;
        m_window->config.put("maxDataSize", qint64(m));
    }
    // The lists themselves: a hash of them could collide.
    if (settings.types != m_typesBefore)
        m_window->config.put("types", settings.types);
    m_window->syncConfig();
}

bool Clipboard::showSettings()
{
    ClipboardSettingsPage page(this);
    page.build();
    QPointer<Clipboard> alive(this);
    page.dialog->make(true);
    if (alive)
        page.finish();
    return true;
}
