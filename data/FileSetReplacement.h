#pragma once

#include <QString>

#include <filesystem>
#include <memory>
#include <vector>

class QFile;

// Replaces a set of files as one: a data file and its two CSV files, or the
// two CSV files alone. A program killed at any moment (a crash, a flat
// battery, `kill -9`) leaves the earlier set or the new set, never a data
// file with the CSV files of another download nor a set with a file missing.
//
// Each new file is written whole beside the file it replaces, under a hidden
// name (".Cow12BT.csv.harvane-new"), and made durable. Then a small journal
// naming the new files and their places (".Cow12BT.csv.harvane-journal",
// beside the first file of the set) is put in place in one rename: from that
// moment the new set counts. Then each new file is renamed over its file and
// the journal removed. The next replacement or opening of the same set, also
// by another run of the program, finishes what a kill interrupted: with a
// journal, it renames the new files that are still waiting; without one, it
// removes the new files of a replacement that had not been committed, and the
// earlier set stays as it was. Nothing is left behind for good.
//
// A file that is a symbolic link keeps its link: the file it points to is
// replaced (the new file is written beside that one, so that the rename stays
// on one disk). A link to what is not a plain file (a folder, a device) is
// refused, and so is a set in which two names lead to the same file.
class FileSetReplacement {
public:
    using Path = std::filesystem::path;

    struct Member {
        Path path;
        // What the user is told when this file cannot be written.
        QString failureMessage;
    };

    // The first member names the set: its journal lies beside it.
    explicit FileSetReplacement(std::vector<Member> members);
    // New files that were not committed are removed.
    ~FileSetReplacement();

    FileSetReplacement(const FileSetReplacement&) = delete;
    FileSetReplacement& operator=(const FileSetReplacement&) = delete;

    // Finishes an earlier replacement of this set that was cut short, then
    // opens a new file for each member. False with the message for the user.
    bool begin(QString* error);
    // The new file of member `index`, open for writing (after begin()).
    QFile& file(std::size_t index);
    // Makes the written files the set's files. False with the message; the
    // earlier set then stays, or - when the disk failed between two renames -
    // the journal stays for the next opening to finish.
    bool commit(QString* error);
    // Drops the new files; the earlier set stays as it was.
    void cancel();

    // Finishes a replacement of the set whose first file is `key` that a kill
    // interrupted, or removes the new files of `files` left by one that had
    // not reached its journal. Done before a data file is read, so that what
    // is read is one whole set. False when a journal could not be finished.
    static bool finishInterrupted(const Path& key, const std::vector<Path>& files);

    // A path as the platform names files: the bytes of the name on Unix.
    static Path fromQString(const QString& path);
    // The name for messages.
    static QString displayName(const Path& path);

private:
    struct Staged;

    void removeStaged();

    std::vector<Member> m_members;
    std::vector<std::unique_ptr<Staged>> m_staged;
};
