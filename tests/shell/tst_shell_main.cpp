#include "core/data/appidentity.h"
#include "core/data/translations.h"
#include "shell/mainapplication.h"
#include "support/recordinginstance.h"
#include "support/testclasses.h"

QObject* createCommandLineTest();
QObject* createMainApplicationTest();
QObject* createTrayMenuTest();
QObject* createAppStartTest();
QObject* createStartupTest();
QObject* createToolStartTest();

// The shell's classes share one executable whose application object is the
// program's own, with a stand-in for the single-instance layer.
int main(int argc, char* argv[])
{
    testsupport::TestEnvironment environment;
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    MainApplication app(argc, argv, new testsupport::RecordingInstance(true));
    setAppIdentity();
    loadFallbackLanguageTable(QStringLiteral(":res/lang/lang_en.json"));
    return testsupport::runTestClasses(
        app.arguments(), {createCommandLineTest, createMainApplicationTest, createTrayMenuTest,
                          createAppStartTest, createStartupTest, createToolStartTest});
}
