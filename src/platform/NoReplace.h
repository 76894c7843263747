// Giving a file made whole under a name of its own its final name without ever replacing what is
// there, on file systems with or without hard links.
#pragma once

#include <QString>

namespace platform {

enum class Published {
    Done,         // `to` is the complete file
    Exists,       // something already had the name: left as it is
    Unsupported,  // the file system has neither a hard link nor a rename that does not replace
    Failed,       // refused for another reason (errno says which)
};

// Gives the complete file `from` the name `to` unless `to` exists, so that a reader of `to` finds
// nothing or the whole file: a hard link, or where the file system refuses those (vfat, exFAT,
// shares without them) a rename that does not replace. `from` may still be there afterwards (after
// a link): the caller removes it. errno tells why when it is not Done.
Published publishWithoutReplacing(const QString& from, const QString& to);

}  // namespace platform
