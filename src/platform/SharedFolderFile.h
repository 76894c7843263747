// Files written and read in a folder another account may write (a series' output folder,
// XmlErrores, the data folder an office shares): no name there is followed as a link. A link
// planted at a name would otherwise make this process write, give its bits to, or send the
// content of a file of its own elsewhere.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <memory>

namespace platform::files {

// Words for a name that is a link where a file was expected; it names the file.
QString linkRefusal(const QString& path);
// The system's reason for `error` (an errno), in the program's language.
QString systemReason(int error);

// A file written whole before it takes its name.
//  - Replace: the content goes to a name this process takes itself (random, exclusively, never
//    through a link) beside the final one and is renamed over it on commit(), which replaces a
//    link found at the final name instead of writing through it. A reader of the name finds the
//    old file or the whole new one.
//  - New: the final name itself is taken exclusively and written there; a name already there
//    (a link included) is refused with EEXIST in errorNumber(), never replaced. For names that
//    must never replace another file (numbered copies and answers), also where the file system
//    has no rename that refuses to replace.
// The folder is opened once without following a link at its own name, and every step works in
// it. Bits and group go only to the file this process made there, checked to be that folder's
// entry, through the function given to setGive (nothing by default: the umask's bits).
class SafeFile {
public:
    enum class Mode { Replace, New };

    explicit SafeFile(QString path, Mode mode = Mode::Replace);
    ~SafeFile();  // a file not committed is removed
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Gives the file, open at the descriptor, its bits and group before it takes its name.
    void setGive(std::function<void(int fd)> give);
    // The folder's group and the group's bits where the group may write it (shareWithFolderGroup).
    void shareWithFolderGroup();
    // Durable (the default): commit() puts the data on the disk before the name. A file the
    // program can write again from what it stores needs no such wait.
    void setDurable(bool durable) { durable_ = durable; }

    bool open();
    QIODevice* device();  // open for writing after open()
    // Writes `bytes` and hands them to the system (not yet to the disk: commit() does).
    bool write(const QByteArray& bytes);
    // Writes the data to disk (when durable), gives the file and puts it at its name; false with
    // the reason.
    bool commit();
    void cancel();

    QString errorString() const;  // names the file
    int errorNumber() const;      // errno of the failure, 0 when none
    const QString& path() const { return path_; }

private:
    bool fail(int error, const QString& message);
    void removeOwn();

    QString path_;
    Mode mode_;
    std::function<void(int)> give_;
    int dirFd_ = -1;
    QByteArray name_;  // the entry written in the folder: temporary (Replace) or final (New)
    QByteArray finalName_;
    std::unique_ptr<QFile> file_;
    bool committed_ = false;
    bool durable_ = true;
    int errno_ = 0;
    QString error_;
};

// Writes `bytes` as a SafeFile of `mode` given as `give` says (nothing when empty).
bool writeFile(const QString& path, const QByteArray& bytes, QString* error,
               SafeFile::Mode mode = SafeFile::Mode::Replace,
               const std::function<void(int)>& give = {}, bool durable = true);
// The same, given the folder's group as shareWithFolderGroup says.
bool writeFileSharedWithGroup(const QString& path, const QByteArray& bytes, QString* error,
                              SafeFile::Mode mode = SafeFile::Mode::Replace, bool durable = true);

// Opens the regular file at `path` for reading without following a link at its name. A link, or
// something other than a regular file, is refused in words naming it.
bool openToRead(QFile& file, const QString& path, QString* error);
// Reads the whole file so.
bool readFile(const QString& path, QByteArray* bytes, QString* error);
// Opens `file` on `path` for reading as QFile does, with its words for a failure, except that a
// link at the name is refused in words naming it: the file opened is checked to be the folder's
// entry itself, not a link's target. For readers whose words callers already show.
bool openEntryToRead(QFile& file, const QString& path, QString* error);
// The folder `folder` opened for the *at calls (O_PATH), as SafeFile opens the folder it writes
// in: a link at the folder's own name is followed only where no other account could have put it
// there. -1 with `error` (an errno: ELOOP for a link) when it cannot be.
int openFolder(const QString& folder, int* error);
// Opens `path` with `flags` (O_NOFOLLOW added) and answers the descriptor, or -1 with errno:
// ELOOP for a link.
int openNoFollow(const QString& path, int flags, unsigned mode = 0666);

}  // namespace platform::files
