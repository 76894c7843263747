// Entries of a folder another account may write, removed, renamed and made through the folder's
// descriptor: the folder is opened as openFolder does (a link at its own name refused), and a
// link at the entry's name is what is removed or renamed, never what it leads to.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace platform::files {

// The folder of `path` opened as openFolder does (O_PATH), kept for the object's life, and the
// entry's own name in it, for calls made through the folder's descriptor.
class FolderEntry {
public:
    explicit FolderEntry(const QString& path);
    ~FolderEntry();
    FolderEntry(const FolderEntry&) = delete;
    FolderEntry& operator=(const FolderEntry&) = delete;

    // The folder's descriptor, or -1 with the errno in error().
    int folder() const { return folder_; }
    int error() const { return error_; }
    const char* name() const { return name_.constData(); }

private:
    int folder_ = -1;
    int error_ = 0;
    QByteArray name_;
};

// Removes the entry `path` (a file or a link; a link is removed, not followed). False with the
// errno in `why` when given (ENOENT: nothing was there).
bool removeEntry(const QString& path, int* why = nullptr);
// Removes the entry `path` only when it is a regular file of this user's own: a link or another's
// file put at its name stays. True when it was removed.
bool removeOwnFile(const QString& path);
// Renames the entry `from` to `to` (replacing what stands there, a link included, as rename does);
// both folders opened as openFolder does. False with the errno in `why` when given.
bool renameEntry(const QString& from, const QString& to, int* why = nullptr);
// Makes the folder `path` with `mode` (before the umask) in its folder opened as openFolder does.
// False with the errno in `why` when given (EEXIST: something stands there).
bool makeFolderEntry(const QString& path, unsigned mode, int* why = nullptr);
// Makes each folder of `path` that is missing as makeFolderEntry does, handing each one made here
// (never one made meanwhile by someone else) to `made` when given; true when `path` is a folder at
// the end.
bool makeFolderPath(const QString& path, unsigned mode,
                    const std::function<void(const QString&)>& made = {});

}  // namespace platform::files
