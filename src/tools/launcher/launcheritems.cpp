#include "tools/launcher/launcheritems_p.h"

#include "catalog/launcherbean.h"
#include "core/data/globals.h"
#include "core/runtime/seams.h"
#include "core/style/svg.h"
#include "tools/launcher/floatwidget.h"
#include "tools/launcher/stickylauncher.h"
#include "widget/itemviews/recyclerview.h"
#include "widget/layouts/vlayout.h"
#include "widget/text/lockedlabel.h"
#include "widget/windows/appwindow.h"

#include <QFileInfo>
#include <QPainter>
#include <QStyle>
#include <QTimer>

namespace {

// Rendered once per size: every tile of a file starts with it.
QPixmap placeholderIcon(int size)
{
    static SVG* icon = new SVG(QStringLiteral(":res/svg/img.svg"));
    static QPixmap rendered;
    static int renderedSize = 0;
    if (renderedSize != size) {
        rendered = icon->pixmap(size);
        renderedSize = size;
    }
    return rendered;
}

} // namespace

LauncherHolder::LauncherHolder(QWidget* parent, StickyLauncher* launcher, bool floatMode)
    : RecyclerViewHolder(parent), launcher(launcher), floatMode(floatMode),
      iconLabel(new LockedLabel(this)), nameLabel(new LockedLabel(this)),
      captionLabel(new LockedLabel(iconLabel))
{
    setStyleSheet(QStringLiteral("QWidget#id:hover{background:#33888888;border-radius:4px}"));
    auto* column = new VLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->QBoxLayout::setSpacing(0);
    iconLabel->setAlignment(Qt::AlignCenter);
    nameLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(iconLabel, 1);
    column->addWidget(nameLabel);

    auto* captionRow = new VLayout(iconLabel);
    captionRow->setContentsMargins(0, 0, 0, 0);
    captionRow->addStretch(1);
    captionRow->addWidget(captionLabel, 0, Qt::AlignHCenter | Qt::AlignBottom);
    captionLabel->setStyleSheet(
        QStringLiteral("QWidget#id{text-align:center;margin:0 4px;background: #80000000;"
                       "border-radius:2px;color:#eeeeee}"));
    captionLabel->setAlignment(Qt::AlignCenter);
    captionLabel->hide();
    if (floatMode)
        nameLabel->setStyleSheet(QStringLiteral("color:#ffffff"));
    // A long name must not widen the tile (or the float icon): it is cut
    // when painted, and the labels keep the whole name.
    nameLabel->setSizePolicy(QSizePolicy::Ignored, nameLabel->sizePolicy().verticalPolicy());
    nameLabel->installEventFilter(this);
    captionLabel->installEventFilter(this);
}

bool LauncherHolder::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::Paint || (watched != nameLabel && watched != captionLabel))
        return RecyclerViewHolder::eventFilter(watched, e);
    // The style sheet's background is painted before this; only the text is
    // left to draw.
    auto* label = static_cast<QLabel*>(watched);
    const QRect area = label->contentsRect();
    QPainter painter(label);
    painter.setFont(label->font());
    const QString shown = elidedItemName(label->text(), painter.fontMetrics(), area.width());
    label->style()->drawItemText(&painter, area, int(label->alignment()), label->palette(),
                                 label->isEnabled(), shown, label->foregroundRole());
    return true;
}

void LauncherHolder::setIcon(const QPixmap& icon)
{
    iconLabel->setPixmap(icon);
    if (floatMode)
        iconLabel->repaint();
}

void LauncherHolder::bind(LauncherBean* bean)
{
    item = bean;
    if (!bean)
        return;
    bean->resolve();
    const int width = launcher->itemWidth;
    const int size = qMax(1, width - (floatMode ? 8 : 4));
    QFont font = launcher->adaptor ? launcher->adaptor->font : QFont();
    if (floatMode) {
        font.setPixelSize(qMax(1, int(font.pixelSize() * 1.25)));
        font.setWeight(QFont::Bold);
        font.setStretch(87);
    } else {
        nameLabel->setStyleSheet(darkTheme || launcher->isDark()
                                     ? QStringLiteral("QWidget#id{color:#eeeeee}")
                                     : QStringLiteral("QWidget#id{color:#000000}"));
    }
    nameLabel->setFont(font);
    captionLabel->setFont(font);

    bool wantCaption = false;
    if (bean->type != LauncherBean::Tool) {
        dataId = -1;
        wantCaption = !bean->isProgram() && bean->isDir();
        nameLabel->setText(bean->displayName());
        if (iconKey != bean->path || iconSize != size) {
            iconLabel->setPixmap(placeholderIcon(size));
            iconKey.clear();
            loadIconLater(launcher->loaded ? 30 : 1000);
        } else {
            iconLabel->update();
        }
    } else {
        iconKey = QStringLiteral(".");
        iconSize = size;
        const AppInfo* info = appInfoById(bean->appId);
        setIcon(AppWindow::getIcon(info, size));
        dataId = info ? info->id : -1;
        nameLabel->setText(info ? info->name : QString());
    }
    captionLabel->setText(nameLabel->text());
    nameLabel->setToolTip(nameLabel->text());
    captionLabel->setToolTip(captionLabel->text());
    nameLabel->setVisible(launcher->settings.fileName);
    captionLabel->setVisible(!launcher->settings.fileName && wantCaption);
}

void LauncherHolder::loadIconLater(int delayMs)
{
    const QString name = nameLabel->text();
    QTimer::singleShot(delayMs, this, [this, name] {
        // Tiles are recycled: load only when this one still shows the item.
        if (!item || nameLabel->text() != name)
            return;
        const int size = qMax(1, launcher->itemWidth - (floatMode ? 8 : 4));
        if (iconKey == item->path && iconSize == size)
            return;
        iconKey = item->path;
        iconSize = size;
        setIcon(item->pixmap(size));
    });
}

LauncherAdaptor::LauncherAdaptor(RecyclerView* view, StickyLauncher* launcher)
    : RecyclerAdapter(view), m_launcher(launcher)
{
    setObjectName(QStringLiteral("LauncherAdaptor"));
}

int LauncherAdaptor::itemCount() const
{
    return m_launcher->items.size();
}

void LauncherAdaptor::onBind(RecyclerViewHolder* holder, int, int position)
{
    auto* tile = qobject_cast<LauncherHolder*>(holder);
    if (tile && position >= 0 && position < m_launcher->items.size())
        tile->bind(m_launcher->items.at(position));
}

RecyclerViewHolder* LauncherAdaptor::onCreate(QWidget* parent, int)
{
    auto* tile = new LauncherHolder(parent, m_launcher, false);
    tile->setClickCallback([this, tile](QMouseEvent* event, bool moved) {
        // The item the tile shows now: a drop may have rebound it.
        return m_launcher->showItemMenu(tile->item, tile, event, moved);
    });
    return tile;
}

QString LauncherAdaptor::itemPath(int position) const
{
    if (position < 0 || position >= m_launcher->items.size())
        return QString();
    const LauncherBean* item = m_launcher->items.at(position);
    return item->type == LauncherBean::File ? item->path : QStringLiteral(".");
}

void LauncherAdaptor::refreshIcon(const AppInfo* info)
{
    if (!info)
        return;
    if (auto* tile = qobject_cast<LauncherHolder*>(findHolder(info->id)))
        tile->setIcon(AppWindow::getIcon(info, m_launcher->itemWidth));
    for (FloatWidget* item : qAsConst(m_launcher->floatItems)) {
        if (item->bean.type == LauncherBean::Tool && item->bean.appId == info->id) {
            if (item->holder)
                item->holder->setIcon(AppWindow::getIcon(info, m_launcher->itemWidth - 4));
            break;
        }
    }
}

QString elidedItemName(const QString& name, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(name) <= width)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 && name.size() - dot <= 8 && !name.mid(dot).contains(' ')
                                  ? name.mid(dot)
                                  : QString();
    const QString stem = name.left(name.size() - extension.size());
    const int room = width - metrics.horizontalAdvance(extension);
    // The stem keeps at least a letter before the mark, else the extension
    // goes too.
    if (!extension.isEmpty() && room >= metrics.horizontalAdvance(stem.left(1) + QChar(0x2026))) {
        const QString cut = metrics.elidedText(stem, Qt::ElideMiddle, room);
        if (!cut.isEmpty() && cut != QString(QChar(0x2026)))
            return cut + extension;
    }
    return metrics.elidedText(name, Qt::ElideMiddle, width);
}

bool containsPath(const QList<LauncherBean*>& list, const LauncherBean& item)
{
    for (const LauncherBean* bean : list) {
        if (bean->path == item.path)
            return true;
    }
    return false;
}
