#pragma once

#include <QByteArray>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QString>

// An icon source: SVG text (recoloured on demand), an image file path, or
// image bytes. Scripts create it through the invokable constructors.
class SVG final : public QObject
{
    Q_OBJECT
public:
    // A string naming an existing file is loaded from it (its SVG text when
    // the name ends in ".svg", else kept as an image path); any other string
    // is SVG text itself.
    Q_INVOKABLE explicit SVG(QString text = QString(), QObject* parent = nullptr);
    // Image bytes (`svg` false) or SVG text encoded as UTF-8 (`svg` true).
    Q_INVOKABLE SVG(QByteArray data, bool svg);
    ~SVG() override;

    // Replaces every quoted colour literal ("#333", '#ff000080') of `text` by
    // `color` in double quotes.
    static QString recolor(const QString& text, const QString& color);

    QString text;
    QByteArray* data = nullptr;
    bool isSvg = true;

public slots:
    void setText(QString text);
    void loadFile(QString path);
    QPixmap pixmap(int px, QString color = QString());
    QIcon icon(int px, QString color = QString());
    void setColor(QString color);

private:
    void classify(const QString& source);
};
