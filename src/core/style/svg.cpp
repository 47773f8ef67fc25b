#include "core/style/svg.h"

#include "core/data/fileio.h"

#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace {

// A quoted colour literal: quotes, "#", letters or digits, quotes. A quoted
// reference to an element id has the same shape and is replaced too.
const QRegularExpression& colorLiteral()
{
    static const QRegularExpression re(QStringLiteral("[\"']+#[0-9a-zA-Z]+[\"']+"));
    return re;
}

QPixmap fitImage(const QPixmap& image, int px)
{
    // No size asked: the picture's own, as for SVG text.
    if (image.isNull() || px <= 0)
        return image;
    return image.scaled(px, px, Qt::KeepAspectRatio, Qt::FastTransformation);
}

} // namespace

SVG::SVG(QString text, QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("SVG"));
    classify(text);
}

SVG::SVG(QByteArray data, bool svg) : QObject(nullptr)
{
    setObjectName(QStringLiteral("SVG"));
    if (svg)
        classify(QString::fromUtf8(data));
    else
        this->data = new QByteArray(data);
}

SVG::~SVG()
{
    delete data;
}

void SVG::classify(const QString& source)
{
    if (!source.isEmpty() && QFileInfo(source).isFile())
        loadFile(source);
    else
        text = source;
}

QString SVG::recolor(const QString& text, const QString& color)
{
    // Built by hand: QString::replace would read "\1" in `color` as a back-reference.
    const QString replacement = QLatin1Char('"') + color + QLatin1Char('"');
    QString result;
    result.reserve(text.size());
    int last = 0;
    QRegularExpressionMatchIterator it = colorLiteral().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += text.midRef(last, match.capturedStart() - last);
        result += replacement;
        last = match.capturedEnd();
    }
    result += text.midRef(last);
    return result;
}

void SVG::setText(QString text)
{
    this->text = text;
    isSvg = true;
}

void SVG::loadFile(QString path)
{
    if (path.endsWith(QLatin1String(".svg"))) {
        isSvg = true;
        text = readTextFile(path);
    } else {
        isSvg = false;
        text = path;
    }
}

QPixmap SVG::pixmap(int px, QString color)
{
    if (data) {
        QPixmap image;
        image.loadFromData(*data);
        return fitImage(image, px);
    }
    if (!isSvg)
        return fitImage(QPixmap(text), px);

    if (!color.isEmpty())
        text = recolor(text, color);
    QSvgRenderer renderer(text.toUtf8());
    const QSize size = px != 0 ? QSize(px, px) : renderer.defaultSize();
    QPixmap pixmap(size);
    if (pixmap.isNull())
        return pixmap;
    pixmap.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    return pixmap;
}

QIcon SVG::icon(int px, QString color)
{
    return QIcon(pixmap(px, color));
}

void SVG::setColor(QString color)
{
    text = recolor(text, color);
}
