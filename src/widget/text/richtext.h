#pragma once

#include "view/bridges.h"

#include <QString>
#include <QUrl>

// A read-only rich-text view that grows to the height of its content, opens
// clicked web and mail links with the desktop's handler, and can be made
// selectable with a Copy / Select All menu.
class RichText final : public _TextBrowser
{
    Q_OBJECT
    // Written as plain text: markup shows as it stands (setHtml for rich text).
    Q_PROPERTY(QString text READ text WRITE setPlainText)

public:
    Q_INVOKABLE explicit RichText(QWidget* parent = nullptr);

public Q_SLOTS:
    QString text() const { return toPlainText(); }
    void setSelected(bool on);
    void setHandleUrl(bool on) { handleUrl = on; }
    void setAdjustContentHeight(bool on) { adjustHeightEnabled = on; }
    // Fixes the height to the content's; nothing while switched off.
    void adjustContentHeight();

private:
    void openLink(const QUrl& url);

    bool handleUrl = true;
    bool adjustHeightEnabled = true;
};

// Whether a clicked link may be handed to the desktop: http, https and mailto
// only, so that a link in downloaded content cannot start a program.
bool isOpenableLink(const QUrl& url);
