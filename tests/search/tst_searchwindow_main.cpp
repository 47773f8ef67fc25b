#include "core/data/translations.h"
#include "support/testclasses.h"

QObject* createSpecialItemsTest();
QObject* createQuickSearchWindowTest();
QObject* createFavoritesTest();
QObject* createSettingsPageTest();

// The quick search window with its rows, favourites and settings page.
int main(int argc, char* argv[])
{
    testsupport::TestEnvironment environment;
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    useReversibleFileNames();
    setAppIdentity();
    loadFallbackLanguageTable(QStringLiteral(":res/lang/lang_en.json"));
    return testsupport::runTestClasses(app.arguments(),
                                       {createSpecialItemsTest, createQuickSearchWindowTest,
                                        createFavoritesTest, createSettingsPageTest});
}
