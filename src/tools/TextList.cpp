#include "tools/TextList.h"

#include "foundation/AtomicFile.h"
#include "foundation/FileDescriptor.h"
#include "foundation/Paths.h"
#include "pictures/FileTypes.h"
#include "tags/TagRegistry.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kalmora {

std::vector<std::string> SplitTextList(std::string_view bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view line = TrimPath(bytes.substr(start, end - start));
        if (!line.empty())
            lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

std::string FormatTextList(const std::vector<std::string>& lines)
{
    size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

bool ReadTextList(const std::string& file, std::vector<std::string>& lines, std::string& error)
{
    struct stat info {};
    UniqueFd fd = OpenRegularFileForReading(file, &error, nullptr, &info);
    if (!fd)
        return false;
    std::string data;
    data.reserve(size_t(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = "Cannot read \"" + file + "\": " + std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        data.append(buffer, size_t(n));
    }
    lines = SplitTextList(data);
    return true;
}

bool WriteTextList(const std::string& file, const std::vector<std::string>& lines, std::string& error)
{
    return WriteFileAtomically(file, FormatTextList(lines), ReplaceMode::Replace, &error);
}

bool RowOfExistingFile(const std::string& path, int icon, FileRow& row)
{
    if (!FileExists(path))
        return false;
    PathParts parts = SplitPath(path);
    row.type = FileTypeDescription(ExtractFileExt(parts.name));
    row.fileName = std::move(parts.name);
    row.folder = std::move(parts.folder);
    row.tags.clear();
    row.icon = icon;
    return true;
}

std::vector<FileRow> RowsOfExistingFiles(const std::vector<std::string>& paths, int icon)
{
    std::vector<FileRow> rows;
    rows.reserve(paths.size());
    FileRow row;
    for (const std::string& path : paths)
        if (RowOfExistingFile(path, icon, row))
            rows.push_back(row);
    return rows;
}

} // namespace kalmora
