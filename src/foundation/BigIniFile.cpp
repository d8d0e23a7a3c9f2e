#include "foundation/BigIniFile.h"

#include "foundation/AtomicFile.h"
#include "foundation/FileDescriptor.h"
#include "foundation/IniSection.h"
#include "foundation/TSectionList.h"
#include "foundation/TextUtils.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <functional>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace kalmora {
namespace {

constexpr size_t kMaxText = 255;
constexpr char kCtrlZ = 0x1A;

std::string_view cut(std::string_view s)
{
    if (s.size() > kMaxText)
        s = s.substr(0, kMaxText);
    // A line end or Ctrl-Z inside a text would split the line or end the file when it
    // is read back, so a text stops there as it stops at the length limit.
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 && (c == '\r' || c == '\n' || c == kCtrlZ))
            return s.substr(0, i);
    }
    return s;
}

std::string systemMessage(int err)
{
    return std::system_category().message(err);
}

[[noreturn]] void throwFileError(const char* what, const std::string& path, int err)
{
    throw IniFileError(std::string(what) + " \"" + path + "\": " + systemMessage(err));
}

// ---- Numbers

bool hexDigit(char c, uint32_t& v)
{
    if (c >= '0' && c <= '9') v = uint32_t(c - '0');
    else if (c >= 'a' && c <= 'f') v = uint32_t(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v = uint32_t(c - 'A' + 10);
    else return false;
    return true;
}

// Digits only, at least one; false on overflow beyond `limit`.
bool parseUnsigned(std::string_view s, unsigned base, uint64_t limit, uint64_t& out)
{
    if (s.empty())
        return false;
    uint64_t v = 0;
    for (const char c : s) {
        uint32_t d;
        if (base == 16) {
            if (!hexDigit(c, d))
                return false;
        } else {
            if (c < '0' || c > '9')
                return false;
            d = uint32_t(c - '0');
        }
        v = v * base + d;
        if (v > limit)
            return false;
    }
    out = v;
    return true;
}

// "0x"/"0X" and hex digits, or an optional sign and decimal digits; nothing else.
bool parseInt32(std::string_view s, int32_t& out)
{
    uint64_t v;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        if (!parseUnsigned(s.substr(2), 16, INT32_MAX, v))
            return false;
        out = static_cast<int32_t>(v);
        return true;
    }
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (!parseUnsigned(s, 10, negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX), v))
        return false;
    out = static_cast<int32_t>(negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
    return true;
}

// Numbered list keys "1", "2", ...: canonical decimal only, as WriteList writes them.
bool listKeyNumber(std::string_view key, int64_t limit, int64_t& n)
{
    if (key.empty() || key.size() > 10 || key[0] == '0')
        return false;
    uint64_t v;
    if (!parseUnsigned(key, 10, uint64_t(limit), v))
        return false;
    n = static_cast<int64_t>(v);
    return true;
}

// ---- Colours: the toolkit's names, else the 32-bit ARGB value.

struct ColourNames {
    std::unordered_map<std::string, QRgb> byName;  // lower-case name -> colour
    std::unordered_map<QRgb, std::string> byValue; // first name of each colour
};

const ColourNames& colourNames()
{
    static const ColourNames names = [] {
        ColourNames n;
        for (const QString& name : QColor::colorNames()) {
            const QRgb rgba = QColor(name).rgba();
            const QByteArray bytes = name.toLower().toUtf8();
            const std::string key(bytes.constData(), size_t(bytes.size()));
            n.byName.emplace(key, rgba);
            n.byValue.emplace(rgba, key);
        }
        return n;
    }();
    return names;
}

std::string colourText(const QColor& colour)
{
    const QRgb rgba = colour.rgba();
    const auto& names = colourNames();
    if (const auto it = names.byValue.find(rgba); it != names.byValue.end())
        return it->second;
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(rgba));
    return buf;
}

QColor parseColour(const std::string& text)
{
    const auto& names = colourNames();
    if (const auto it = names.byName.find(FoldCase(text)); it != names.byName.end())
        return QColor::fromRgba(it->second);
    std::string_view s = text;
    uint64_t v;
    if (!s.empty() && s[0] == '$') {
        if (s.size() <= 9 && parseUnsigned(s.substr(1), 16, UINT32_MAX, v))
            return QColor::fromRgba(static_cast<QRgb>(v));
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        if (s.size() <= 10 && parseUnsigned(s.substr(2), 16, UINT32_MAX, v))
            return QColor::fromRgba(static_cast<QRgb>(v));
    } else {
        // Decimal; a negative number stands for the same 32 bits.
        const bool negative = !s.empty() && s[0] == '-';
        if (!s.empty() && (s[0] == '-' || s[0] == '+'))
            s.remove_prefix(1);
        if (parseUnsigned(s, 10, negative ? uint64_t(INT32_MAX) + 1 : UINT32_MAX, v))
            return QColor::fromRgba(static_cast<QRgb>(negative ? uint32_t(0) - uint32_t(v) : uint32_t(v)));
    }
    throw IniConvertError("\"" + text + "\" is not a valid colour value");
}

// ---- Content-line parse options, in their fixed order.

bool isBlank(char c) { return c == ' ' || c == '\t'; }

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

// Cuts a byte stream into lines as loading reads them: CR LF, LF or a lone CR end a
// line, Ctrl-Z ends the text, a line keeps at most 255 bytes. Works chunk by chunk, so
// the file is read through one buffer and never held whole.
class LineSplitter {
public:
    explicit LineSplitter(std::function<void(std::string_view)> onLine) : onLine_(std::move(onLine)) {}

    void feed(const char* p, size_t n)
    {
        if (stopped_)
            return;
        if (atStart_) {
            atStart_ = false;
            // A UTF-8 byte-order mark is skipped so that the first header is recognised.
            if (n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
                p += 3;
                n -= 3;
            }
        }
        bool stop = false;
        if (const void* z = std::memchr(p, kCtrlZ, n)) {
            n = size_t(static_cast<const char*>(z) - p);
            stop = true;
        }
        size_t i = 0;
        if (pendingCR_) {
            pendingCR_ = false;
            if (n > 0 && p[0] == '\n')
                i = 1;
        }
        // Next LF and CR at or after i, each searched once per hit so that text with
        // only one kind of line end stays linear.
        size_t nextLF = 0, nextCR = 0;
        bool haveLF = false, haveCR = false;
        while (i < n) {
            if (!haveLF || nextLF < i) {
                const void* f = std::memchr(p + i, '\n', n - i);
                nextLF = f ? size_t(static_cast<const char*>(f) - p) : n;
                haveLF = true;
            }
            if (!haveCR || nextCR < i) {
                const void* f = std::memchr(p + i, '\r', n - i);
                nextCR = f ? size_t(static_cast<const char*>(f) - p) : n;
                haveCR = true;
            }
            const size_t end = std::min(nextLF, nextCR);
            if (end == n) {  // the line goes on in the next chunk
                carry(p + i, n - i);
                break;
            }
            if (partial_) {
                carry(p + i, end - i);
                emitCarried();
            } else {
                onLine_(std::string_view(p + i, std::min(end - i, kMaxText)));
            }
            if (p[end] == '\r' && end + 1 == n)
                pendingCR_ = true;
            i = (p[end] == '\r' && end + 1 < n && p[end + 1] == '\n') ? end + 2 : end + 1;
        }
        if (stop) {
            finish();
            stopped_ = true;
        }
    }

    // The text ended: a last line without a line end still counts.
    void finish()
    {
        if (partial_)
            emitCarried();
    }

private:
    void carry(const char* p, size_t n)
    {
        partial_ = true;
        const size_t room = kMaxText - carried_.size();
        carried_.append(p, std::min(n, room));
    }
    void emitCarried()
    {
        onLine_(carried_);
        carried_.clear();
        partial_ = false;
    }

    std::function<void(std::string_view)> onLine_;
    std::string carried_;
    bool partial_ = false;
    bool pendingCR_ = false;
    bool atStart_ = true;
    bool stopped_ = false;
};

// Reads the file through a buffer of `bufferSize` bytes into `splitter`. False when
// there is no such file; a file that exists but cannot be read throws.
bool readFile(const std::string& path, int32_t bufferSize, LineSplitter& splitter)
{
    std::string error;
    int err = 0;
    struct stat st {};
    const UniqueFd file = OpenRegularFileForReading(path, &error, &err, &st);
    if (!file) {
        if (IsMissingFileError(err))
            return false;
        throw IniFileError(error);
    }
    const int fd = file.get();

    size_t size = bufferSize > 0 ? size_t(bufferSize) : size_t(1) << 16;
    if (st.st_size > 0)
        size = std::min(size, size_t(st.st_size) + 1);  // no bigger than the file needs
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
        if (have > 0)
            splitter.feed(buffer.get(), have);
        have = 0;
        if (r == 0)
            break;
    }
    splitter.finish();
    return true;
}

} // namespace

// ---- Store

struct TBigIniFile::Impl {
    std::string fileName;
    bool modified = false;
    TSectionList sections;
    int32_t lastSection = 0;

    struct KeyRef {
        IniSection* section = nullptr;
        size_t line = kNone;
    };

    // Section search wraps around from lastSection; the key's line is the first whose
    // key matches without regard to case.
    KeyRef findKey(std::string_view section, std::string_view key, bool create)
    {
        bool created = false;
        IniSection* s = findSection(section, create, created);
        if (!s || created)
            return {s, kNone};
        return {s, s->findKey(key)};
    }

    IniSection* findSection(std::string_view section, bool create, bool& created)
    {
        size_t found = kNone;
        if (!sections.empty()) {
            found = sections.Find(section, lastSection < 0 ? 0 : size_t(lastSection));
            if (found != kNone)
                lastSection = int32_t(found);
        }
        created = false;
        if (found == kNone) {
            if (!create)
                return nullptr;
            found = sections.Add(std::string(section));
            lastSection = int32_t(found);
            created = true;
        }
        return &sections[found];
    }

    bool load(const std::string& path, const TBigIniFile& options);
    void removeDuplicateSections(const DuplicateSectionHandler& handler);
    std::string fileText() const;
};

bool TBigIniFile::Impl::load(const std::string& path, const TBigIniFile& options)
{
    std::vector<IniSection> loaded;
    size_t current = kNone;
    std::string text;
    LineSplitter splitter([&](std::string_view line) {
        if (line.size() == 1 && line[0] == kCtrlZ)
            return;
        if (options.FSkipComments && !line.empty() && line[0] == ';')
            return;
        if (line.empty())
            return;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            loaded.emplace_back(std::string(line.substr(1, line.size() - 2)));
            current = loaded.size() - 1;
            return;
        }
        if (current == kNone)
            return;  // content before the first header
        if (options.FTrimAroundEquals || options.FStripQuotes || options.FTrimTrailing || options.FSkipNoEquals) {
            text.assign(line);
            if (options.FTrimAroundEquals)
                trimAroundEquals(text);
            if (options.FStripQuotes)
                stripQuotes(text);
            if (options.FTrimTrailing)
                trimTrailing(text);
            if (options.FSkipNoEquals && text.find('=') == std::string::npos)
                return;
            line = text;
        }
        loaded[current].append(line);
    });
    // Read everything first: a read error leaves the sections as they were.
    if (!readFile(path, options.FBufferSize, splitter))
        return false;
    std::vector<IniSection>& secs = sections.raw();
    secs.reserve(secs.size() + loaded.size());
    for (IniSection& s : loaded)
        secs.push_back(std::move(s));
    return true;
}

void TBigIniFile::Impl::removeDuplicateSections(const DuplicateSectionHandler& handler)
{
    std::vector<IniSection>& secs = sections.raw();
    std::unordered_map<std::string, size_t> survivor;
    survivor.reserve(secs.size());
    std::vector<bool> removed(secs.size(), false);
    bool any = false;
    for (size_t i = 0; i < secs.size(); ++i) {
        const auto [it, inserted] = survivor.emplace(FoldCase(secs[i].name()), i);
        if (inserted)
            continue;
        any = true;
        const size_t earlier = it->second;
        const bool keepEarlier =
            !handler || handler(secs[earlier].name(), secs[earlier].lineCopies(), secs[i].lineCopies());
        if (keepEarlier) {
            removed[i] = true;
        } else {
            removed[earlier] = true;
            it->second = i;
        }
    }
    if (!any)
        return;
    size_t out = 0;
    for (size_t i = 0; i < secs.size(); ++i) {
        if (removed[i])
            continue;
        if (out != i)
            secs[out] = std::move(secs[i]);
        ++out;
    }
    secs.erase(secs.begin() + std::ptrdiff_t(out), secs.end());
    modified = true;
}

std::string TBigIniFile::Impl::fileText() const
{
    size_t total = 0;
    for (size_t i = 0; i < sections.size(); ++i) {
        const IniSection& s = sections[i];
        if (s.empty())
            continue;
        total += s.name().size() + 6;
        for (const std::string_view line : s.lines())
            total += line.size() + 2;
    }
    std::string out;
    out.reserve(total);
    for (size_t i = 0; i < sections.size(); ++i) {
        const IniSection& s = sections[i];
        if (s.empty())
            continue;
        out += '[';
        out += s.name();
        out += "]\r\n";
        for (const std::string_view line : s.lines()) {
            out += line;
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

TBigIniFile::TBigIniFile(const std::string& fileName) : d_(std::make_unique<Impl>())
{
    SetFileName(fileName);
}

TBigIniFile::~TBigIniFile()
{
    try {
        UpdateFile();
    } catch (...) {
        // A destructor must not throw; the caller wanting to know calls UpdateFile first.
    }
}

void TBigIniFile::SetFileName(const std::string& fileName)
{
    UpdateFile();
    d_->sections.Clear();
    d_->lastSection = 0;
    // Paths are kept whole: cutting one would read and write some other file.
    d_->fileName = fileName;
    if (!d_->fileName.empty())
        LoadFile(d_->fileName);
    d_->modified = false;
}

const std::string& TBigIniFile::FileName() const
{
    return d_->fileName;
}

bool TBigIniFile::Modified() const
{
    return d_->modified;
}

std::string TBigIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def)
{
    const Impl::KeyRef ref = d_->findKey(cut(section), cut(key), false);
    if (ref.line == kNone)
        return std::string(cut(def));
    const std::string_view line = ref.section->lines()[ref.line];
    return std::string(line.substr(line.find('=') + 1));
}

void TBigIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string_view sec = cut(section);
    const std::string_view k = cut(key);
    const std::string_view v = cut(value);
    if (k.empty()) {
        if (sec.empty() && v.empty())
            UpdateFile();
        else
            EraseSection(std::string(sec));
        return;
    }
    std::string line;
    line.reserve(k.size() + 1 + v.size());
    line.append(k).append(1, '=').append(v);
    if (line.size() > kMaxText)
        line.resize(kMaxText);

    const Impl::KeyRef ref = d_->findKey(sec, k, true);
    if (ref.line == kNone) {
        ref.section->append(line);
        d_->modified = true;
    } else if (ref.section->lines()[ref.line] != line) {
        ref.section->replaceSameKey(ref.line, line);
        d_->modified = true;
    }
}

int32_t TBigIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t def)
{
    int32_t value;
    return parseInt32(ReadString(section, key, std::string()), value) ? value : def;
}

void TBigIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

bool TBigIniFile::ReadBool(const std::string& section, const std::string& key, bool def)
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TBigIniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void TBigIniFile::ReadSection(const std::string& section, std::vector<std::string>& list)
{
    const size_t i = d_->sections.IndexOf(cut(section));
    if (i == kNone)
        return;
    std::string_view key;
    for (const std::string_view line : d_->sections[i].lines())
        list.emplace_back(LineKey(line, key) ? key : std::string_view());
}

void TBigIniFile::ReadSections(std::vector<std::string>& list)
{
    list.clear();
    for (size_t i = 0; i < d_->sections.size(); ++i)
        list.push_back(d_->sections[i].name());
}

void TBigIniFile::ReadSectionValues(const std::string& section, std::vector<std::string>& list)
{
    const size_t i = d_->sections.IndexOf(cut(section));
    if (i == kNone)
        return;
    const auto& lines = d_->sections[i].lines();
    list.insert(list.end(), lines.begin(), lines.end());
}

void TBigIniFile::EraseSection(const std::string& section)
{
    TSectionList& sections = d_->sections;
    const size_t i = sections.IndexOf(cut(section));
    if (i == kNone)
        return;
    sections.Delete(i);
    sections.FLastFound = 0;
    d_->modified = true;
    if (size_t(d_->lastSection) >= sections.size())
        d_->lastSection = 0;
}

void TBigIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    const Impl::KeyRef ref = d_->findKey(cut(section), cut(key), false);
    if (ref.line == kNone)
        return;
    ref.section->erase(ref.line);
    d_->modified = true;
}

void TBigIniFile::GetStrings(std::vector<std::string>& list)
{
    for (size_t i = 0; i < d_->sections.size(); ++i) {
        const IniSection& s = d_->sections[i];
        if (s.empty())
            continue;
        list.push_back("[" + s.name() + "]");
        list.insert(list.end(), s.lines().begin(), s.lines().end());
        list.emplace_back();
    }
}

void TBigIniFile::UpdateFile()
{
    if (!d_->modified)
        return;
    std::string error;
    if (!d_->fileName.empty() && !WriteFileAtomically(d_->fileName, d_->fileText(), ReplaceMode::Replace, &error))
        throw IniFileError(error);  // with the flag still set
    d_->modified = false;
}

void TBigIniFile::LoadFile(const std::string& fileName)
{
    d_->lastSection = 0;
    if (d_->load(fileName, *this))
        d_->removeDuplicateSections(FOnDuplicateSection);
}

QColor TBigIniFile::ReadColor(const std::string& section, const std::string& key, const QColor& def)
{
    return parseColour(ReadString(section, key, colourText(def)));
}

void TBigIniFile::WriteColor(const std::string& section, const std::string& key, const QColor& value)
{
    WriteString(section, key, colourText(value));
}

void TBigIniFile::ReadList(const std::string& section, std::vector<std::string>& list, const std::string& def)
{
    int32_t n = ReadInteger(section, "Count", 0);
    bool created;
    const IniSection* s = n > 0 ? d_->findSection(cut(section), false, created) : nullptr;
    // Count comes from the file: a damaged one must not make us append billions of
    // defaults. A list written by WriteList never counts more entries than its lines.
    n = s ? int32_t(std::min(size_t(n), s->lines().size())) : 0;
    list.reserve(list.size() + size_t(n));
    for (int64_t i = 1; i <= n; ++i)
        list.push_back(ReadString(section, std::to_string(i), def));
}

// Same lines and flag as: remember the lines; write Count; delete keys 1..old one by
// one; write every entry with WriteString; compare. Done in whole passes into a fresh
// pool so that a list of n entries costs O(n).
void TBigIniFile::WriteList(const std::string& section, const std::vector<std::string>& list)
{
    const std::string sec(cut(section));
    const int32_t old = ReadInteger(sec, "Count", 0);
    const int32_t count = list.size() > size_t(INT32_MAX) ? INT32_MAX : int32_t(list.size());
    WriteInteger(sec, "Count", count);
    const bool wasModified = d_->modified;

    bool created;
    IniSection& target = *d_->findSection(sec, true, created);
    // The old lines stay untouched (and comparable) until replaceAll.
    const LineList& before = target.lines();

    std::string_view key;
    int64_t n;
    // Each DeleteKey(i) takes the first line holding key i. Old Count comes from the
    // file, so numbers beyond the section's size are tracked apart, not in a vector.
    std::vector<bool> deleted(std::min(size_t(std::max(old, 0)), before.size()) + 1, false);
    std::unordered_set<int64_t> deletedBeyond;
    const auto firstTime = [&](int64_t k) {
        if (size_t(k) >= deleted.size())
            return deletedBeyond.insert(k).second;
        if (deleted[size_t(k)])
            return false;
        deleted[size_t(k)] = true;
        return true;
    };
    std::vector<bool> keep(before.size(), true);
    size_t kept = before.size();
    for (size_t i = 0; old > 0 && i < before.size(); ++i) {
        if (LineKey(before[i], key) && listKeyNumber(key, old, n) && firstTime(n)) {
            keep[i] = false;
            --kept;
            d_->modified = true;
        }
    }
    LineList lines;
    lines.reserve(kept + size_t(count));
    LinePool pool;
    for (size_t i = 0; i < before.size(); ++i)
        if (keep[i])
            lines.push_back(pool.add(before[i]));

    // WriteString(i, entry) replaces the first line left holding key i, else appends.
    std::vector<uint32_t> existing(size_t(count) + 1, 0);  // line index + 1
    for (size_t i = 0; i < lines.size(); ++i)
        if (LineKey(lines[i], key) && listKeyNumber(key, count, n) && existing[size_t(n)] == 0)
            existing[size_t(n)] = uint32_t(i + 1);
    std::string line;
    for (int32_t i = 1; i <= count; ++i) {
        line = std::to_string(i);
        line += '=';
        line.append(cut(list[size_t(i - 1)]));
        if (line.size() > kMaxText)
            line.resize(kMaxText);
        const uint32_t at = existing[size_t(i)];
        if (at == 0) {
            lines.push_back(pool.add(line));
            d_->modified = true;
        } else if (lines[at - 1] != line) {
            lines[at - 1] = pool.add(line);
            d_->modified = true;
        }
    }

    if (!wasModified)
        d_->modified = lines != before;
    target.replaceAll(std::move(lines), std::move(pool));
}

} // namespace kalmora
