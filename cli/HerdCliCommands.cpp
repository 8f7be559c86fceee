#include "cli/HerdCliCommands.h"

#include "cli/CliRunner.h"
#include "cli/CliStoreOptions.h"
#include "data/CivilTime.h"
#include "data/CsvExport.h"
#include "herd/DataPackage.h"
#include "herd/HerdFiles.h"
#include "herd/HerdStore.h"
#include "herd/IcarExport.h"
#include "herd/StoreConnection.h"
#include "herd/StoreCopy.h"
#include "herd/StoreLocation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <memory>

namespace {

const QCommandLineOption sourceOption(
    QStringLiteral("source"),
    QCoreApplication::translate("HerdCliCommands",
                                "import: where the files came from, cable, base or file "
                                "(default: base for the base station's Dld files, cable for "
                                "files in ReadData, else file)."),
    QStringLiteral("KIND"));
const QCommandLineOption animalOption(
    QStringLiteral("animal"),
    QCoreApplication::translate("HerdCliCommands",
                                "deploy: the animal; export: an animal to export (again for "
                                "more; default: all)."),
    QStringLiteral("NAME"));
const QCommandLineOption fromOption(
    QStringLiteral("from"),
    QCoreApplication::translate("HerdCliCommands",
                                "deploy: when the animal began to wear the logger; export: the "
                                "first moment exported. \"YYYY-MM-DD[ HH:MM[:SS]]\" in the "
                                "store's time zone, or with Z for UTC. copy: the store copied "
                                "(a URL as for --store)."),
    QStringLiteral("TIME"));
const QCommandLineOption toOption(
    QStringLiteral("to"),
    QCoreApplication::translate("HerdCliCommands",
                                "deploy: when it stopped (default: still worn); export: the "
                                "last moment exported, included (a date alone: the end of that "
                                "day). copy: the store copied into (a URL as for --store)."),
    QStringLiteral("TIME"));
const QCommandLineOption
    outputOption(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                 QCoreApplication::translate("HerdCliCommands",
                                             "export: the folder the data package is written to."),
                 QStringLiteral("DIR"));
const QCommandLineOption renameOption(QStringLiteral("rename"),
                                      QCoreApplication::translate("HerdCliCommands",
                                                                  "animal: its new name."),
                                      QStringLiteral("NEW"));
const QCommandLineOption earTagOption(QStringLiteral("ear-tag"),
                                      QCoreApplication::translate("HerdCliCommands",
                                                                  "animal: its ear tag."),
                                      QStringLiteral("TAG"));
const QCommandLineOption noteOption(
    QStringLiteral("note"),
    QCoreApplication::translate("HerdCliCommands",
                                "animal: its notes (replacing them); ack: a note on the alert."),
    QStringLiteral("TEXT"));
const QCommandLineOption sinceOption(
    QStringLiteral("since"),
    QCoreApplication::translate("HerdCliCommands", "alerts: only those going on at or after TIME."),
    QStringLiteral("TIME"));
const QCommandLineOption kindOption(
    QStringLiteral("kind"),
    QCoreApplication::translate("HerdCliCommands",
                                "alerts: only this kind (again for more): fever, fever-fixed, "
                                "calving, heat, not-heard, implant-unheard."),
    QStringLiteral("KIND"));
const QCommandLineOption openOption(
    QStringLiteral("open"),
    QCoreApplication::translate("HerdCliCommands", "alerts: only those no one marked yet."));
const QCommandLineOption formatOption(
    QStringLiteral("format"),
    QCoreApplication::translate("HerdCliCommands",
                                "alerts: csv (default) or icar-json (ICAR ADE events)."),
    QStringLiteral("FORMAT"));
const QCommandLineOption
    stateOption(QStringLiteral("state"),
                QCoreApplication::translate("HerdCliCommands",
                                            "ack: checked, treated, no-issue (or open to undo)."),
                QStringLiteral("STATE"));
const QCommandLineOption
    byOption(QStringLiteral("by"),
             QCoreApplication::translate("HerdCliCommands",
                                         "ack: who marks it (default: the user's login name)."),
             QStringLiteral("NAME"));
const QCommandLineOption pregnantOption(
    QStringLiteral("pregnant"),
    QCoreApplication::translate("HerdCliCommands",
                                "animal: marks it pregnant (with --expected-calving)."));
const QCommandLineOption notPregnantOption(
    QStringLiteral("not-pregnant"),
    QCoreApplication::translate("HerdCliCommands", "animal: marks it not pregnant."));
const QCommandLineOption expectedCalvingOption(
    QStringLiteral("expected-calving"),
    QCoreApplication::translate("HerdCliCommands",
                                "animal: the day its calving is expected (YYYY-MM-DD)."),
    QStringLiteral("DATE"));
const QCommandLineOption setOption(
    QStringLiteral("set"),
    QCoreApplication::translate("HerdCliCommands",
                                "alert-settings: NAME=VALUE (again for more); every alert is "
                                "worked out again, marks kept."),
    QString::fromLatin1("NAME=VALUE"));
const QCommandLineOption
    resetOption(QStringLiteral("reset"),
                QCoreApplication::translate("HerdCliCommands",
                                            "alert-settings: back to the published defaults."));
const QCommandLineOption mergeOption(
    QStringLiteral("merge-into"),
    QCoreApplication::translate("HerdCliCommands",
                                "animal: gives its deployments and records to OTHER and goes."),
    QStringLiteral("OTHER"));
const QCommandLineOption addOption(
    QStringLiteral("add"),
    QCoreApplication::translate("HerdCliCommands", "animal: adds a new animal of that name."));
const QCommandLineOption loggerOption(
    QStringLiteral("logger"),
    QCoreApplication::translate("HerdCliCommands", "deploy: the logger ID (0 to 255)."),
    QStringLiteral("ID"));
const QCommandLineOption implantOption(
    QStringLiteral("implant"),
    QCoreApplication::translate("HerdCliCommands", "deploy: the implant ID (0 to 255)."),
    QStringLiteral("ID"));
const QCommandLineOption endOption(
    QStringLiteral("end"),
    QCoreApplication::translate("HerdCliCommands",
                                "deploy: ends the animal's running deployment (of --logger "
                                "when given) at TIME."),
    QStringLiteral("TIME"));

const std::vector<const QCommandLineOption*> AllOptions{
    &sourceOption,      &animalOption,          &fromOption,  &toOption,    &outputOption,
    &renameOption,      &earTagOption,          &noteOption,  &mergeOption, &addOption,
    &loggerOption,      &implantOption,         &endOption,   &sinceOption, &kindOption,
    &openOption,        &formatOption,          &stateOption, &byOption,    &pregnantOption,
    &notPregnantOption, &expectedCalvingOption, &setOption,   &resetOption};

struct Herd {
    const QCommandLineParser& parser;
    const CliContext& cli;
    std::unique_ptr<HerdStore> store;
    QStringList arguments; // after the sub-command
};

// "2024-03-04 07:01:00" in the store's time zone.
QString localText(const HerdZone& zone, std::optional<std::int64_t> utc)
{
    if (!utc)
        return {};
    return CivilTime::fromSeconds(*utc + zone.offsetAt(*utc)).toString();
}

QString temperatureText(std::optional<std::int16_t> raw)
{
    return raw ? CsvExport::temperatureText(*raw) : QString();
}

// A CSV field, quoted when it holds a comma, a quote or a line break.
QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool openStore(Herd& herd, int* failure)
{
    QString error;
    const auto location = CliStoreOptions::location(herd.parser, herd.cli, &error);
    if (!location) {
        herd.cli.printError(error);
        *failure = CliCommand::ExitFailure;
        return false;
    }
    HerdStore::Opened opened = HerdStore::open(*location);
    if (!opened.store) {
        herd.cli.printError(opened.error);
        *failure = CliCommand::ExitFailure;
        return false;
    }
    herd.store = std::move(opened.store);
    return true;
}

std::optional<std::int64_t> timeOption(Herd& herd, const QCommandLineOption& option, bool endOfDay,
                                       int* failure)
{
    if (!herd.parser.isSet(option))
        return std::nullopt;
    const QString text = herd.parser.value(option);
    const auto time = herd.store->zone().parse(text, endOfDay);
    if (!time)
        *failure = CliRunner::usage(
            herd.cli, QCoreApplication::translate("HerdCliCommands",
                                                  "--%1 needs a time such as \"2024-03-04 07:00\", "
                                                  "not '%2'")
                          .arg(option.names().constLast(), text));
    return time;
}

std::optional<int> idOption(Herd& herd, const QCommandLineOption& option, int* failure)
{
    bool ok = false;
    const int id = herd.parser.value(option).toInt(&ok);
    if (!ok || id < 0 || id > 255) {
        *failure = CliRunner::usage(
            herd.cli,
            QCoreApplication::translate("HerdCliCommands", "--%1 needs a number from 0 to 255")
                .arg(option.names().constLast()));
        return std::nullopt;
    }
    return id;
}

// --- import

int importPaths(Herd& herd)
{
    if (herd.arguments.isEmpty())
        return CliRunner::usage(
            herd.cli,
            QCoreApplication::translate("HerdCliCommands", "herd import needs files or folders"));
    std::optional<DownloadSource> source;
    if (herd.parser.isSet(sourceOption)) {
        source = HerdStore::sourceFromName(herd.parser.value(sourceOption));
        if (!source)
            return CliRunner::usage(
                herd.cli,
                QCoreApplication::translate("HerdCliCommands", "--source is cable, base or file"));
    }
    // Files as named; folders searched for data files, in name order.
    QStringList missing;
    const QStringList files = HerdFiles::dataFiles(herd.arguments, &missing);
    int failure = CliCommand::ExitFailure;
    if (!openStore(herd, &failure))
        return failure;
    bool allStored = missing.isEmpty();
    for (const QString& path : missing)
        herd.cli.print(
            QCoreApplication::translate("HerdCliCommands", "%1: there is no such file or folder.")
                .arg(path));
    for (const QString& path : files) {
        ImportOptions options;
        options.source = source.value_or(HerdFiles::guessSource(path));
        const ImportResult result = herd.store->importFile(path, options);
        if (result.ok()) {
            herd.cli.print(QCoreApplication::translate("HerdCliCommands",
                                                       "%1: %2 new records, %3 already stored")
                               .arg(path)
                               .arg(result.newRecords)
                               .arg(result.alreadyStored()));
        } else {
            allStored = false;
            herd.cli.print(QStringLiteral("%1: %2").arg(path, result.message));
        }
    }
    return allStored ? CliCommand::ExitOk : CliCommand::ExitFailure;
}

// --- lists

// Opens the store and reads a list from it; nothing (the message printed)
// when either fails.
template <typename Rows>
std::optional<Rows> readList(Herd& herd, Rows (HerdStore::*read)(), int* failure)
{
    if (!openStore(herd, failure))
        return std::nullopt;
    Rows rows = (herd.store.get()->*read)();
    if (!herd.store->lastError().isEmpty()) {
        herd.cli.printError(herd.store->lastError());
        *failure = CliCommand::ExitFailure;
        return std::nullopt;
    }
    return rows;
}

int listAnimals(Herd& herd)
{
    int failure = CliCommand::ExitFailure;
    const auto animals = readList(herd, &HerdStore::animals, &failure);
    if (!animals)
        return failure;
    const HerdZone& zone = herd.store->zone();
    herd.cli.print(QString::fromLatin1(
        "animal,ear_tag,logger_id,implant_id,first,last,records,latest_body_temp_c"));
    for (const AnimalRow& a : *animals) {
        if (a.deployments.empty())
            herd.cli.print(
                QStringLiteral("%1,%2,,,,,0,").arg(csvField(a.name), csvField(a.earTag)));
        for (const DeploymentRow& d : a.deployments)
            herd.cli.print(QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8")
                               .arg(csvField(a.name), csvField(a.earTag))
                               .arg(d.loggerId)
                               .arg(d.implantId)
                               .arg(localText(zone, d.firstUtc), localText(zone, d.lastUtc))
                               .arg(d.records)
                               .arg(temperatureText(d.latestBodyRaw)));
    }
    return CliCommand::ExitOk;
}

int listDeployments(Herd& herd)
{
    int failure = CliCommand::ExitFailure;
    const auto animals = readList(herd, &HerdStore::animals, &failure);
    if (!animals)
        return failure;
    const HerdZone& zone = herd.store->zone();
    herd.cli.print(QString::fromLatin1("animal,logger_id,implant_id,from,to,set_by,records"));
    for (const AnimalRow& a : *animals)
        for (const DeploymentRow& d : a.deployments)
            herd.cli.print(
                QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                    .arg(csvField(a.name))
                    .arg(d.loggerId)
                    .arg(d.implantId)
                    .arg(localText(zone, d.fromUtc), localText(zone, d.toUtc),
                         d.fromAutomatic ? QStringLiteral("import") : QStringLiteral("user"))
                    .arg(d.records));
    return CliCommand::ExitOk;
}

int listDownloads(Herd& herd)
{
    int failure = CliCommand::ExitFailure;
    const auto downloads = readList(herd, &HerdStore::downloads, &failure);
    if (!downloads)
        return failure;
    const HerdZone& zone = herd.store->zone();
    herd.cli.print(QString::fromLatin1("imported,source,logger_id,implant_id,logging_start,bytes,"
                                       "records,new_records,clock_offset_s,path"));
    for (const DownloadRow& d : *downloads)
        herd.cli.print(
            QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10")
                .arg(localText(zone, d.importedUtc), HerdStore::sourceName(d.source))
                .arg(d.loggerId)
                .arg(d.implantId)
                .arg(csvField(d.loggingStart))
                .arg(d.streamBytes)
                .arg(d.records)
                .arg(d.newRecords)
                .arg(d.clockOffsetSeconds ? QString::number(*d.clockOffsetSeconds) : QString(),
                     csvField(QDir::toNativeSeparators(d.path))));
    return CliCommand::ExitOk;
}

// --- export

int exportPackage(Herd& herd)
{
    if (!herd.arguments.isEmpty())
        return CliRunner::usage(herd.cli, QCoreApplication::translate(
                                              "HerdCliCommands", "herd export takes options only"));
    if (!herd.parser.isSet(outputOption))
        return CliRunner::usage(
            herd.cli, QCoreApplication::translate("HerdCliCommands", "herd export needs -o DIR"));
    int failure = CliCommand::ExitFailure;
    if (!openStore(herd, &failure))
        return failure;
    failure = CliCommand::ExitUsage;
    DataPackage::Options options;
    options.animals = herd.parser.values(animalOption);
    options.fromUtc = timeOption(herd, fromOption, false, &failure);
    if (herd.parser.isSet(fromOption) && !options.fromUtc)
        return failure;
    options.toUtc = timeOption(herd, toOption, true, &failure);
    if (herd.parser.isSet(toOption) && !options.toUtc)
        return failure;
    DataPackage::Written written;
    QString error;
    const QString folder = herd.parser.value(outputOption);
    if (!DataPackage::write(*herd.store, folder, options, &written, &error)) {
        herd.cli.printError(error);
        return CliCommand::ExitFailure;
    }
    herd.cli.print(QCoreApplication::translate("HerdCliCommands",
                                               "%1: %2 animals, %3 records, %4 heart-rate values")
                       .arg(QDir::toNativeSeparators(folder))
                       .arg(written.animals)
                       .arg(written.records)
                       .arg(written.heartRateValues));
    return CliCommand::ExitOk;
}

// --- changes

int changeAnimal(Herd& herd)
{
    if (herd.arguments.size() != 1)
        return CliRunner::usage(
            herd.cli,
            QCoreApplication::translate("HerdCliCommands", "herd animal needs the animal's name"));
    const QString name = herd.arguments.front();
    const int changes =
        (herd.parser.isSet(renameOption) ? 1 : 0) + (herd.parser.isSet(earTagOption) ? 1 : 0) +
        (herd.parser.isSet(noteOption) ? 1 : 0) + (herd.parser.isSet(mergeOption) ? 1 : 0) +
        (herd.parser.isSet(addOption) ? 1 : 0) + (herd.parser.isSet(pregnantOption) ? 1 : 0) +
        (herd.parser.isSet(notPregnantOption) ? 1 : 0);
    if (changes != 1)
        return CliRunner::usage(
            herd.cli, QCoreApplication::translate("HerdCliCommands",
                                                  "herd animal takes one of --add, --rename, "
                                                  "--ear-tag, --note, --merge-into, --pregnant "
                                                  "--expected-calving DATE and --not-pregnant"));
    if (herd.parser.isSet(pregnantOption) != herd.parser.isSet(expectedCalvingOption))
        return CliRunner::usage(
            herd.cli, QCoreApplication::translate(
                          "HerdCliCommands", "--pregnant and --expected-calving DATE go together"));
    int failure = CliCommand::ExitFailure;
    if (!openStore(herd, &failure))
        return failure;
    QString error;
    bool done = false;
    if (herd.parser.isSet(pregnantOption)) {
        failure = CliCommand::ExitUsage;
        const auto day = timeOption(herd, expectedCalvingOption, false, &failure);
        if (!day)
            return failure;
        done = herd.store->setPregnancy(name, true, herd.store->zone().localDay(*day), &error);
    } else if (herd.parser.isSet(notPregnantOption))
        done = herd.store->setPregnancy(name, false, std::nullopt, &error);
    else if (herd.parser.isSet(addOption))
        done = herd.store->addAnimal(name, &error);
    else if (herd.parser.isSet(renameOption))
        done = herd.store->renameAnimal(name, herd.parser.value(renameOption), &error);
    else if (herd.parser.isSet(earTagOption))
        done = herd.store->setEarTag(name, herd.parser.value(earTagOption), &error);
    else if (herd.parser.isSet(noteOption))
        done = herd.store->setNotes(name, herd.parser.value(noteOption), &error);
    else
        done = herd.store->mergeAnimals(name, herd.parser.value(mergeOption), &error);
    if (!done) {
        herd.cli.printError(error);
        return CliCommand::ExitFailure;
    }
    return CliCommand::ExitOk;
}

int deploy(Herd& herd)
{
    if (!herd.arguments.isEmpty())
        return CliRunner::usage(herd.cli, QCoreApplication::translate(
                                              "HerdCliCommands", "herd deploy takes options only"));
    if (!herd.parser.isSet(animalOption) || herd.parser.values(animalOption).size() != 1)
        return CliRunner::usage(
            herd.cli,
            QCoreApplication::translate("HerdCliCommands", "herd deploy needs one --animal NAME"));
    const QString animal = herd.parser.value(animalOption);
    const bool ending = herd.parser.isSet(endOption);
    if (ending == herd.parser.isSet(fromOption))
        return CliRunner::usage(
            herd.cli, QCoreApplication::translate(
                          "HerdCliCommands",
                          "herd deploy either starts a deployment (--logger, --implant, --from "
                          "[--to]) or ends one (--end TIME [--logger])"));
    if (ending && (herd.parser.isSet(implantOption) || herd.parser.isSet(toOption)))
        return CliRunner::usage(
            herd.cli, QCoreApplication::translate("HerdCliCommands", "--end takes --logger only"));
    if (!ending && (!herd.parser.isSet(loggerOption) || !herd.parser.isSet(implantOption)))
        return CliRunner::usage(
            herd.cli, QCoreApplication::translate("HerdCliCommands",
                                                  "a deployment needs --logger and --implant"));
    int failure = CliCommand::ExitUsage;
    std::optional<int> logger;
    if (herd.parser.isSet(loggerOption)) {
        logger = idOption(herd, loggerOption, &failure);
        if (!logger)
            return failure;
    }
    std::optional<int> implant;
    if (herd.parser.isSet(implantOption)) {
        implant = idOption(herd, implantOption, &failure);
        if (!implant)
            return failure;
    }
    failure = CliCommand::ExitFailure;
    if (!openStore(herd, &failure))
        return failure;
    failure = CliCommand::ExitUsage;
    QString error;
    QStringList changes;
    bool done = false;
    if (ending) {
        const auto at = timeOption(herd, endOption, false, &failure);
        if (!at)
            return failure;
        done = herd.store->endDeployment(animal, *at, logger, &error, &changes);
    } else {
        const auto from = timeOption(herd, fromOption, false, &failure);
        if (!from)
            return failure;
        std::optional<std::int64_t> to;
        if (herd.parser.isSet(toOption)) {
            to = timeOption(herd, toOption, false, &failure);
            if (!to)
                return failure;
        }
        done = herd.store->startDeployment(animal, *logger, *implant, *from, to, &error, &changes);
    }
    if (!done) {
        herd.cli.printError(error);
        return CliCommand::ExitFailure;
    }
    for (const QString& change : changes)
        herd.cli.print(change);
    return CliCommand::ExitOk;
}

// The store that --store, HARVANE_STORE or the data folder names.
std::optional<StoreLocation> storeLocation(Herd& herd)
{
    QString error;
    auto location = CliStoreOptions::location(herd.parser, herd.cli, &error);
    if (!location)
        herd.cli.printError(error);
    return location;
}

int copyStore(Herd& herd)
{
    if (!herd.arguments.isEmpty() || !herd.parser.isSet(toOption))
        return CliRunner::usage(
            herd.cli, QCoreApplication::translate("HerdCliCommands",
                                                  "herd copy needs --to URL (and --from URL, "
                                                  "else the store --store names)"));
    if (herd.parser.isSet(fromOption) && herd.parser.isSet(CliStoreOptions::storeOption()))
        return CliRunner::usage(
            herd.cli, QCoreApplication::translate("HerdCliCommands",
                                                  "herd copy takes --from or --store, not both"));
    QString error;
    const auto from = herd.parser.isSet(fromOption)
                          ? StoreLocation::parse(herd.parser.value(fromOption), &error)
                          : storeLocation(herd);
    if (!from) {
        if (!error.isEmpty())
            herd.cli.printError(error);
        return CliCommand::ExitFailure;
    }
    const auto to = StoreLocation::parse(herd.parser.value(toOption), &error);
    if (!to) {
        herd.cli.printError(error);
        return CliCommand::ExitFailure;
    }
    const StoreCopy::Result result = StoreCopy::copy(*from, *to);
    if (!result.copied) {
        herd.cli.printError(result.message);
        return CliCommand::ExitFailure;
    }
    for (const QString& line : result.perTable)
        herd.cli.print(line);
    herd.cli.print(result.message);
    return CliCommand::ExitOk;
}

int checkStore(Herd& herd)
{
    if (!herd.arguments.isEmpty())
        return CliRunner::usage(herd.cli, QCoreApplication::translate(
                                              "HerdCliCommands", "herd check takes no arguments"));
    const auto location = storeLocation(herd);
    if (!location)
        return CliCommand::ExitFailure;
    const StoreConnection::Check check = StoreConnection::check(location->url);
    if (!check.ok) {
        herd.cli.printError(check.message);
        return CliCommand::ExitFailure;
    }
    herd.cli.print(check.message);
    return CliCommand::ExitOk;
}

int timeZone(Herd& herd)
{
    if (herd.arguments.size() > 1)
        return CliRunner::usage(
            herd.cli, QCoreApplication::translate("HerdCliCommands",
                                                  "herd time-zone takes at most one zone name"));
    int failure = CliCommand::ExitFailure;
    if (!openStore(herd, &failure))
        return failure;
    if (!herd.arguments.isEmpty()) {
        QString error;
        if (!herd.store->setTimeZone(herd.arguments.front().toLatin1(), &error)) {
            herd.cli.printError(error);
            return CliCommand::ExitFailure;
        }
    }
    herd.cli.print(QString::fromLatin1(herd.store->zone().id()));
    return CliCommand::ExitOk;
}

// --- alerts

int listAlerts(Herd& herd)
{
    if (!herd.arguments.isEmpty())
        return CliRunner::usage(herd.cli, QCoreApplication::translate(
                                              "HerdCliCommands", "herd alerts takes options only"));
    const QString format = herd.parser.value(formatOption);
    if (!format.isEmpty() && format != QLatin1String("csv") && format != QLatin1String("icar-json"))
        return CliRunner::usage(herd.cli, QCoreApplication::translate(
                                              "HerdCliCommands", "--format is csv or icar-json"));
    AlertQuery query;
    for (const QString& value : herd.parser.values(kindOption))
        for (const QString& name : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const auto kind = AlertKinds::fromName(name.trimmed());
            if (!kind)
                return CliRunner::usage(
                    herd.cli, QCoreApplication::translate(
                                  "HerdCliCommands",
                                  "unknown alert kind '%1' (fever, fever-fixed, calving, heat, "
                                  "not-heard, implant-unheard)")
                                  .arg(name));
            query.kinds.push_back(*kind);
        }
    query.unmarkedOnly = herd.parser.isSet(openOption);
    int failure = CliCommand::ExitFailure;
    if (!openStore(herd, &failure))
        return failure;
    if (herd.parser.isSet(sinceOption)) {
        failure = CliCommand::ExitUsage;
        query.sinceUtc = timeOption(herd, sinceOption, false, &failure);
        if (!query.sinceUtc)
            return failure;
    }
    const std::vector<AlertRow> rows = herd.store->alerts(query);
    if (!herd.store->lastError().isEmpty()) {
        herd.cli.printError(herd.store->lastError());
        return CliCommand::ExitFailure;
    }
    if (format == QLatin1String("icar-json")) {
        herd.cli.print(QString::fromUtf8(
            IcarExport::events(rows, QDateTime::currentSecsSinceEpoch()).trimmed()));
        return CliCommand::ExitOk;
    }
    const HerdZone& zone = herd.store->zone();
    const auto number = [](std::optional<double> v) {
        return v ? QString::number(*v, 'f', 2) : QString();
    };
    herd.cli.print(QString::fromLatin1("id,animal,ear_tag,kind,start,end,still_going,peak,unit,"
                                       "baseline,threshold,state,note,marked_by,marked_at"));
    for (const AlertRow& a : rows) {
        QString unit = QStringLiteral("C");
        if (a.kind == AlertKind::Heat)
            unit = QStringLiteral("ratio");
        else if (a.kind == AlertKind::NotHeard)
            unit = QStringLiteral("h");
        else if (a.kind == AlertKind::ImplantUnheard)
            unit = QStringLiteral("share");
        const bool celsius = a.kind == AlertKind::Fever || a.kind == AlertKind::FeverFixed ||
                             a.kind == AlertKind::Calving;
        herd.cli.print(QStringList{
            QString::number(a.id), csvField(a.animal), csvField(a.earTag), AlertKinds::name(a.kind),
            localText(zone, a.startUtc), localText(zone, a.endUtc),
            a.ongoing ? QStringLiteral("yes") : QStringLiteral("no"),
            QString::number(a.peak, 'f', 2), unit,
            celsius || a.kind == AlertKind::Heat ? number(a.baseline) : QString(),
            number(a.threshold), AlertStates::name(a.state), csvField(a.note), csvField(a.markedBy),
            localText(zone, a.markedUtc)}
                           .join(QLatin1Char(',')));
    }
    return CliCommand::ExitOk;
}

int ackAlert(Herd& herd)
{
    bool ok = false;
    const qint64 id = herd.arguments.size() == 1 ? herd.arguments.front().toLongLong(&ok) : 0;
    if (!ok || id <= 0)
        return CliRunner::usage(
            herd.cli,
            QCoreApplication::translate(
                "HerdCliCommands", "herd ack needs one alert ID (the id column of herd alerts)"));
    const auto state = AlertStates::fromName(herd.parser.value(stateOption));
    if (!herd.parser.isSet(stateOption) || !state)
        return CliRunner::usage(herd.cli, QCoreApplication::translate(
                                              "HerdCliCommands",
                                              "herd ack needs --state checked, treated, no-issue "
                                              "or open"));
    QString by = herd.parser.value(byOption);
    if (by.isEmpty())
        by = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    int failure = CliCommand::ExitFailure;
    if (!openStore(herd, &failure))
        return failure;
    QString error;
    if (!herd.store->markAlert(id, *state, herd.parser.value(noteOption), by, &error)) {
        herd.cli.printError(error);
        return CliCommand::ExitFailure;
    }
    return CliCommand::ExitOk;
}

int alertSettings(Herd& herd)
{
    if (!herd.arguments.isEmpty())
        return CliRunner::usage(
            herd.cli, QCoreApplication::translate("HerdCliCommands",
                                                  "herd alert-settings takes options only"));
    if (herd.parser.isSet(resetOption) && herd.parser.isSet(setOption))
        return CliRunner::usage(
            herd.cli, QCoreApplication::translate("HerdCliCommands", "--reset and --set go apart"));
    std::vector<std::pair<QString, double>> changes;
    for (const QString& item : herd.parser.values(setOption)) {
        const qsizetype at = item.indexOf(QLatin1Char('='));
        bool ok = false;
        const double value = at > 0 ? item.mid(at + 1).toDouble(&ok) : 0;
        if (!ok)
            return CliRunner::usage(
                herd.cli,
                QCoreApplication::translate("HerdCliCommands",
                                            "--set needs NAME=NUMBER, such as fever.rise_c=0.8, "
                                            "not '%1'")
                    .arg(item));
        changes.emplace_back(item.left(at), value);
    }
    int failure = CliCommand::ExitFailure;
    if (!openStore(herd, &failure))
        return failure;
    QString error;
    if (herd.parser.isSet(resetOption) && !herd.store->resetAlertSettings(&error)) {
        herd.cli.printError(error);
        return CliCommand::ExitFailure;
    }
    for (const auto& [name, value] : changes)
        if (!herd.store->setAlertParameter(name, value, &error)) {
            herd.cli.printError(error);
            return CliCommand::ExitFailure;
        }
    const AlertSettings settings = herd.store->alertSettings();
    const AlertSettings defaults;
    herd.cli.print(QString::fromLatin1("parameter,value,default,unit,minimum,maximum,meaning"));
    for (const AlertParameter& p : AlertParameters::all())
        herd.cli.print(QStringList{QString::fromLatin1(p.name),
                                   QString::number(settings.*(p.member), 'g', 10),
                                   QString::number(defaults.*(p.member), 'g', 10),
                                   QString::fromUtf8(p.unit), QString::number(p.minimum, 'g', 10),
                                   QString::number(p.maximum, 'g', 10), csvField(p.caption())}
                           .join(QLatin1Char(',')));
    return CliCommand::ExitOk;
}

struct SubCommand {
    const char* name;
    int (*run)(Herd&);
    std::vector<const QCommandLineOption*> options;
};

const std::vector<SubCommand>& subCommands()
{
    static const std::vector<SubCommand> commands{
        {"import", importPaths, {&sourceOption}},
        {"animals", listAnimals, {}},
        {"animal",
         changeAnimal,
         {&renameOption, &earTagOption, &noteOption, &mergeOption, &addOption, &pregnantOption,
          &notPregnantOption, &expectedCalvingOption}},
        {"alerts", listAlerts, {&sinceOption, &kindOption, &openOption, &formatOption}},
        {"ack", ackAlert, {&stateOption, &noteOption, &byOption}},
        {"alert-settings", alertSettings, {&setOption, &resetOption}},
        {"deploy",
         deploy,
         {&animalOption, &loggerOption, &implantOption, &fromOption, &toOption, &endOption}},
        {"deployments", listDeployments, {}},
        {"downloads", listDownloads, {}},
        {"export", exportPackage, {&animalOption, &fromOption, &toOption, &outputOption}},
        {"time-zone", timeZone, {}},
        {"copy", copyStore, {&fromOption, &toOption}},
        {"check", checkStore, {}},
    };
    return commands;
}

int herd(const QCommandLineParser& parser, const CliContext& cli)
{
    QStringList arguments = parser.positionalArguments().mid(1);
    if (arguments.isEmpty())
        return CliRunner::usage(
            cli, QCoreApplication::translate("HerdCliCommands",
                                             "herd needs a sub-command: import, animals, animal, "
                                             "deploy, deployments, downloads, export, time-zone, "
                                             "alerts, ack, alert-settings, copy or check"));
    const QString name = arguments.takeFirst();
    const auto& commands = subCommands();
    const auto command = std::find_if(commands.begin(), commands.end(), [&](const SubCommand& c) {
        return name == QLatin1String(c.name);
    });
    if (command == commands.end())
        return CliRunner::usage(
            cli, QCoreApplication::translate("HerdCliCommands", "unknown herd sub-command '%1'")
                     .arg(name));
    for (const QCommandLineOption* option : AllOptions)
        if (parser.isSet(*option) && std::find(command->options.begin(), command->options.end(),
                                               option) == command->options.end())
            return CliRunner::usage(
                cli, QCoreApplication::translate("HerdCliCommands", "herd %1 does not take --%2")
                         .arg(name, option->names().constLast()));
    Herd context{parser, cli, nullptr, arguments};
    return command->run(context);
}

void addHerdOptions(QCommandLineParser& parser)
{
    parser.addPositionalArgument(
        QStringLiteral("sub-command"),
        QCoreApplication::translate(
            "HerdCliCommands",
            "import PATH...    store data files (folders: every .bin in them)\n"
            "animals           the animals and their deployments, as CSV\n"
            "animal NAME       --add, --rename NEW, --ear-tag TAG, --note TEXT or --merge-into "
            "OTHER\n"
            "deploy            --animal NAME --logger ID --implant ID --from TIME [--to TIME]: "
            "the animal wears that logger and implant (a running deployment of them ends "
            "then); --animal NAME --end TIME [--logger ID]: it stops\n"
            "deployments       every deployment, as CSV\n"
            "downloads         every download with its clock offset, as CSV\n"
            "export -o DIR     a data package of the records [--animal NAME]... [--from TIME] "
            "[--to TIME]\n"
            "time-zone [ZONE]  the store's time zone (an IANA name such as Europe/Berlin)\n"
            "alerts            the health alerts, most urgent first, as CSV [--since TIME] "
            "[--kind KIND]... [--open] [--format csv|icar-json]; screening aids, not "
            "diagnoses\n"
            "ack ID            marks an alert: --state checked|treated|no-issue|open [--note "
            "TEXT] [--by NAME]\n"
            "alert-settings    the detectors' parameters as CSV [--set NAME=VALUE]... "
            "[--reset]\n"
            "animal NAME --pregnant --expected-calving DATE | --not-pregnant: for the "
            "calving alert\n"
            "copy --to URL     the whole store copied into an empty store or an earlier copy "
            "of it, replacing that copy [--from URL, else the store]\n"
            "check             whether the store can be reached, and what it holds"),
        QString::fromLatin1("SUB-COMMAND [ARGUMENTS]"));
    parser.addOption(CliStoreOptions::storeOption());
    for (const QCommandLineOption* option : AllOptions)
        parser.addOption(*option);
}

} // namespace

std::vector<CliCommand> herdCliCommands()
{
    return {CliCommand{QStringLiteral("herd"),
                       QCoreApplication::translate(
                           "HerdCliCommands",
                           "The herd store: import downloads, list and name animals, deploy "
                           "loggers, export a data package (herd --help)."),
                       false, addHerdOptions, herd, true}};
}
