#include "herd/DataPackage.h"

#include "data/CivilTime.h"
#include "data/CsvExport.h"
#include "herd/HerdStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <numeric>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

const QStringList PackageFiles{QStringLiteral("datapackage.json"),
                               QStringLiteral("reference-data.csv"), QStringLiteral("records.csv"),
                               QStringLiteral("heart_rate.csv")};

// One table, written through a large buffer; every write is checked and the
// file reaches the disk before the package is moved into place.
class TableFile {
public:
    explicit TableFile(const QString& path) : m_file(path) {}

    bool open()
    {
        m_buffer.reserve(Capacity + 4096);
        return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    void append(const char* text, std::size_t length)
    {
        m_buffer.append(text, static_cast<qsizetype>(length));
        if (m_buffer.size() >= Capacity)
            flush();
    }
    void append(const QByteArray& text)
    {
        append(text.constData(), static_cast<std::size_t>(text.size()));
    }
    bool finish()
    {
        flush();
        if (!m_failed && !m_file.flush())
            m_failed = true;
#if defined(Q_OS_UNIX)
        if (!m_failed && ::fsync(m_file.handle()) != 0)
            m_failed = true;
#endif
        m_file.close();
        return !m_failed;
    }
    [[nodiscard]] qint64 bytes() const
    {
        return m_written;
    }

private:
    static constexpr qsizetype Capacity = 1 << 20;

    void flush()
    {
        if (m_buffer.isEmpty() || m_failed)
            return;
        if (m_file.write(m_buffer) != m_buffer.size())
            m_failed = true;
        m_written += m_buffer.size();
        m_buffer.clear();
    }

    QFile m_file;
    QByteArray m_buffer;
    qint64 m_written = 0;
    bool m_failed = false;
};

QByteArray csvField(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    if (!utf8.contains(',') && !utf8.contains('"') && !utf8.contains('\n') && !utf8.contains('\r'))
        return utf8;
    utf8.replace("\"", "\"\"");
    return '"' + utf8 + '"';
}

// "2024-03-04T07:01:00Z": 20 characters.
void isoUtc(std::int64_t utc, char* out)
{
    CivilTime::fromSeconds(utc).format(out);
    out[10] = 'T';
    out[19] = 'Z';
}

QByteArray isoUtc(std::optional<std::int64_t> utc)
{
    if (!utc)
        return {};
    char text[20];
    isoUtc(*utc, text);
    return QByteArray(text, 20);
}

char* writeInt(char* out, long long value)
{
    return std::to_chars(out, out + 24, value).ptr;
}

QJsonObject field(const char* name, const char* type, const QString& description,
                  const char* format = nullptr, const char* unit = nullptr)
{
    QJsonObject f{{QStringLiteral("name"), QString::fromLatin1(name)},
                  {QStringLiteral("type"), QString::fromLatin1(type)},
                  {QStringLiteral("description"), description}};
    if (format != nullptr)
        f.insert(QStringLiteral("format"), QString::fromLatin1(format));
    if (unit != nullptr)
        f.insert(QStringLiteral("unit"), QString::fromUtf8(unit));
    return f;
}

QJsonObject resource(const char* name, const char* path, const QString& title, qint64 bytes,
                     const QJsonArray& fields)
{
    return {{QStringLiteral("name"), QString::fromLatin1(name)},
            {QStringLiteral("path"), QString::fromLatin1(path)},
            {QStringLiteral("type"), QStringLiteral("table")},
            {QStringLiteral("title"), title},
            {QStringLiteral("format"), QStringLiteral("csv")},
            {QStringLiteral("mediatype"), QStringLiteral("text/csv")},
            {QStringLiteral("encoding"), QStringLiteral("utf-8")},
            {QStringLiteral("bytes"), bytes},
            {QStringLiteral("dialect"),
             QJsonObject{{QStringLiteral("delimiter"), QStringLiteral(",")},
                         {QStringLiteral("lineTerminator"), QStringLiteral("\r\n")},
                         {QStringLiteral("quoteChar"), QStringLiteral("\"")},
                         {QStringLiteral("header"), true}}},
            {QStringLiteral("schema"),
             QJsonObject{{QStringLiteral("fields"), fields},
                         {QStringLiteral("missingValues"), QJsonArray{QString()}}}}};
}

QJsonArray identityFields()
{
    return {field("animal", "string",
                  QCoreApplication::translate("DataPackage", "The animal's name in the herd.")),
            field("logger_id", "integer",
                  QCoreApplication::translate("DataPackage", "The collar logger's ID.")),
            field("implant_id", "integer",
                  QCoreApplication::translate("DataPackage", "The rumen implant's ID.")),
            field("timestamp", "datetime",
                  QCoreApplication::translate(
                      "DataPackage",
                      "When it was recorded, in UTC (ISO 8601): the logger's clock taken at the "
                      "UTC offset it was set with at the logging start, corrected for the drift "
                      "measured at downloads where known."),
                  "default"),
            field("logger_time", "datetime",
                  QCoreApplication::translate(
                      "DataPackage",
                      "The logger's own clock as it recorded the value (its local time, without "
                      "daylight saving changes)."),
                  "%Y-%m-%d %H:%M:%S")};
}

// Moves the finished package in place of `target` (which is absent, empty
// or an earlier package).
bool moveIntoPlace(const QString& temporary, const QString& target, QString* error)
{
    const auto failed = [&] {
        *error = QCoreApplication::translate("DataPackage",
                                             "The data package cannot be put in place as %1.")
                     .arg(QDir::toNativeSeparators(target));
        return false;
    };
    if (!QFileInfo::exists(target))
        return QDir().rename(temporary, target) || failed();
#if defined(Q_OS_LINUX)
    // Both folders swap places in one step: the target is the earlier
    // package or the new one at every moment.
    if (::renameat2(AT_FDCWD, QFile::encodeName(temporary).constData(), AT_FDCWD,
                    QFile::encodeName(target).constData(), RENAME_EXCHANGE) == 0) {
        QDir(temporary).removeRecursively();
        return true;
    }
#endif
    const QString previous = temporary + QStringLiteral("-previous");
    if (!QDir().rename(target, previous))
        return failed();
    if (!QDir().rename(temporary, target)) {
        QDir().rename(previous, target);
        return failed();
    }
    QDir(previous).removeRecursively();
    return true;
}

} // namespace

bool DataPackage::write(HerdStore& store, const QString& folder, const Options& options,
                        Written* written, QString* error)
{
    QString ignored;
    if (error == nullptr)
        error = &ignored;
    Written counts;
    std::vector<AnimalRow> animals = store.animals();
    if (!store.lastError().isEmpty()) {
        *error = store.lastError();
        return false;
    }
    if (!options.animals.isEmpty()) {
        for (const QString& name : options.animals)
            if (std::none_of(animals.begin(), animals.end(),
                             [&](const AnimalRow& a) { return a.name == name; })) {
                *error = QCoreApplication::translate("DataPackage", "There is no animal named %1.")
                             .arg(name);
                return false;
            }
        std::erase_if(animals,
                      [&](const AnimalRow& a) { return !options.animals.contains(a.name); });
    }
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    const QString shown = QDir::toNativeSeparators(target);
    const QFileInfo info(target);
    if (info.exists() && !info.isDir()) {
        *error = QCoreApplication::translate("DataPackage",
                                             "%1 is a file; the data package needs a folder.")
                     .arg(shown);
        return false;
    }
    if (info.exists()) {
        // Only an earlier package is replaced, never other files.
        const QStringList present =
            QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString& name : present)
            if (!PackageFiles.contains(name)) {
                *error = QCoreApplication::translate(
                             "DataPackage",
                             "The folder %1 holds other files than a data package: give a new or "
                             "empty folder.")
                             .arg(shown);
                return false;
            }
        if (!present.isEmpty() && !present.contains(QStringLiteral("datapackage.json"))) {
            *error = QCoreApplication::translate(
                         "DataPackage",
                         "The folder %1 holds an unfinished data package: remove it or give "
                         "another folder.")
                         .arg(shown);
            return false;
        }
    }

    const std::int64_t from = options.fromUtc.value_or(INT64_MIN);
    const std::int64_t to = options.toUtc.value_or(INT64_MAX);

    const QString parent = info.absolutePath();
    if (!QDir().mkpath(parent)) {
        *error = QCoreApplication::translate("DataPackage", "The folder %1 cannot be made.")
                     .arg(QDir::toNativeSeparators(parent));
        return false;
    }
    // A hidden folder beside the target, made as any other (not private),
    // removed again unless it becomes the package.
    QString temporaryPath;
    for (int attempt = 0; attempt < 100 && temporaryPath.isEmpty(); ++attempt) {
        const QString candidate = QDir(parent).filePath(
            QStringLiteral(".%1-partial-%2")
                .arg(info.fileName())
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (!QFileInfo::exists(candidate) && QDir().mkdir(candidate))
            temporaryPath = candidate;
    }
    if (temporaryPath.isEmpty()) {
        *error = QCoreApplication::translate("DataPackage", "Cannot write in the folder %1.")
                     .arg(QDir::toNativeSeparators(parent));
        return false;
    }
    struct Cleanup {
        QString path;
        ~Cleanup()
        {
            if (!path.isEmpty())
                QDir(path).removeRecursively();
        }
    } cleanup{temporaryPath};
    const QDir temporary(temporaryPath);
    const auto writeFailed = [&] {
        *error = QCoreApplication::translate(
                     "DataPackage", "The data package cannot be written in %1 (is the disk full?).")
                     .arg(QDir::toNativeSeparators(parent));
        return false;
    };

    // The reference data: animals and deployments.
    TableFile reference(temporary.filePath(QStringLiteral("reference-data.csv")));
    if (!reference.open())
        return writeFailed();
    reference.append(QByteArray(ReferenceHeader) + "\r\n");
    for (const AnimalRow& a : animals) {
        const QByteArray who =
            csvField(a.name) + ',' + csvField(a.earTag) + ',' + csvField(a.notes) + ',';
        bool any = false;
        for (const DeploymentRow& d : a.deployments) {
            if (d.fromUtc > to || (d.toUtc && *d.toUtc <= from))
                continue;
            any = true;
            ++counts.deployments;
            reference.append(who + QByteArray::number(d.loggerId) + ',' +
                             QByteArray::number(d.implantId) + ',' + isoUtc(d.fromUtc) + ',' +
                             isoUtc(d.toUtc) + "\r\n");
        }
        if (!any)
            reference.append(who + ",,,\r\n");
    }
    if (!reference.finish())
        return writeFailed();

    TableFile records(temporary.filePath(QStringLiteral("records.csv")));
    TableFile heart(temporary.filePath(QStringLiteral("heart_rate.csv")));
    if (!records.open() || !heart.open())
        return writeFailed();
    records.append(QByteArray(RecordsHeader) + "\r\n");
    heart.append(QByteArray(HeartRateHeader) + "\r\n");
    for (const AnimalRow& a : animals) {
        const std::optional<HerdTimeline> t = store.timeline(a.id, from, to);
        if (!t) {
            *error = store.lastError();
            return false;
        }
        ++counts.animals;
        // Each record's and group's "animal,logger,implant," from its segment.
        std::vector<QByteArray> prefix;
        std::vector<std::uint32_t> recordSegment(t->recordCount());
        std::vector<std::uint32_t> groupSegment(t->groupCount());
        for (std::size_t s = 0; s < t->segments.size(); ++s) {
            const HerdTimeline::Segment& seg = t->segments[s];
            prefix.push_back(csvField(a.name) + ',' + QByteArray::number(seg.loggerId) + ',' +
                             QByteArray::number(seg.implantId) + ',');
            std::fill(recordSegment.begin() + static_cast<std::ptrdiff_t>(seg.firstRecord),
                      recordSegment.begin() + static_cast<std::ptrdiff_t>(seg.endRecord),
                      static_cast<std::uint32_t>(s));
            std::fill(groupSegment.begin() + static_cast<std::ptrdiff_t>(seg.firstGroup),
                      groupSegment.begin() + static_cast<std::ptrdiff_t>(seg.endGroup),
                      static_cast<std::uint32_t>(s));
        }
        // Time order; records of one moment stay in the order recorded.
        std::vector<std::uint32_t> order(t->recordCount());
        std::iota(order.begin(), order.end(), 0U);
        if (!std::is_sorted(t->recordUtc.begin(), t->recordUtc.end()))
            std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
                return t->recordUtc[x] < t->recordUtc[y];
            });
        char line[160];
        for (const std::uint32_t i : order) {
            const QByteArray& p = prefix[recordSegment[i]];
            char* out = line;
            isoUtc(t->recordUtc[i], out);
            out += 20;
            *out++ = ',';
            CivilTime::fromSeconds(t->recordLoggerTime[i]).format(out);
            out += CivilTime::TextLength;
            *out++ = ',';
            if (t->body[i] > 0)
                out += CsvExport::formatTemperature(t->body[i], out);
            *out++ = ',';
            out += CsvExport::formatTemperature(t->collar[i], out);
            *out++ = ',';
            out = writeInt(out, t->activity[i]);
            *out++ = ',';
            out = writeInt(out, t->headDown[i]);
            *out++ = ',';
            out = writeInt(out, t->headChanges[i]);
            *out++ = '\r';
            *out++ = '\n';
            records.append(p.constData(), static_cast<std::size_t>(p.size()));
            records.append(line, static_cast<std::size_t>(out - line));
        }
        counts.records += t->recordCount();

        std::vector<std::uint32_t> groups(t->groupCount());
        std::iota(groups.begin(), groups.end(), 0U);
        if (!std::is_sorted(t->groupUtc.begin(), t->groupUtc.end()))
            std::stable_sort(groups.begin(), groups.end(), [&](std::uint32_t x, std::uint32_t y) {
                return t->groupUtc[x] < t->groupUtc[y];
            });
        for (const std::uint32_t g : groups) {
            const QByteArray& p = prefix[groupSegment[g]];
            char stamp[64];
            char* out = stamp;
            isoUtc(t->groupUtc[g], out);
            out += 20;
            *out++ = ',';
            CivilTime::fromSeconds(t->groupLoggerTime[g]).format(out);
            out += CivilTime::TextLength;
            *out++ = ',';
            const auto stampLength = static_cast<std::size_t>(out - stamp);
            for (std::uint32_t v = t->groupStart[g]; v < t->groupEnd(g); ++v) {
                char* end = writeInt(line, t->values[v]);
                *end++ = '\r';
                *end++ = '\n';
                heart.append(p.constData(), static_cast<std::size_t>(p.size()));
                heart.append(stamp, stampLength);
                heart.append(line, static_cast<std::size_t>(end - line));
                ++counts.heartRateValues;
            }
        }
    }
    if (!records.finish() || !heart.finish())
        return writeFailed();

    // The descriptor last: a folder without it is no package.
    QJsonArray referenceFields{
        field("animal", "string",
              QCoreApplication::translate("DataPackage", "The animal's name in the herd.")),
        field("ear_tag", "string",
              QCoreApplication::translate("DataPackage", "The animal's ear tag.")),
        field("notes", "string",
              QCoreApplication::translate("DataPackage", "Notes on the animal.")),
        field("logger_id", "integer",
              QCoreApplication::translate("DataPackage", "The collar logger's ID.")),
        field("implant_id", "integer",
              QCoreApplication::translate("DataPackage", "The rumen implant's ID.")),
        field("deploy_on", "datetime",
              QCoreApplication::translate(
                  "DataPackage",
                  "From when the animal wore the logger and carried the implant, in UTC."),
              "default"),
        field("deploy_off", "datetime",
              QCoreApplication::translate(
                  "DataPackage", "Until when, in UTC; missing while the animal still wears them."),
              "default")};
    QJsonArray recordFields = identityFields();
    recordFields.append(
        field("body_temp_c", "number",
              QCoreApplication::translate(
                  "DataPackage", "Body temperature in the rumen, in degrees Celsius; missing when "
                                 "the logger did not hear the implant."),
              nullptr, "°C"));
    recordFields.append(field("collar_temp_c", "number",
                              QCoreApplication::translate(
                                  "DataPackage", "Temperature at the collar, in degrees Celsius."),
                              nullptr, "°C"));
    recordFields.append(field(
        "activity", "integer",
        QCoreApplication::translate("DataPackage", "Activity count over the logging interval."),
        nullptr, "1"));
    recordFields.append(field(
        "head_down", "integer",
        QCoreApplication::translate("DataPackage",
                                    "Time with the head down over the logging interval, in the "
                                    "logger's units."),
        nullptr, "1"));
    recordFields.append(
        field("head_changes", "integer",
              QCoreApplication::translate("DataPackage",
                                          "Head-position changes over the logging interval."),
              nullptr, "1"));
    QJsonArray heartFields = identityFields();
    heartFields.append(field(
        "heart_rate_bpm", "integer",
        QCoreApplication::translate("DataPackage",
                                    "One heart-rate value, in beats per minute; the values of one "
                                    "group share its time."),
        nullptr, "beats/min"));
    const QJsonObject package{
        {QString::fromLatin1("$schema"),
         QStringLiteral("https://datapackage.org/profiles/2.0/datapackage.json")},
        {QStringLiteral("name"), QStringLiteral("harvane-herd")},
        {QStringLiteral("title"),
         QCoreApplication::translate("DataPackage", "Herd records from Harvane")},
        {QStringLiteral("description"),
         QCoreApplication::translate(
             "DataPackage",
             "Records of rumen implants and collar loggers, one series per animal, with repeated "
             "downloads merged. Times are UTC; logger_time is the logger's own clock. The herd's "
             "time zone is %1.")
             .arg(QString::fromLatin1(store.zone().id()))},
        {QStringLiteral("created"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        {QStringLiteral("resources"),
         QJsonArray{resource("reference-data", "reference-data.csv",
                             QCoreApplication::translate("DataPackage",
                                                         "Animals, ear tags and deployments"),
                             reference.bytes(), referenceFields),
                    resource("records", "records.csv",
                             QCoreApplication::translate("DataPackage",
                                                         "Records, per animal in time order"),
                             records.bytes(), recordFields),
                    resource("heart-rate", "heart_rate.csv",
                             QCoreApplication::translate(
                                 "DataPackage", "Heart-rate values, per animal in time order"),
                             heart.bytes(), heartFields)}}};
    TableFile descriptor(temporary.filePath(QStringLiteral("datapackage.json")));
    if (!descriptor.open())
        return writeFailed();
    descriptor.append(QJsonDocument(package).toJson(QJsonDocument::Indented));
    if (!descriptor.finish())
        return writeFailed();

    if (!moveIntoPlace(temporaryPath, target, error))
        return false;
    cleanup.path.clear();
    if (written != nullptr)
        *written = counts;
    return true;
}
