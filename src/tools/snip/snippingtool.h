#pragma once

#include "tools/snip/desktoppicture.h"
#include "tools/snip/selectiongeometry.h"
#include "tools/snip/snippingsettings.h"
#include "widget/windows/appwindow.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>

#include <functional>

class BaseLabel;
class BaseWidget;
class QBoxLayout;
class QKeyEvent;
struct WindowRect;

// True while the save dialog is open: the tool's Show and Hide events then
// change nothing, and the start path leaves the tool alone.
extern bool snippingBusy;

// The snipping tool: one overlay over the whole virtual desktop, made once
// and shown and hidden on every use. Each show freezes the desktop into one
// picture and lists the windows on it; the user picks a window or drags a
// region, then copies or saves it.
class SnippingTool final : public AppWindow
{
    Q_OBJECT
public:
    static constexpr int appId = SnippingToolAppId;

    SnippingTool();

    Q_INVOKABLE bool isBusing() override;
    void toggleTheme() override;

    // The chosen region as a picture; null without one.
    QPixmap croppedSelection() const;
    void copySelection();
    void saveSelection();
    // Writes the picture as PNG whatever the name's extension; on failure
    // tells the user and answers false.
    bool writeSelection(const QPixmap& picture, const QString& path);

    void loadSettings();
    void saveSettings();
    void showSettings();
    void bindSettingsPage(QWidget* page);
    // Asks over the settings dialog, then resets and shows the defaults on
    // its page.
    void confirmReset(QWidget* settingsDialog, QWidget* page);
    void resetSettings(QWidget* page = nullptr);

    bool handleKey(QKeyEvent* e);
    bool handleMouseMove();
    void updateEdgeCursor();

    QVector<QRect> screensInOverlay() const;

    // The settings by their own names (stored in `settings`).
    bool hex() const { return settings.hex; }
    bool upperHex() const { return settings.upperHex; }
    bool hideSharp() const { return settings.hideSharp; }
    bool detectWindow() const { return settings.detectWindow; }
    bool detectChildWindow() const { return settings.detectChildWindow; }
    const QString& saveName() const { return settings.saveName; }

    // One picture of all screens, kept as this use's desktop; `rect` goes
    // out as the virtual desktop.
    QPixmap grabAllScreens(QRect& rect);
    // Moves `selection` back onto the desktop and onto one screen; never
    // resizes it.
    void clampSelection();
    // The windows the last show listed, in listing order (windowRects).
    static const QList<WindowRect>& detectedWindows();

    // The state of one use, in overlay coordinates (desktop-relative).
    QRect desktopRect;
    QPixmap desktopGrab;
    float devicePixelRatio = 1.0f;
    QRect selection;
    bool selected = false;
    bool finished = false;
    bool leftPressed = false;
    bool adjusting = false;
    bool moving = false;
    bool topLevelOnly = false;
    bool forceDetect = false;
    QPoint anchor;
    QPoint pressPos;
    QPoint selectionOrigin;
    QPoint pressGlobal;
    qint64 pressTime = 0;
    QPoint cursorGlobal;
    QPoint cursorLocal;
    QColor pickedColor;
    SnippingSettings settings;

    BaseLabel* desktopLabel = nullptr;
    BaseWidget* overlay = nullptr;
    BaseLabel* keyTipLabel = nullptr;
    BaseLabel* sizeLabel = nullptr;
    BaseWidget* toolbar = nullptr;
    BaseWidget* magnifierPanel = nullptr;
    BaseLabel* zoomLabel = nullptr;
    BaseLabel* positionLabel = nullptr;
    BaseLabel* swatchLabel = nullptr;
    BaseLabel* colorLabel = nullptr;
    BaseLabel* copyTipLabel = nullptr;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Show: lists the windows, freezes the desktop; false when no screen
    // could be read.
    bool capture();
    void resetOnHide();
    void leftPress();
    bool release(QMouseEvent* e);
    void setSelection(const QRect& changed);
    void pickWindowUnderCursor();
    void nudgeSelection(int dx, int dy);
    void paintOverlay();
    void paintZoom();
    void paintSwatch();
    void buildToolbar();
    void makeToolButton(QBoxLayout* layout, const QString& icon, const char* tipKey,
                        const std::function<void()>& callback);
    void copyText(const QString& text);
    void adjustPanels();

    // Kept across shows, like the toolkit's own click state: the double click
    // that copies, and the speed of held nudge keys.
    static QPoint lastReleasePos;
    static qint64 lastReleaseTime;
    static Nudge nudge;

    DesktopPicture m_desktop;
};
