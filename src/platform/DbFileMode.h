// Files the program keeps beside the databases open to whoever may open the databases, and to
// nobody else.
#pragma once

#include <QString>

namespace platform::db {

// Which of the database file's bits a file beside it takes.
enum class BitsOf {
    // Its owner's and its group's, never the others': key material and lock files, which a
    // database copied in open to others, or opened with chmod o+r, must not open along.
    OwnerAndGroup,
    // All its read and write bits: a copy of the database itself, which tells nobody more.
    Database,
};

// Gives the file open at `fd`, when this process owns it, the read and write bits of
// `databaseFile` that `bits` names whatever the umask, and the database file's group where this
// process may set it (a group it belongs to; any, as root). Owner-only when `databaseFile` cannot
// be read. A file that another user owns is left as it is: only its owner may change it; so is
// one with another name too (a hard link), which may be a file of elsewhere.
void matchDatabaseModeAndGroup(int fd, const QString& databaseFile,
                               BitsOf bits = BitsOf::OwnerAndGroup);
// The same for the regular file at `file`; a link is not followed.
void matchDatabaseModeAndGroup(const QString& file, const QString& databaseFile,
                               BitsOf bits = BitsOf::OwnerAndGroup);

// Gives the folder `folder`, when this process owns it, the bits of the data folder
// `dataFolder` for its owner (always whole) and, where the group may write the data folder, for
// its group; the data folder's group where this process may set it, and the set-group-ID bit
// when either folder has it. Nobody else's bits. Owner-only when `dataFolder` cannot be read.
void matchDataFolderModeAndGroup(const QString& folder, const QString& dataFolder);

}  // namespace platform::db
