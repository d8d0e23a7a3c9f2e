#pragma once
// Plain text lists of files or folders: one path a line, bytes as they are.

#include "foundation/Outcome.h"
#include "foundation/Paths.h"
#include "pictures/FileRow.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalmora {

// No path is longer than this (PATH_MAX, with room for blanks around it): a longer line
// of a list names no file and is dropped without ever being held whole.
inline constexpr size_t kMaxTextListLine = 8192;

// Lines of a list: any line break (CR, LF or both) ends a line; blanks and control
// characters around a line are dropped, and so are the lines left empty and the lines
// longer than kMaxTextListLine.
std::vector<std::string> SplitTextList(std::string_view bytes);
// The lines, each ended by CR LF.
std::string FormatTextList(const std::vector<std::string>& lines);

// Reads a list piece by piece, as SplitTextList splits it. Only a regular file is read
// (a pipe of that name cannot hang us).
Result<std::vector<std::string>> ReadTextList(const std::string& file);
// Writes a list atomically: an existing file is replaced whole or not at all.
Outcome WriteTextList(const std::string& file, const std::vector<std::string>& lines);

// The rows of paths that name existing files, one path at a time: name, folder, type text,
// the given icon and no tags; false for anything else. Paths of one folder that follow each
// other cost one lookup of the folder.
class ExistingFileRows {
public:
    explicit ExistingFileRows(int icon) : icon_(icon) {}
    bool rowOf(const std::string& path, FileRow& row);

private:
    int icon_;
    FileExistsInFolders exists_;
};
// Rows for the paths that name existing files, in order (duplicates kept): name, folder,
// type text, the given icon and no tags. Any file counts, whatever its extension.
std::vector<FileRow> RowsOfExistingFiles(const std::vector<std::string>& paths, int icon);

} // namespace kalmora
