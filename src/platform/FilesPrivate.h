// A folder of this process's own for libraries that open their files by name (the workbook
// writer and readers, Qt's printing to a file, a viewer given a file): nobody else can put a link
// or a pipe there, so their opens by name are safe; what they write reaches a folder others may
// write only through SafeFile, and what they read there is a copy read once without following a
// link.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include "platform/SharedFolderFile.h"

namespace platform::files {

// A new folder in the system's temporary folder that only this user may enter (0700); it goes
// with what it holds when the object does.
class PrivateFolder {
public:
    PrivateFolder();
    bool isValid() const { return dir_.isValid(); }
    QString errorString() const;
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    QString path() const { return dir_.path(); }
    // Keeps the folder after the object (a viewer still opens a copy in it).
    void keep() { dir_.setAutoRemove(false); }

private:
    QTemporaryDir dir_;
};

// Writes the file `staged`, made in a PrivateFolder, at `path` as writeFile does; with
// `shareWithGroup`, the folder's group and the group's bits where the group may write it. False
// with the reason, naming `path`.
bool publishStaged(const QString& staged, const QString& path, QString* error,
                   bool shareWithGroup = false, SafeFile::Mode mode = SafeFile::Mode::Replace);

// Copies the regular file at `path` (read through one open, no link followed, no waiting) into
// `folder` under its own file name; the copy's full name in `copy`. False with the reason in
// `error` and the errno in `why` as the readers give them.
bool copyToPrivate(const QString& path, const PrivateFolder& folder, QString* copy, QString* error,
                   int* why = nullptr);

}  // namespace platform::files
