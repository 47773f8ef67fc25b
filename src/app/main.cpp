#include "core/appidentity.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/translations.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QtDebug>

namespace {

// The language tables: the locale's own ("zh_CN"), else its language's ("zh"),
// always with English behind them.
void loadLanguageTables()
{
    localeName = QLocale::system().name();
    languageCode = localeName.section(QLatin1Char('_'), 0, 0);
    const QString english = QStringLiteral(":res/lang/lang_en.json");
    QString table = QStringLiteral(":res/lang/lang_%1.json").arg(localeName);
    if (!QFile::exists(table))
        table = QStringLiteral(":res/lang/lang_%1.json").arg(languageCode);
    loadLanguageTable(QFile::exists(table) ? table : english);
    loadFallbackLanguageTable(english);
    appName = tr("app_name");
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    setAppIdentity();
    appElapsedTimer->start();

    if (!QDir().mkpath(dataDirPath()))
        qWarning().noquote() << QStringLiteral(" create path fail: ") + dataDirPath();
    loadLanguageTables();

    qInfo().noquote() << appName << appVersion << "data folder" << dataDirPath() << "locale"
                      << localeName;
    // The shell (tray, main window, main loop) is not part of the program yet.
    return 0;
}
