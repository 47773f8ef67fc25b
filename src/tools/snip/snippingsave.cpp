// The snipping tool's save and settings.
#include "tools/snip/snippingtool.h"

#include "core/data/apptime.h"
#include "core/data/fileutil.h"
#include "core/data/globals.h"
#include "core/data/translations.h"
#include "script/layout/inflater.h"
#include "script/objects/viewhelper.h"
#include "widget/containers/basewidget.h"
#include "widget/inputs/basebutton.h"
#include "widget/inputs/baselineinput.h"
#include "widget/inputs/checkbox.h"
#include "widget/inputs/shortcutview.h"
#include "widget/windows/appdialog.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QPointer>

namespace {

// The picture as PNG bytes, or the encoder's complaint.
QByteArray pngBytes(const QPixmap& picture, QString* error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture.toImage())) {
        *error = writer.errorString();
        return QByteArray();
    }
    return bytes;
}

} // namespace

void SnippingTool::saveSelection()
{
    const QPixmap picture = croppedSelection();
    if (picture.isNull())
        return;
    const QString name =
        saveNameFor(settings.saveName, QDateTime::fromMSecsSinceEpoch(currentMSecsSinceEpoch()));
    snippingBusy = true;
    // Over the overlay, which stays on top of every other window.
    const QString path =
        QFileDialog::getSaveFileName(this, QString(), pathInLastDir(name, lastDir), QString());
    if (!path.isEmpty())
        rememberLastDir(QFileInfo(path).absolutePath());
    snippingBusy = false;
    if (path.isEmpty())
        return;
    if (writeSelection(picture, path))
        hide();
}

bool SnippingTool::writeSelection(const QPixmap& picture, const QString& path)
{
    QString error;
    const QByteArray bytes = pngBytes(picture, &error);
    // All or nothing: a full disk leaves any earlier file as it was.
    if (!bytes.isEmpty() && replaceFile(path, bytes, &error))
        return true;
    qWarning("snipping tool: cannot save %s: %s", qPrintable(path), qPrintable(error));
    // The region stays on screen, so nothing is lost: the user can try again.
    AppDialog::create(this, ::tr("Save Failed"),
                      QStringLiteral("%1<br>%2").arg(path.toHtmlEscaped(), error.toHtmlEscaped()))
        ->addConfirm()
        ->make(false);
    return false;
}

void SnippingTool::loadSettings()
{
    settings = SnippingSettings::load(config);
}

void SnippingTool::saveSettings()
{
    settings.save(config);
    syncConfig();
}

void SnippingTool::showSettings()
{
    AppDialog* settingsDialog = AppDialog::create(this, ::tr("Settings"), QString(), false);
    settingsDialog->addConfirm(::tr("OK"));
    auto* page = new BaseWidget(settingsDialog);
    inflateLayout(QStringLiteral(":res/layout/settings_snipping.json"), page);
    bindSettingsPage(page);
    QPointer<AppDialog> guard(settingsDialog);
    if (auto* reset = page->findChild<BaseButton*>(QStringLiteral("reset"))) {
        connect(reset, &QAbstractButton::clicked, settingsDialog, [this, guard, page] {
            if (guard)
                confirmReset(guard, page);
        });
    }
    settingsDialog->addCustomerView(page);
    settingsDialog->make(true);
    saveSettings();
}

void SnippingTool::bindSettingsPage(QWidget* page)
{
    if (auto* shortcut = page->findChild<ShortcutView*>(QStringLiteral("shortcut")))
        bindShortcutView(shortcut, appId);
    const std::pair<const char*, bool*> boxes[] = {
        {"hideSharp", &settings.hideSharp},
        {"upperHex", &settings.upperHex},
        {"detectWindow", &settings.detectWindow},
        {"detectChildWindow", &settings.detectChildWindow},
    };
    for (const auto& [name, member] : boxes) {
        if (auto* box = page->findChild<CheckBox*>(QLatin1String(name)))
            bindCheckButton(box, member);
    }
    if (auto* input = page->findChild<BaseLineInput*>(QStringLiteral("saveName"))) {
        // Bound again after a reset: one connection, not two.
        QObject::disconnect(input, &QLineEdit::textChanged, this, nullptr);
        input->setText(settings.saveName);
        connect(input, &QLineEdit::textChanged, this,
                [this](const QString& text) { settings.saveName = text; });
    }
}

void SnippingTool::confirmReset(QWidget* settingsDialog, QWidget* page)
{
    QPointer<QWidget> livePage(page);
    AppDialog::create(settingsDialog, QString(), ::tr("tip_reset"))
        ->addConfirm(::tr("Reset"),
                     [this, livePage] {
                         if (livePage)
                             resetSettings(livePage);
                     })
        ->addCancel(::tr("Cancel"))
        ->make(true);
}

void SnippingTool::resetSettings(QWidget* page)
{
    // Every key goes, the window's own ones too.
    config.setText(QStringLiteral("{}"));
    loadSettings();
    if (page)
        bindSettingsPage(page);
    saveSettings();
}
