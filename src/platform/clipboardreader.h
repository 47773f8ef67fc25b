#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform {

// What one read of the clipboard found. Formats carry the names Qt gives
// them (the text types are "text/plain", "text/x-moz-url" is
// "text/uri-list"), in the owner's order, without repeats.
struct ClipboardSnapshot
{
    enum Outcome
    {
        Read,     // formats and the payloads asked for
        NoOwner,  // nobody holds the clipboard
        Unlisted, // the owner lists no formats (yet)
        TimedOut, // the owner did not answer in time
        Changed,  // the owner changed while it was read
        Failed,   // no display, or the read was stopped
    };
    Outcome status = Failed;
    QStringList formats;
    // Payloads by format name. "text/plain" is the clipboard's text as
    // UTF-8, taken from the best text type the owner offers; a payload
    // larger than its bound is left out.
    QHash<QString, QByteArray> payloads;
};

// One format to fetch and the most bytes it may have (-1: no bound).
struct ClipboardWant
{
    QString format;
    qint64 maxBytes = -1;
};

// Decides, on the reader's thread, which formats to fetch from the list.
using ClipboardChooser = std::function<QList<ClipboardWant>(const QStringList& formats)>;
// Gets the finished read, on the reader's thread.
using ClipboardDone = std::function<void(ClipboardSnapshot snapshot)>;

// Reads the system clipboard away from the GUI thread. An owner that does
// not answer costs one bounded wait per read; the GUI thread never waits.
class ClipboardReader : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ClipboardReader() override;

    // Reads the clipboard now; `done` runs once with what was found. A read
    // asked for while another runs waits for it.
    virtual void read(ClipboardChooser choose, ClipboardDone done) = 0;

    // ms on std::chrono::steady_clock, the clock of ownerChanged().
    static qint64 steadyMs();

signals:
    // The clipboard has a new owner, seen by the reader at `seenAtMs`
    // (steadyMs()); sent from the reader's thread.
    void ownerChanged(qint64 seenAtMs);
};

struct ClipboardReaderLimits
{
    int requestMs = 1000; // one answer of the owner, or one piece of a long one
    int readMs = 10000;   // all of one read
};

// `items` without repeats, each where it first comes. Each is looked up in a
// set of those seen: an owner may offer tens of thousands of targets, and a
// search of the list for each would grow with their square.
template <typename T> QList<T> withoutRepeats(const QList<T>& items)
{
    QList<T> out;
    QSet<T> seen;
    seen.reserve(items.size());
    for (const T& item : items) {
        if (seen.contains(item))
            continue;
        seen.insert(item);
        out.append(item);
    }
    return out;
}

// The formats of an owner's targets, by their atoms' names: the names Qt
// gives them, each once where it first comes, in the owner's order; a
// nameless target is left out.
QStringList clipboardFormats(const QList<QByteArray>& targetNames);

// The reader on its own X connection, or null where there is no X display.
std::unique_ptr<ClipboardReader> createClipboardReader(ClipboardReaderLimits limits = {});

} // namespace platform
