#include "widget/inputs/basebutton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>

namespace {

QIcon iconFromFile(const QString& file)
{
    QIcon icon;
    icon.addFile(file, QSize(), QIcon::Normal, QIcon::Off);
    return icon;
}

} // namespace

BaseButton::BaseButton(QWidget* parent, const QString& text) : _BaseButton(parent)
{
    setObjectName(QStringLiteral("BaseButton"));
    setText(text);
}

void BaseButton::setIconSize(const QString& string)
{
    m_iconSize = AutoSize(string);
    applyIconSize();
}

void BaseButton::setIconSize(int size)
{
    m_iconSize = {pt, size};
    applyIconSize();
}

void BaseButton::setIcon(const QString& icon, const QString& size)
{
    QAbstractButton::setIcon(iconFromFile(icon));
    setIconSizeOrFit(size);
}

void BaseButton::setIcon(const QPixmap& icon, const QString& size)
{
    QAbstractButton::setIcon(QIcon(icon));
    setIconSizeOrFit(size);
}

void BaseButton::setIcon(const QIcon& icon, const QString& size)
{
    QAbstractButton::setIcon(icon);
    if (!size.isEmpty())
        setIconSize(size);
}

void BaseButton::setIcon(const QIcon& icon, int size)
{
    QAbstractButton::setIcon(icon);
    if (size > 0)
        setIconSize(size);
}

void BaseButton::setIcon(const QIcon& icon)
{
    QAbstractButton::setIcon(icon);
}

void BaseButton::setStandardIcon(int icon, const QString& size)
{
    QAbstractButton::setIcon(
        QApplication::style()->standardIcon(QStyle::StandardPixmap(icon), nullptr, nullptr));
    setIconSizeOrFit(size);
}

void BaseButton::setIcon(const QString& icon, int size)
{
    QAbstractButton::setIcon(iconFromFile(icon));
    if (size == 0)
        fitIconToButton();
    else
        setIconSize(size);
}

bool BaseButton::sendCustomerEvent(CustomerEvent* e)
{
    return _BaseButton::sendCustomerEvent(e);
}

void BaseButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->pos())) {
        // A clicked handler may close the window; closing deletes later, but
        // a handler that deletes the button at once must not take us along.
        QPointer<BaseButton> guard(this);
        click();
        if (!guard)
            return;
        clearFocus();
    }
    // Qt's own release handling then finds the button no longer down and
    // does not click a second time.
    _BaseButton::mouseReleaseEvent(e);
}

void BaseButton::keyPressEvent(QKeyEvent* e)
{
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) {
        _BaseButton::keyPressEvent(e);
        return;
    }
    QPointer<BaseButton> guard(this);
    click();
    if (!guard)
        return;
    // The bridge's steps without QPushButton's handler: an auto-default
    // button (every button inside a QDialog) would click a second time there,
    // and an ignored Enter would reach the dialog, which clicks its default
    // button.
    reportKeyPress(e);
    e->accept();
}

void BaseButton::applyScale()
{
    const int size = convertUnit(m_iconSize.value, m_iconSize.unit, px, this);
    if (size > 0)
        QAbstractButton::setIconSize(QSize(size, size));
}

void BaseButton::applyIconSize()
{
    const int size = convertUnit(m_iconSize.value, m_iconSize.unit, px, this);
    QAbstractButton::setIconSize(QSize(size, size));
}

void BaseButton::fitIconToButton()
{
    QAbstractButton::setIconSize(size());
}

void BaseButton::setIconSizeOrFit(const QString& size)
{
    if (size.isEmpty())
        fitIconToButton();
    else
        setIconSize(size);
}
