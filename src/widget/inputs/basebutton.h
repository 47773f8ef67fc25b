#pragma once

#include "view/bridges.h"

#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's push button. It clicks on Enter/Return and on a left release
// inside it, and then drops its focus and hover look; its icon size is kept
// in pt or px and converted again after every DPI change.
class BaseButton : public _BaseButton
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit BaseButton(QWidget* parent = nullptr, const QString& text = QString());

    // The icon size as last given through this class ({pt, -1} until then).
    AutoSize autoIconSize() const { return m_iconSize; }

    // Qt's forms, hidden by the slots of the same names.
    using QAbstractButton::setIcon;
    using QAbstractButton::setIconSize;

public Q_SLOTS:
    void setIconSize(const QString& string);
    void setIconSize(int size);
    // An empty size gives the icon the button's current size.
    void setIcon(const QString& icon, const QString& size);
    void setIcon(const QPixmap& icon, const QString& size);
    // An empty size, or one of 0 or less, leaves the icon size alone.
    void setIcon(const QIcon& icon, const QString& size);
    void setIcon(const QIcon& icon, int size);
    void setIcon(const QIcon& icon);
    // A QStyle::StandardPixmap of the application style.
    void setStandardIcon(int icon, const QString& size = QString());
    // A size of 0 gives the icon the button's current size.
    void setIcon(const QString& icon, int size = 0);
    bool sendCustomerEvent(CustomerEvent* e) override;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void applyScale() override;

private:
    void applyIconSize();
    void fitIconToButton();
    // An empty size text gives the icon the button's current size.
    void setIconSizeOrFit(const QString& size);

    AutoSize m_iconSize;
};
