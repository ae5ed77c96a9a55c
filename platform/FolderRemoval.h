#pragma once

#include <QString>

// Removes a folder with everything in it without ever following a symbolic
// link: a link met inside is removed itself, never what it points to, and a
// name that is itself a link is not removed at all. Nothing outside the
// folder can be reached, even when its contents are swapped for links
// while it is being removed.
namespace FolderRemoval {

// Removes the folder name inside parent (parent itself may be reached
// through links). Empty on success, otherwise what was left and why.
QString remove(const QString& parent, const QString& name);

} // namespace FolderRemoval
