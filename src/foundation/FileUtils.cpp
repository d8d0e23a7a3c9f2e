#include "foundation/FileUtils.h"

#include "platform/Platform.h"
#include "platform/QtBridge.h"

#include <QString>

#include <cerrno>
#include <utility>

#ifdef __linux__
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace kalmora {

char PathDelimiter() { return '/'; }

std::string IncludeTrailingDelimiter(const std::string& path)
{
    if (path.empty() || path.back() == PathDelimiter())
        return path;
    return path + PathDelimiter();
}

std::string MakeValidFileName(const std::string& name)
{
    static constexpr std::string_view forbidden = "\\/:*?\"<>|";
    std::string valid;
    valid.reserve(name.size());
    for (const char c : name)
        if (forbidden.find(c) == std::string_view::npos)
            valid += c;
    return valid;
}

// ---------------------------------------------------------------- ReplaceAllNoCase

namespace {

// Upper-cased text plus, for each of its bytes, where the character that produced it
// starts in the original, so a match found in the upper-cased text maps back to an
// exact span of the original even where upper-casing changes the length (ß -> SS).
struct UpperText {
    std::string text;
    std::vector<size_t> source;    // per byte of text: offset of its character in the original
    std::vector<bool> charStart;   // per byte of text: first byte of a character's upper case
};

// Length of the well-formed UTF-8 sequence at s[i], or 0.
size_t utf8Length(std::string_view s, size_t i, char32_t& cp)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    size_t len = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (len == 0 || i + len > s.size())
        return 0;
    cp = lead & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

UpperText upperCase(std::string_view s)
{
    UpperText u;
    u.text.reserve(s.size());
    const auto append = [&](std::string_view bytes, size_t from) {
        for (size_t k = 0; k < bytes.size(); ++k) {
            u.text += bytes[k];
            u.source.push_back(from);
            u.charStart.push_back(k == 0);
        }
    };
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0;
        const size_t len = c < 0x80 ? 0 : utf8Length(s, i, cp);
        if (len == 0) {
            // ASCII, or a byte that is not UTF-8: only a-z change.
            const char upper = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : char(c);
            append(std::string_view(&upper, 1), i);
            ++i;
            continue;
        }
        const QByteArray upper = QString::fromUcs4(&cp, 1).toUpper().toUtf8();
        append(std::string_view(upper.constData(), size_t(upper.size())), i);
        i += len;
    }
    u.source.push_back(s.size());
    u.charStart.push_back(true);
    return u;
}

} // namespace

std::string ReplaceAllNoCase(const std::string& text, const std::string& oldPattern, const std::string& newPattern)
{
    if (oldPattern.empty() || text.empty())
        return text;
    const UpperText search = upperCase(text);
    const std::string pattern = upperCase(oldPattern).text;

    std::string result;
    size_t done = 0; // bytes of the original already handled
    size_t from = 0; // where to search on in the upper-cased text
    for (;;) {
        const size_t p = search.text.find(pattern, from);
        if (p == std::string::npos)
            break;
        const size_t q = p + pattern.size();
        // A match must cover whole characters of the original, or it is no match.
        if (!search.charStart[p] || !search.charStart[q]) {
            from = p + 1;
            continue;
        }
        result.append(text, done, search.source[p] - done);
        result += newPattern;
        done = search.source[q];
        from = q;
    }
    result.append(text, done, std::string::npos);
    return result;
}

// ---------------------------------------------------------------- FindFiles

namespace {

std::string upperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

#ifdef __linux__

struct FolderId {
    dev_t dev;
    ino_t ino;
    bool operator==(const FolderId&) const = default;
};

class FileFinder {
public:
    FileFinder(std::vector<std::string>& list, const std::string& filter, bool recurse, const WalkWatch* watch = nullptr)
        : list_(list), before_(list.size()), all_(filter == "*.*"), filter_(upperAscii(filter)), recurse_(recurse),
          watch_(watch)
    {
    }

    // false after a listing error, with the list as it was before the walk.
    bool pass(const std::string& folderText)
    {
        const std::string folder = IncludeTrailingDelimiter(folderText);
        if (watch_ && watch_->entering)
            watch_->entering(folder);
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) {
            const int error = errno;
            // Missing, not a folder, or not ours to read: nothing to list.
            if (error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM)
                return true;
            return fail();
        }
        struct Closer {
            DIR* d;
            ~Closer() { ::closedir(d); }
        } closer{dir};

        // A folder already being listed further up means a link loop: go no deeper.
        struct stat self {};
        if (::fstat(::dirfd(dir), &self) != 0)
            return fail();
        const FolderId id{self.st_dev, self.st_ino};
        for (const FolderId& open : open_)
            if (open == id)
                return true;
        open_.push_back(id);
        struct Pop {
            std::vector<FolderId>& v;
            ~Pop() { v.pop_back(); }
        } pop{open_};

        for (;;) {
            if (watch_ && watch_->stopped())
                break;
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry) {
                if (errno != 0)
                    return fail();
                break;
            }
            const std::string_view name = entry->d_name;
            if (name.empty() || name.front() == '.') // hidden, and "." and ".."
                continue;
            const Kind kind = kindOf(folder, *entry);
            if (kind == Kind::Folder) {
                if (recurse_ && !pass(folder + std::string(name)))
                    return false;
            } else if (kind == Kind::File && passes(name)) {
                list_.push_back(folder + std::string(name));
                if (watch_ && watch_->found)
                    watch_->found(list_);
            }
        }
        return true;
    }

private:
    enum class Kind { Other, File, Folder };

    static Kind kindOf(const std::string& folder, const dirent& entry)
    {
        switch (entry.d_type) {
        case DT_REG: return Kind::File;
        case DT_DIR: return Kind::Folder;
        case DT_LNK:
        case DT_UNKNOWN: {
            // Links count as what they point at; broken links are nothing.
            struct stat info {};
            if (::stat((folder + entry.d_name).c_str(), &info) != 0)
                return Kind::Other;
            return S_ISDIR(info.st_mode) ? Kind::Folder : S_ISREG(info.st_mode) ? Kind::File : Kind::Other;
        }
        default: return Kind::Other; // devices, pipes and sockets are no pictures
        }
    }

    bool passes(std::string_view name) const
    {
        if (all_)
            return true;
        const size_t dot = name.rfind('.');
        if (dot == std::string_view::npos)
            return false;
        return filter_.find(upperAscii(std::string(name.substr(dot)))) != std::string::npos;
    }

    // A listing cut short would pass for the whole folder: drop what this walk added.
    bool fail()
    {
        list_.resize(before_);
        return false;
    }

    std::vector<std::string>& list_;
    size_t before_;
    bool all_;
    std::string filter_;
    bool recurse_;
    const WalkWatch* watch_;
    std::vector<FolderId> open_;
};

#endif

} // namespace

bool FindFiles(const std::string& folder, std::vector<std::string>& list, const std::string& filter, bool recurse)
{
#ifdef __linux__
    return FileFinder(list, filter, recurse).pass(folder);
#else
    (void)folder, (void)list, (void)filter, (void)recurse;
    return true;
#endif
}

bool FindFiles(const std::string& folder, std::vector<std::string>& list, const std::string& filter, bool recurse,
               const WalkWatch& watch)
{
#ifdef __linux__
    return FileFinder(list, filter, recurse, &watch).pass(folder);
#else
    (void)folder, (void)list, (void)filter, (void)recurse, (void)watch;
    return true;
#endif
}

// ---------------------------------------------------------------- system

std::string GetSpecialFolder(const std::string& name)
{
    const std::string folder = ShellFolder(name);
    return folder.empty() ? std::string(1, PathDelimiter()) : IncludeTrailingDelimiter(folder);
}

void ListDrives(std::vector<std::string>& list)
{
    for (std::string& line : DriveLines(MountTable(), SystemDriveProbe()))
        list.push_back(std::move(line));
}

std::string GetCurrentUserName() { return LoginName(); }
std::string GetLocalComputerName() { return HostName(); }
std::string GetWindowsDir() { return OsFolder(); }
std::string GetSystemDir() { return OsLibraryFolder(); }
std::string GetTempDir() { return TempFolder(); }

} // namespace kalmora
