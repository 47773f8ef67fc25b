#pragma once

#include <QByteArray>
#include <QString>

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

// Opens (creating it and its folder) the log file `path` for appending with
// the user's rights, refusing a link or anything but a plain file. The
// descriptor, or -1 with `error` set.
int openLogAsUser(const Invoker& invoker, const QString& path, QString* error);

// The same without changing rights, for an updater that is not elevated.
int openLog(const QString& path, QString* error);

// A fresh folder only root can enter, for the update's copy: its path, or
// empty with `error` set.
QString makeStaging(QString* error);

// Copies the update under `source`, read with the user's rights and
// following no link, into the empty folder `staging`. Links and anything but
// plain files and folders fail it.
bool copyUpdateAsUser(const Invoker& invoker, const QString& source, const QString& staging,
                      QString* error);

// Removes `path` and, for a folder, everything in it, following no link
// below the folder that holds `path`.
bool removeTree(const QString& path, QString* error);

// The same with the user's rights.
bool removeTreeAsUser(const Invoker& invoker, const QString& path, QString* error);

// Starts `program` in `workDir` with the user's rights (their groups, and
// their HOME, USER and LOGNAME), detached from this process.
bool startAsUser(const Invoker& invoker, const QString& program, const QString& workDir,
                 QString* error);
