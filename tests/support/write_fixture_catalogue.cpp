// Writes the fixture catalogue as a tree of files, so that a plain static web
// server can serve it: write_fixture_catalogue <folder>.
#include "support/fixturecatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_fixture_catalogue <folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QMap<QString, QByteArray> files = testsupport::FixtureCatalogue::files();
    for (auto file = files.constBegin(); file != files.constEnd(); ++file) {
        const QString path = root + QLatin1Char('/') + file.key();
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.value()) != file.value().size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
