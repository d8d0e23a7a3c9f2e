#pragma once
// Entries as a collection stores them: relative to the collection's folder where the drive
// parts agree, and read back whichever system's separators they were written with.

#include <string>
#include <string_view>

namespace kalmora::collection {

// Drive part of a path: "X:", a leading "\\server\share", or the root "/" of an absolute
// POSIX path; empty for a relative path.
std::string drivePart(std::string_view path);
bool isAbsoluteEntry(std::string_view entry);
// A full path written on Windows ("C:\\x.jpg", "\\\\server\\share\\x.jpg") read on a system
// where it names nothing: it is found again by content, never resolved.
bool isWindowsAbsoluteEntry(std::string_view entry);
// The file name of an entry, whichever system's separators it was written with.
std::string entryFileName(std::string_view entry);

// Folder of a path up to and including its last separator ('/' or '\').
std::string folderOf(std::string_view path);
std::string fileNameOf(std::string_view path);
// File name without folder and extension ("Holiday" for /a/Holiday.Kalmora).
std::string baseNameOf(std::string_view path);

// Entry text for the picture relative to the collection file's folder (or the full path
// when the drive parts differ).
std::string relativeEntry(std::string_view collectionFile, std::string_view picture);
// A stored entry as a full path: relative entries are taken from the collection's folder.
// A relative entry written on Windows has its backslashes read as separators, unless a
// file of that very name exists. A Windows full path is given back as stored.
std::string resolveEntry(std::string_view collectionFile, std::string_view entry);

} // namespace kalmora::collection
