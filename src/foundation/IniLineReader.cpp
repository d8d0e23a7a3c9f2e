/*
 * Streams an INI file through one buffer into a LineSplitter, and offers clean-ups that edit a
 * content line in place. The clean-ups around "=" leave a line without that sign alone, while
 * trimTrailing works on any line. Blanks after the "=" have to go before stripQuotes, which looks
 * for the opening quote directly behind it.
 */
#include "foundation/IniLineReader.h"

#include "foundation/BigIniFile.h"
#include "foundation/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace kalmora::ini {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

[[noreturn]] void throwFileError(const char* what, const std::string& path, int err)
{
    throw IniFileError(std::string(what) + " \"" + path + "\": " + std::strerror(err));
}

} // namespace

void trimAroundEquals(std::string& s)
{
    size_t eq = s.find('=');
    if (eq == std::string::npos)
        return;
    size_t from = eq;
    while (from > 0 && isBlank(s[from - 1]))
        --from;
    s.erase(from, eq - from);
    eq = from;
    // A line with an empty key keeps the blanks after its "=": "  = x" ends as "= x".
    if (eq == 0)
        return;
    size_t to = eq + 1;
    while (to < s.size() && isBlank(s[to]))
        ++to;
    s.erase(eq + 1, to - eq - 1);
}

void stripQuotes(std::string& s)
{
    const size_t eq = s.find('=');
    if (eq == std::string::npos)
        return;
    const size_t p = eq + 1;  // counted from 1
    const size_t n = s.size();
    // Needs a key and at least two characters of value, so that one quote is not taken for both
    // ends: a="" becomes a=, but a=" stays.
    if (p > 1 && p + 1 < n) {
        const char q = s[eq + 1];
        if ((q == '"' || q == '\'') && s.back() == q) {
            s.pop_back();
            s.erase(eq + 1, 1);
        }
    }
}

void trimTrailing(std::string& s)
{
    while (!s.empty() && static_cast<unsigned char>(s.back()) < 0x21)
        s.pop_back();
}

bool readFile(const std::string& path, int32_t bufferSize, LineSplitter& splitter)
{
    struct stat st {};
    Result<UniqueFd> opened = OpenRegularFileForReading(path, &st);
    if (!opened) {
        if (IsMissingFileError(opened.outcome().errorNumber()))
            return false;
        throw IniFileError(opened.outcome().text());
    }
    const UniqueFd file = std::move(opened.value());
    const int fd = file.get();

    size_t size = bufferSize > 0 ? size_t(bufferSize) : size_t(1) << 16;
    if (st.st_size > 0)
        size = std::min(size, size_t(st.st_size) + 1);  // no bigger than the file needs
    // A smaller buffer would fill up while the mark is gathered; read would then be asked for zero
    // bytes, and its 0 taken for the end of the file.
    size = std::max<size_t>(size, 3);  // room for a byte-order mark in the first chunk
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    bool first = true;
    size_t have = 0;
    for (;;) {
        const ssize_t r = ::read(fd, buffer.get() + have, size - have);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throwFileError("Cannot read", path, errno);
        }
        have += size_t(r);
        // The first chunk is gathered to at least three bytes to see a byte-order mark.
        if (first && r > 0 && have < 3)
            continue;
        first = false;
        // A two-byte file gets here with r at 0 and have at 2, so its bytes are fed before the
        // loop ends.
        if (have > 0)
            splitter.feed(buffer.get(), have);
        have = 0;
        if (r == 0)
            break;
    }
    splitter.finish();
    return true;
}

} // namespace kalmora::ini
