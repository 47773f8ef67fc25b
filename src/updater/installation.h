#pragma once

#include <QString>

#include <functional>

// An install of new files into an installation folder is one transaction:
// whatever point a kill or a power cut stops it at, the next run of the
// updater or the program's start-up finds the installation either entirely
// old or entirely new.
//
// All of it happens in a folder inside the installation (on the same file
// system, so that a rename is atomic): the new files are copied there first;
// only then is a record written that lists the files being replaced; the
// replaced files are moved there, not deleted, until the record says the
// install committed.

// The folder inside the installation that an install keeps its work in.
QString stagingFolder(const QString& target);

// Asked before each file (by relative path) goes into place; false fails the
// install there and undoes it.
using PlacingCheck = std::function<bool(const QString& relativePath)>;

// Installs every file under `source` over `target` (after finishing or undoing
// an earlier install that was stopped). False with `error` set when it failed;
// the installation is then as it was. Symbolic links in the update, and
// installed folders that are links, are refused.
bool installFiles(const QString& source, const QString& target, QString* error,
                  const PlacingCheck& placing = {});

// What recovering an installation found and did.
struct InstallRecovery
{
    bool ok = true;       // false: left as found, for a later try (see `error`)
    bool found = false;   // an unfinished install was there
    bool changed = false; // files of the installation were moved back or forward
    QString what;         // for the log: what was found and done
    QString error;
    // With ok false: this process lacks the rights to change the
    // installation or the install's folder, which are the administrator's.
    bool denied = false;
    // With ok false: another process holds the installation (an install or a
    // recovery that still runs) and did not let go in the time allowed.
    bool busy = false;
};

// Finishes (or, where it cannot be finished, undoes) an install into `target`
// that was stopped, and removes what it left. Waits at most `lockWaitMs` for
// an updater that is installing right now; ok false and `busy` when it still
// runs.
// An install's folder that is another user's is left as it is (ok false);
// a link or a file in its place is kept aside. A record that cannot be taken
// is kept aside beside it; the install is finished from its folder where
// that shows what is left for certain, else the folder goes aside too and
// later installs proceed (ok true, `what` says which). Only the newest of
// what was kept aside stays. Run by another user than root on root's
// installation it fails with `denied` set.
InstallRecovery recoverInstall(const QString& target, int lockWaitMs = 30000);
