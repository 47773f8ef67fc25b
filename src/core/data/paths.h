#pragma once

#include <QStandardPaths>
#include <QString>

// The data folder: ".Brimlet" in the home folder, without a trailing slash.
// Computed once per run; not created here.
QString dataDirPath();

// Settings files "<data>/bdb/<token>.bdb"; each call makes sure "<data>/bdb"
// exists (a failure is logged and the path still returned).
QString globalConfigPath();
QString shortcutConfigPath();
QString appConfigPath(int appId);

// The backup of the global configuration, outside the data folder.
QString globalBackupPath();

// The applications menu folder; with `sub` our own subfolder, created when missing.
QString programsMenuPath(bool sub = false);

QString standardPath(QStandardPaths::StandardLocation location);
QString homeDirName();
