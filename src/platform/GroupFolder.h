// Files and folders the program makes where the users of a group work together (a series' output
// folder, XmlErrores, imagenes): each user's umask must not close them to the others.
#pragma once

#include <QString>

namespace platform::files {

// Gives the file or folder open at `fd`, made by this process in the folder `folder`, that
// folder's group and the group's read and write bits (a folder also its search and set-group-ID
// bits) when the group may write `folder`. No bit for others is added, and nothing changes in a
// folder the group cannot write, for an entry another user owns, or where the group cannot be
// given (a group this process does not belong to). Meant for the file still open before it takes
// its final name (a temporary one renamed over it is a new file: it is the one to give).
void shareWithFolderGroup(int fd, const QString& folder);
// The same for the entry at `path` in its own folder; a link is not followed.
void shareWithFolderGroup(const QString& path);

// Makes the folder `path` (the folder above it must be there), given as above in its own folder.
// True when it is there afterwards, made here or not.
bool makeFolderWithGroup(const QString& path);
// The same with the folders missing above it, each given in its own.
bool makePathWithGroup(const QString& path);

}  // namespace platform::files
