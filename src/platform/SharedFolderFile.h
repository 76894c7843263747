// Files written and read in a folder another account may write (a series' output folder,
// XmlErrores, the data folder an office shares): no name there is followed as a link. A link
// planted at a name would otherwise make this process write, give its bits to, or send the
// content of a file of its own elsewhere.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>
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

// The readers below open the folder `path` lives in as openFolder does (a link at the folder's
// name is refused as SafeFile refuses it), then the name in it without following a link and
// without waiting (a pipe planted there opens at once), and take only a regular file. Anything
// else is refused at once in words naming it; `why`, when given, gets the errno: ELOOP for a link
// at the name or at its folder, EISDIR for a folder, EINVAL for anything else that is no regular
// file (a pipe, a device, a socket).

// Whether the file `chosen` (anywhere, a link there followed) is the regular file at the entry
// `entry` of a shared folder itself; a link at `entry` is never it and is not resolved.
bool isEntryItself(const QString& chosen, const QString& entry);
// Copies the regular file at `path`, read so through one open, to `copy`, a name that must be
// new (a folder of this process's own); false with the reason, naming `path`, and the errno in
// `why` as the readers below give it (EIO for a copy not made whole).
bool copyToNew(const QString& path, const QString& copy, QString* error, int* why = nullptr);
// Opens the regular file at `path` for reading so.
bool openToRead(QFile& file, const QString& path, QString* error, int* why = nullptr);
// Reads the whole file so: one open, the bytes read from it.
bool readFile(const QString& path, QByteArray* bytes, QString* error, int* why = nullptr);
// The same as openToRead, with QFile's words for a failure of the system (for readers whose words
// callers already show); a link or what is no regular file has the words above.
bool openEntryToRead(QFile& file, const QString& path, QString* error, int* why = nullptr);
// The descriptor (O_RDONLY, blocking again, close-on-exec) of the regular file at `path` read so,
// or -1 with `why` (never null) and, when given, the st_mode of what stands there in `kind`.
int openRegularToRead(const QString& path, int* why, unsigned* kind = nullptr);
// What stands at a name (`kind`: its st_mode) when it is no regular file, in words: "una tubería
// con nombre (FIFO)", "un enlace simbólico"...
QString kindWords(unsigned kind);
// Words for the entry at `path` that is no regular file (`kind`: its st_mode), naming what it is.
QString notAFileRefusal(const QString& path, unsigned kind);
// Whether a reader's `why` is a refusal of what stands at the name (a link at it or at its folder,
// a pipe or such in a file's place): the place's fault, never the document's, told in the
// refusal's own words.
inline bool refusedByPlace(int why) { return why == ELOOP || why == EINVAL; }
// The words openToRead gives for a failure `why` (and `kind`) of openRegularToRead at `path`.
QString readRefusal(const QString& path, int why, unsigned kind);

// The folder `folder` opened for the *at calls (O_PATH), as SafeFile opens the folder it writes
// in: a link at the folder's own name is followed only where no other account could have put it
// there. -1 with `error` (an errno: ELOOP for a link) when it cannot be.
int openFolder(const QString& folder, int* error);
// Opens `path` with `flags` (O_NOFOLLOW added) and answers the descriptor, or -1 with errno:
// ELOOP for a link.
int openNoFollow(const QString& path, int flags, unsigned mode = 0666);

}  // namespace platform::files
