/*
 * Lists of paths are turned into text and back, and paths into rows for display. Text in memory
 * and files read in blocks go through the same splitter, which keeps an unfinished line between
 * feeds, so both give the same lines however the blocks fall. Whoever feeds it must call endLine()
 * once at the end, since the last line may have no break.
 */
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

namespace {

// Splits bytes fed in pieces into the lines of a list; a line grown past the limit is
// let go at once and skipped up to its end.
class ListLineSplitter {
public:
    explicit ListLineSplitter(std::vector<std::string>& lines) : lines_(lines) {}

    void feed(std::string_view bytes)
    {
        for (;;) {
            // Each CR or LF ends a line by itself. In "a\r\nb" the LF ends an empty line, which
            // endLine() drops, so a CR LF cut in two by a block's end does no harm; b waits in
            // line_ for more bytes.
            const size_t end = bytes.find_first_of("\r\n");
            add(bytes.substr(0, end));
            if (end == std::string_view::npos)
                return;
            endLine();
            bytes.remove_prefix(end + 1);
        }
    }
    void endLine()
    {
        const std::string_view line = TrimPath(line_);
        if (!tooLong_ && !line.empty())
            lines_.emplace_back(line);
        line_.clear();
        tooLong_ = false;
    }

private:
    void add(std::string_view piece)
    {
        if (tooLong_)
            return;
        // The bytes are counted before trimming, blanks included: a line of 8192 is kept, one of
        // 8193 is dropped.
        if (line_.size() + piece.size() > kMaxTextListLine) {
            tooLong_ = true;
            // Swapping gives the memory back, where clear() could keep it.
            std::string().swap(line_);
            return;
        }
        line_.append(piece);
    }

    std::vector<std::string>& lines_;
    std::string line_;
    bool tooLong_ = false;
};

} // namespace

std::vector<std::string> SplitTextList(std::string_view bytes)
{
    std::vector<std::string> lines;
    ListLineSplitter splitter(lines);
    splitter.feed(bytes);
    splitter.endLine();
    return lines;
}

std::string FormatTextList(const std::vector<std::string>& lines)
{
    // Two bytes more for each line's CR LF make the size exact, so the text is allocated once.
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

Result<std::vector<std::string>> ReadTextList(const std::string& file)
{
    Result<UniqueFd> opened = OpenRegularFileForReading(file);
    if (!opened)
        return opened.outcome();
    const UniqueFd fd = std::move(opened.value());
    std::vector<std::string> read;
    ListLineSplitter splitter(read);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // A read error gives up the lines read so far: the caller gets the whole list or none.
        if (n < 0)
            return Outcome::failedErrno("Cannot read", file, errno);
        if (n == 0)
            break;
        splitter.feed(std::string_view(buffer, size_t(n)));
    }
    splitter.endLine();
    return read;
}

Outcome WriteTextList(const std::string& file, const std::vector<std::string>& lines)
{
    return WriteFileAtomically(file, FormatTextList(lines), ReplaceMode::Replace);
}

bool ExistingFileRows::rowOf(const std::string& path, FileRow& row)
{
    if (!exists_(path))
        return false;
    PathParts parts = SplitPath(path);
    // The type is taken from the name before the name is moved into the row.
    row.type = FileTypeDescription(ExtractFileExt(parts.name));
    row.fileName = std::move(parts.name);
    row.folder = std::move(parts.folder);
    // The caller may reuse one row for many paths, so tags left in it are cleared. For a path that
    // is refused the row stays untouched.
    row.tags.clear();
    row.icon = icon_;
    return true;
}

std::vector<FileRow> RowsOfExistingFiles(const std::vector<std::string>& paths, int icon)
{
    std::vector<FileRow> rows;
    rows.reserve(paths.size());
    ExistingFileRows maker(icon);
    FileRow row;
    for (const std::string& path : paths)
        if (maker.rowOf(path, row))
            rows.push_back(row);
    return rows;
}

} // namespace kalmora
