#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <functional>

class QMimeData;

// A read-only plain-text view that is no toolkit view: it grows to its content
// and lets its owner decide what a copy or drag of its selection carries.
class TextView final : public QPlainTextEdit
{
    Q_OBJECT

public:
    TextView(const QString& text, QWidget* parent);

    // What a copy or drag of the selection carries. Each call must return a
    // new object: the clipboard or the drag takes it and deletes it.
    std::function<QMimeData*(const TextView* view)> mimeDataProducer;

protected:
    QMimeData* createMimeDataFromSelection() const override;

private Q_SLOTS:
    void adjustContentHeight();
};
