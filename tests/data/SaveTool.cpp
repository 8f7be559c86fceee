// Saves a data file the way the desktop program's Save does - the data file
// and its two CSV files replaced as one - for the tests that kill a Save at
// each of its file-system calls:
//
//   harvane-test-save SOURCE.bin TARGET.bin

#include "data/CsvExport.h"
#include "data/DataFile.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: harvane-test-save SOURCE.bin TARGET.bin\n", stderr);
        return 2;
    }
    const DataFile::Loaded loaded = DataFile::load(arguments[1]);
    if (!loaded.document) {
        std::fprintf(stderr, "%s\n", qPrintable(loaded.error));
        return 1;
    }
    QString error;
    // A fixed clock: the files depend on the data alone.
    if (!CsvExport::save(arguments[2], *loaded.document, CivilTime::fromFields(2024, 3, 3, 9, 0, 0),
                         &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
