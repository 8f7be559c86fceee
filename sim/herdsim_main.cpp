// harvane-herdsim OUTDIR: the data files of a lifelike herd season, for
// pictures and for trying the herd window: forty cows wearing collar
// loggers, read through the base station on three visits two weeks apart,
// a few fevers and implant outages, and two collars moved to other cows
// (each read by cable first, erased and started with the new cow's
// implant; the first cows get new collars). It writes
//
//   OUTDIR/visit1/Downloads/DldImpID..LogID...bin   (and visit2, visit3)
//   OUTDIR/moves/ReadData/ImpID..LogID.._....bin    (the cable reads)
//   OUTDIR/herd-setup.txt                           (names and merges)
//
// herd-setup.txt has one line per step for harvane-cli herd: "import
// PATH", "name AUTONAME|NAME|EARTAG" and "merge FROM|INTO".

#include "data/DataFile.h"
#include "data/ReadDataProcedure.h"
#include "data/RecordIndex.h"
#include "sim/LoggerStreamGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int Steps = 20; // a record every five minutes
constexpr int Days = 42;
constexpr int Visits = 3;

std::uint8_t bcd(int v)
{
    return static_cast<std::uint8_t>((v / 10) * 16 + v % 10);
}

void putTime(QByteArray& header, int at, const QDateTime& t)
{
    const int fields[6] = {t.time().second(), t.time().minute(), t.time().hour(),
                           t.date().day(),    t.date().month(),  t.date().year() - 2000};
    for (int i = 0; i < 6; ++i)
        header[at + i] = static_cast<char>(bcd(fields[i]));
}

// One logging run of one collar on one cow.
struct Session {
    int logger = 0;
    int implant = 0;
    QDateTime start;
    int days = 0;
    std::uint32_t seed = 1;
    std::vector<std::uint8_t> memory;
    double bytesPerDay = 1;

    DataDocument download(std::size_t bytes, const QDateTime& clock) const
    {
        QByteArray header(72, '\0');
        for (int i = 0; i < 4; ++i)
            header[20 + i] = static_cast<char>((bytes >> (8 * i)) & 0xFF);
        putTime(header, 25, clock);
        putTime(header, 53, start);
        header[5] = 3;
        header[46] = static_cast<char>(implant);
        header[47] = static_cast<char>(logger);
        header[48] = Steps;
        header.append(reinterpret_cast<const char*>(memory.data()), static_cast<qsizetype>(bytes));
        return DataDocument(header);
    }
    // The memory written by `day` days after the start.
    [[nodiscard]] std::size_t bytesBy(double day) const
    {
        return std::min(memory.size(), static_cast<std::size_t>(std::max(0.0, day) * bytesPerDay));
    }
};

const char* const Names[] = {
    "Bella", "Daisy", "Molly", "Luna",  "Rosie", "Clara", "Emma",  "Heidi", "Lotte",  "Frieda",
    "Greta", "Hanna", "Ida",   "Jule",  "Karla", "Lilly", "Mia",   "Nora",  "Olga",   "Paula",
    "Resi",  "Sina",  "Tilda", "Uschi", "Vroni", "Wilma", "Xenia", "Yara",  "Zenzi",  "Anni",
    "Berta", "Cilli", "Dora",  "Elsa",  "Fanny", "Gerti", "Hilde", "Irma",  "Josefa", "Kathi"};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: harvane-herdsim OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QDateTime season(QDate(2024, 9, 2), QTime(7, 0));

    // Bytes per day of a lifelike memory at this interval, measured once.
    double bytesPerDay = 0;
    {
        LoggerStreamGenerator probe(season, Steps, 99);
        const std::vector<std::uint8_t> sample = probe.generate(200'000);
        QByteArray header(72, '\0');
        header[48] = Steps;
        header.append(reinterpret_cast<const char*>(sample.data()),
                      static_cast<qsizetype>(sample.size()));
        const RecordIndex index(DataDocument(header), CivilTime::fromDateTime(season));
        const auto [first, last] = index.timeSpan();
        bytesPerDay = static_cast<double>(sample.size()) * 86400.0 /
                      static_cast<double>(std::max<std::int64_t>(1, last - first));
    }

    QFile setupFile(out.filePath(QStringLiteral("herd-setup.txt")));
    QDir().mkpath(out.absolutePath());
    if (!setupFile.open(QIODevice::WriteOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(setupFile.fileName()));
        return 1;
    }
    QTextStream setup(&setupFile);
    bool ok = true;
    const auto save = [&](const QString& path, const DataDocument& document) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QString error;
        if (!DataFile::save(path, document, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            ok = false;
        }
    };

    // Two collars are moved: cow 7's on day 17 to cow 39, cow 23's on day
    // 24 to cow 40; cows 7 and 23 get new collars (loggers 47 and 48) the
    // day after. Cows 39 and 40 join the herd with the moved collars.
    struct Move {
        int cow;       // 1-based
        int toCow;     // 1-based
        int newLogger; // the first cow's new collar
        int day;
    };
    const Move moves[] = {{7, 39, 47, 17}, {23, 40, 48, 24}};
    std::vector<Session> sessions;
    std::vector<std::pair<int, int>> visitsOfSession; // first and last visit reading it
    for (int cow = 1; cow <= 40; ++cow) {
        const int implant = 100 + cow;
        const Move* moved = nullptr;
        const Move* joined = nullptr;
        for (const Move& m : moves) {
            if (m.cow == cow)
                moved = &m;
            if (m.toCow == cow)
                joined = &m;
        }
        const auto make = [&](int logger, int firstDay, int days, std::uint32_t seed) {
            Session s;
            s.logger = logger;
            s.implant = implant;
            s.start = season.addDays(firstDay).addSecs(seed % 7 * 600);
            s.days = days;
            s.seed = seed;
            s.bytesPerDay = bytesPerDay;
            LoggerStreamGenerator generator(s.start, Steps, seed);
            generator.setDrinking(cow % 3 == 0);
            // A few cows fall ill, a few implants go unheard for a while.
            if (cow % 9 == 4)
                generator.addFever(s.start.addDays(5 + cow % 11).addSecs(3600 * (cow % 12)),
                                   10 + cow % 30, 1.4 + (cow % 5) * 0.2);
            if (cow % 13 == 2)
                generator.addFever(s.start.addDays(days - 6), 30, 2.0);
            if (cow % 11 == 5)
                generator.addSilence(s.start.addDays(9 + cow % 6), 52);
            if (cow % 17 == 8)
                generator.addHeat(s.start.addDays(12));
            s.memory = generator.generate(static_cast<std::size_t>((days + 0.5) * bytesPerDay));
            return s;
        };
        if (joined != nullptr) {
            // The moved collar, erased and started with this cow's implant.
            const int logger = joined->cow;
            sessions.push_back(make(logger, joined->day, Days - joined->day, 1000 + cow));
        } else if (moved != nullptr) {
            sessions.push_back(make(cow, 0, moved->day, 2000 + cow));
            sessions.push_back(
                make(moved->newLogger, moved->day + 1, Days - moved->day - 1, 3000 + cow));
        } else {
            sessions.push_back(make(cow, 0, Days, 4000 + cow));
        }
    }

    for (const Session& s : sessions) {
        const qint64 firstDay = season.date().daysTo(s.start.date());
        const qint64 endDay = firstDay + s.days;
        bool readByCable = false;
        for (const Move& m : moves)
            if (s.logger == m.cow && s.implant == 100 + m.cow) {
                // Read by cable before the move, the whole session.
                const QDateTime at = season.addDays(m.day).addSecs(8 * 3600);
                const QString path =
                    out.filePath(QStringLiteral("moves/ReadData/") +
                                 ReadDataProcedure::fileName(s.implant, s.logger, at));
                save(path, s.download(s.memory.size(), at));
                readByCable = true;
            }
        for (int visit = 1; visit <= Visits; ++visit) {
            const int visitDay = visit * 14;
            if (visitDay <= firstDay || (readByCable && visitDay > endDay))
                continue;
            // One logger out of reach on the last visit.
            if (visit == Visits && s.logger == 31)
                continue;
            const QDateTime at = season.addDays(visitDay).addSecs(9 * 3600 + s.logger * 120);
            const double day = static_cast<double>(s.start.secsTo(at)) / 86400.0;
            const QString path =
                out.filePath(QStringLiteral("visit%1/Downloads/DldImpID%2LogID%3.bin")
                                 .arg(visit)
                                 .arg(s.implant)
                                 .arg(s.logger));
            save(path, s.download(s.bytesBy(day), at));
        }
    }

    for (const QString& part : {QStringLiteral("visit1"), QStringLiteral("moves"),
                                QStringLiteral("visit2"), QStringLiteral("visit3")})
        setup << "import " << out.filePath(part) << '\n';
    for (int cow = 1; cow <= 40; ++cow) {
        const int implant = 100 + cow;
        int logger = cow;
        for (const Move& m : moves)
            if (m.toCow == cow)
                logger = m.cow;
        setup << "name " << QStringLiteral("Implant %1 / Logger %2").arg(implant).arg(logger) << '|'
              << Names[cow - 1] << '|' << QStringLiteral("DE 09 412 %1").arg(35000 + cow * 37)
              << '\n';
    }
    for (const Move& m : moves)
        setup << "merge "
              << QStringLiteral("Implant %1 / Logger %2").arg(100 + m.cow).arg(m.newLogger) << '|'
              << Names[m.cow - 1] << '\n';
    setup.flush();
    if (setup.status() != QTextStream::Ok || !setupFile.flush()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(setupFile.fileName()));
        return 1;
    }
    return ok ? 0 : 1;
}
