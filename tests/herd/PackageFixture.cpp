// Writes the data files of a small herd and, worked out from the decoded
// downloads themselves, what a data package of it must hold: the input of
// the package round trip (package_roundtrip.sh), which imports the files,
// exports the package and reads it back with read_datapackage.py.
//
//   herd_package_fixture OUTDIR

#include "data/CsvExport.h"
#include "data/DataFile.h"
#include "data/RecordIndex.h"
#include "sim/LoggerStreamGenerator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cstdio>

namespace {

std::uint8_t bcd(int v)
{
    return static_cast<std::uint8_t>((v / 10) * 16 + v % 10);
}

struct Cow {
    QString name; // as the round trip names it
    int logger;
    int implant;
    QDateTime start; // logger time
    int offset;      // the UTC offset the logger's clock was set with
    int days;
    std::uint32_t seed;
};

QString iso(std::int64_t utc)
{
    return QDateTime::fromSecsSinceEpoch(utc, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

QString loggerText(std::int64_t loggerTime)
{
    return QDateTime::fromSecsSinceEpoch(loggerTime, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: herd_package_fixture OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.filePath(QStringLiteral("files")));
    // One in winter time; one started in summer time that runs past the
    // night the clocks go back (its clock keeps summer time).
    const std::vector<Cow> cows{{QStringLiteral("Berta, the first"), 12, 7,
                                 QDateTime(QDate(2024, 3, 1), QTime(6, 0)), 3600, 10, 1},
                                {QStringLiteral("Implant 8 / Logger 13"), 13, 8,
                                 QDateTime(QDate(2024, 10, 20), QTime(6, 0)), 7200, 14, 2}};
    QJsonObject animals;
    for (const Cow& cow : cows) {
        LoggerStreamGenerator generator(cow.start, 4, cow.seed);
        const std::vector<std::uint8_t> stream =
            generator.generate(static_cast<std::size_t>(cow.days) * 1440 * 17);
        QByteArray header(72, '\0');
        const auto n = static_cast<std::uint32_t>(stream.size());
        for (int i = 0; i < 4; ++i)
            header[20 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
        const int fields[6] = {cow.start.time().second(), cow.start.time().minute(),
                               cow.start.time().hour(),   cow.start.date().day(),
                               cow.start.date().month(),  cow.start.date().year() - 2000};
        for (int i = 0; i < 6; ++i)
            header[53 + i] = static_cast<char>(bcd(fields[i]));
        header[46] = static_cast<char>(cow.implant);
        header[47] = static_cast<char>(cow.logger);
        header[48] = 4;
        QByteArray bytes = header;
        bytes.append(reinterpret_cast<const char*>(stream.data()),
                     static_cast<qsizetype>(stream.size()));
        const DataDocument document(bytes);
        if (!DataFile::save(out.filePath(QStringLiteral("files/logger%1.bin").arg(cow.logger)),
                            document))
            return 1;

        const RecordIndex index(document, CivilTime::fromFields(2024, 1, 1, 0, 0, 0));
        QJsonArray samples;
        const std::size_t count = index.completeRecords();
        for (std::size_t pos = 0; pos < count; ++pos) {
            if (pos % 997 != 0 && pos + 1 != count)
                continue;
            const std::size_t r = index.timeOrderedRecord(pos);
            const RecordValues v = index.values(r);
            QStringList row{cow.name,
                            QString::number(cow.logger),
                            QString::number(cow.implant),
                            iso(index.recordTime(r) - cow.offset),
                            loggerText(index.recordTime(r)),
                            v.hasBody() ? CsvExport::temperatureText(v.bodyRaw) : QString(),
                            CsvExport::temperatureText(v.collarRaw),
                            QString::number(v.activity),
                            QString::number(v.headDown),
                            QString::number(v.headChanges)};
            samples.append(QJsonObject{{QStringLiteral("index"), static_cast<qint64>(pos)},
                                       {QStringLiteral("row"), QJsonArray::fromStringList(row)}});
        }
        QJsonArray heart;
        std::size_t values = 0;
        for (std::size_t pos = 0; pos < index.groupCount(); ++pos) {
            const std::size_t g = index.timeOrderedGroup(pos);
            for (const std::uint8_t value : index.groupValues(g)) {
                if (values % 1999 == 0)
                    heart.append(QJsonObject{
                        {QStringLiteral("index"), static_cast<qint64>(values)},
                        {QStringLiteral("row"),
                         QJsonArray::fromStringList(
                             {cow.name, QString::number(cow.logger), QString::number(cow.implant),
                              iso(index.groupTime(g) - cow.offset), loggerText(index.groupTime(g)),
                              QString::number(value)})}});
                ++values;
            }
        }
        animals.insert(
            cow.name,
            QJsonObject{{QStringLiteral("records"), static_cast<qint64>(count)},
                        {QStringLiteral("heart_rate_values"), static_cast<qint64>(values)},
                        {QStringLiteral("logger_id"), cow.logger},
                        {QStringLiteral("implant_id"), cow.implant},
                        {QStringLiteral("samples"), samples},
                        {QStringLiteral("heart_rate_samples"), heart}});
    }
    QFile expected(out.filePath(QStringLiteral("expected.json")));
    if (!expected.open(QIODevice::WriteOnly))
        return 1;
    expected.write(
        QJsonDocument(QJsonObject{{QStringLiteral("animals"), animals},
                                  {QStringLiteral("ear_tag"), QStringLiteral("DE \"0123\"")}})
            .toJson());
    return 0;
}
