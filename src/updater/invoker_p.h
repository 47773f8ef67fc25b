#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <sys/types.h>
#include <vector>

// The user an updater run as administrator works for. Their folders (the
// update, the work folder, the log's) are theirs to change while the updater
// runs: a link or a swapped folder there must not turn a write, a read or a
// removal by root into one anywhere else. So whatever touches those folders
// runs in a child process with the user's own rights, and the update is
// copied into a folder only root can write before any of it is installed.
struct Invoker
{
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    QByteArray name;
    QByteArray home;
    // Their display and desktop bus as NAME=value, for the program started
    // after the update: pkexec gives the updater none of its caller's.
    QList<QByteArray> session;
};

enum class Elevation
{
    None,       // not root, or root for root: the folders are the caller's own
    ForUser,    // root for `invoker`
    UnknownUser // root for a user id that names no user: nothing is done for it
};

// Whether this process runs as root for another user, and for whom.
// `source` is the update's folder; `error` says why for UnknownUser.
Elevation findInvoker(const QString& source, Invoker* invoker, QString* error);

// What the program started after an update needs of the user's session.
constexpr const char* sessionNames[] = {"DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR",
                                        "DBUS_SESSION_BUS_ADDRESS"};

// The user's DISPLAY, XAUTHORITY, XDG_RUNTIME_DIR and
// DBUS_SESSION_BUS_ADDRESS as NAME=value, read from the environment of the
// running process `pid` when that process is theirs. Values with a control
// character or of an unlikely length are left out.
QList<QByteArray> sessionEnvironment(const Invoker& invoker, qint64 pid);

// How long root waits for a step it runs as the user (below): the user can
// stop that process, or keep it waiting on something of theirs. A step
// still running then is ended and fails.
constexpr int userStepMs = 30000;

// Runs `work` in a child process with the user's rights and no way back to
// root: true when it ended well, else false with its text in `error`.
bool runAsUser(const Invoker& invoker, const std::function<QString()>& work, QString* error,
               int boundMs = userStepMs);

// Opens (creating it and its folder) the log file `path` for appending with
// the user's rights, refusing a link or anything but a plain file. The
// descriptor, or -1 with `error` set.
int openLogAsUser(const Invoker& invoker, const QString& path, QString* error,
                  int boundMs = userStepMs);

// The plain file whose descriptor `send`, in the user's process, passes on
// over the socket it gets (see openLogAsUser), or -1 with `error` set.
int receiveFileFromUser(const Invoker& invoker, const std::function<int(int)>& send, QString* error,
                        int boundMs = userStepMs);

// The same without changing rights, for an updater that is not elevated.
int openLog(const QString& path, QString* error);

// A fresh folder only root can enter, for the update's copy, in `root`: its
// path, or empty with `error` set. It stays locked until this process ends;
// the folders earlier updaters left there, which none holds any more, are
// removed first.
QString makeStaging(QString* error, const QString& root = QStringLiteral("/var/tmp"));

// How much of the staging file system the copy of an update may take, and
// how long the user's side of it may keep us waiting.
struct CopyLimits
{
    // The whole update, each file and folder counted at least as a block.
    // An installation is tens of MB: this leaves it room to grow, while a
    // file that grows as we read it ends the copy early.
    qint64 maxBytes = qint64(1) << 30;
    // Left free on the staging file system for everyone else; -1 for a
    // tenth of it, at most 256 MB.
    qint64 keepFree = -1;
    // The same in files and folders (inodes), where the file system counts
    // them; -1 for a tenth of them, at most 65536.
    qint64 keepFreeEntries = -1;
    // The user's process is given up when it sends nothing for this long,
    int stallMs = 30000;
    // and the whole copy when it takes longer than this, however the user's
    // side paces it: a reader the user lets run a moment before each stall
    // bound ends would else hold root for hours. The largest update allowed
    // fits at 1.8 MB/s, slower than any disk an update is unpacked on; one
    // of tens of MB takes seconds.
    int totalMs = 10 * 60 * 1000;
};

// Copies the update under `source`, read with the user's rights and
// following no link, into the empty folder `staging`. Links, anything but
// plain files and folders, an update deeper than maxUpdateFolders, and
// passing `limits` fail it.
bool copyUpdateAsUser(const Invoker& invoker, const QString& source, const QString& staging,
                      QString* error, const CopyLimits& limits = CopyLimits());

// The same with `send` in the user's process in place of the read of their
// folder: it writes the copy's stream to the descriptor it gets.
bool receiveUpdateFromUser(const Invoker& invoker, const std::function<int(int)>& send,
                           const QString& staging, const CopyLimits& limits, QString* error);

// Removes `path` and, for a folder, everything in it, following no link
// below the folder that holds `path`, however deep it goes.
bool removeTree(const QString& path, QString* error);

// The same with the user's rights.
bool removeTreeAsUser(const Invoker& invoker, const QString& path, QString* error,
                      int boundMs = userStepMs);

// Starts `program` in `workDir` with the user's rights (their groups, their
// HOME, USER and LOGNAME, and their session), detached from this process,
// with the umask, resource limits, cgroup and scheduling its caller had.
bool startAsUser(const Invoker& invoker, const QString& program, const QString& workDir,
                 QString* error, int boundMs = userStepMs);
