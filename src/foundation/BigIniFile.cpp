/*
 * Keeps an INI file in memory as ordered sections of raw text lines and writes it back whole when
 * something has changed. Loading splits the file into sections, adds them to the store and then
 * reduces sections of one name to a single one. Keyed reads and writes find their line through
 * findKey, and a change sets the modified flag, without which UpdateFile does nothing. Saving
 * builds the complete text and hands it to the atomic writer. Numbered lists live in a section as
 * a Count line plus keys 1 to Count. Binding another file first writes what is pending for the old
 * one.
 */
#include "foundation/BigIniFile.h"

#include "foundation/AtomicFile.h"
#include "foundation/FileLock.h"
#include "foundation/IniCodecs.h"
#include "foundation/IniLineReader.h"
#include "foundation/IniSection.h"
#include "foundation/TSectionList.h"
#include "foundation/TextUtils.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace kalmora {

using namespace ini;

// ---- Store

namespace {

// The atomic writer renames a new file over the target, which the target's own permissions do not
// prevent, so this check has to run before each write.
void refuseReadOnly(const std::string& fileName)
{
    if (IsReadOnlyFile(fileName))
        throw IniFileReadOnlyError("Cannot write \"" + fileName + "\": the file is read-only, so it is left as it is.");
}

} // namespace

struct TBigIniFile::Impl {
    std::string fileName;
    bool modified = false;
    TSectionList sections;
    // Index where the next section search starts, so repeated access to one section finds it at
    // once. It is only a hint, but it must stay below the number of sections while there are any.
    int32_t lastSection = 0;

    // The section pointer goes into the store's vector and holds only until a section is added or
    // removed. A null section means it was not found and not to be created; kNone as the line
    // means the key is not there.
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

    // Returns null only when the section is missing and create is false. A created section is
    // empty, which lets findKey skip its key search.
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

// Adds the file's sections behind those already in the store, without clearing it. Blank lines are
// dropped, and so is everything before the first header. A header needs '[' as its first and ']'
// as its last character, so "[a]b]" opens a section named "a]b", while "[a] " with a trailing
// space is an ordinary line.
bool TBigIniFile::Impl::load(const std::string& path, const TBigIniFile& options)
{
    std::vector<IniSection> loaded;
    // An index rather than a pointer, because loaded may move its elements when it grows.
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
        // The line is copied only when an option may alter it; otherwise the splitter's view is
        // stored directly. The order matters: the test for '=' sees the text after trimming and
        // unquoting.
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
    // Sections of the same name are put side by side here; LoadFile calls removeDuplicateSections
    // next to settle which one stays.
    std::vector<IniSection>& secs = sections.raw();
    secs.reserve(secs.size() + loaded.size());
    for (IniSection& s : loaded)
        secs.push_back(std::move(s));
    return true;
}

// Leaves one section per folded name and drops the others whole; their lines are not merged.
// Without a handler the earliest stays. When the handler prefers the later one, that becomes the
// survivor the next duplicate is compared with: for A at 0, 2 and 5, dropping 0 means 5 is judged
// against 2.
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
    // Closes the gaps in place and keeps the order: with index 0 of three removed, 1 moves to 0, 2
    // moves to 1, and the tail from 2 is erased. The test out != i avoids moving a section onto
    // itself.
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

// Sections without lines are left out, so a section emptied by DeleteKey vanishes from the file at
// the next save.
std::string TBigIniFile::Impl::fileText() const
{
    size_t total = 0;
    for (size_t i = 0; i < sections.size(); ++i) {
        const IniSection& s = sections[i];
        if (s.empty())
            continue;
        // Six bytes beyond the name: two brackets, the header's CR LF and the blank line's CR LF.
        // Section A with the line x=1 counts 7 + 5 = 12 bytes, exactly what the second pass
        // writes.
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
    // The parse options still have their defaults here, so setting them affects only a later load,
    // such as one through DiscardChanges.
    SetFileName(fileName);
}

TBigIniFile::~TBigIniFile()
{
    try {
        // Within a destructor this reaches the class's own UpdateFile, even if a derived class
        // overrides it.
        UpdateFile();
    } catch (...) {
        // A destructor must not throw; the caller wanting to know calls UpdateFile first.
    }
}

void TBigIniFile::SetFileName(const std::string& fileName)
{
    // Pending changes go to the old file while its name and sections are still in place. If that
    // write throws, the store stays bound to the old file with its changes.
    UpdateFile();
    d_->sections.Clear();
    d_->lastSection = 0;
    // Paths are kept whole: cutting one would read and write some other file.
    d_->fileName = fileName;
    if (!d_->fileName.empty())
        LoadFile(d_->fileName);
    // Dropping duplicates during the load sets the flag; clearing it here means that merely
    // opening a file never causes a write.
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
    // The value starts after the first '=', so "a=b=c" gives "b=c".
    return std::string(line.substr(line.find('=') + 1));
}

void TBigIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string_view sec = cut(section);
    const std::string_view k = cut(key);
    const std::string_view v = cut(value);
    // An empty key is a command: with section and value empty too it saves the file, otherwise it
    // erases the section and ignores the value.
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
        // The flag is set only on a real difference. Whole lines are compared, so writing "key=1"
        // over "Key=1" counts as a change, while writing the identical line does not.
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
    // The default travels as 1 or 0, and any nonzero number counts as true, so "2" and "-1" do as
    // well.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TBigIniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

// Appends to list without clearing it, unlike ReadSections. A line without a key gives an empty
// entry, so the entries match the section's lines one to one.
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
    // After the deletion the index may stand for a different section, which only changes where the
    // next search begins; one past the end must be reset.
    if (size_t(d_->lastSection) >= sections.size())
        d_->lastSection = 0;
}

void TBigIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    const Impl::KeyRef ref = d_->findKey(cut(section), cut(key), false);
    if (ref.line == kNone)
        return;
    // Only the first line with the key goes; a further line with the same key is what the next
    // read finds.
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
    if (!d_->fileName.empty())
        refuseReadOnly(d_->fileName);
    if (!d_->fileName.empty())
        if (const Outcome written = WriteFileAtomically(d_->fileName, d_->fileText(), ReplaceMode::Replace); !written)
            throw IniFileError(written.text());  // with the flag still set
    // Reached only after a successful write or when no file is bound; a failed write can therefore
    // be tried again.
    d_->modified = false;
}

IniSections TBigIniFile::GetSections() const
{
    IniSections out;
    out.reserve(d_->sections.size());
    for (size_t i = 0; i < d_->sections.size(); ++i) {
        const IniSection& s = d_->sections[i];
        if (!s.empty())
            out.push_back({s.name(), s.lineCopies()});
    }
    return out;
}

void TBigIniFile::SetSections(const IniSections& sections)
{
    // GetSections leaves out sections without lines, so empty ones in the store do not count as a
    // difference, while an empty one in the argument always does.
    if (GetSections() == sections)
        return;
    d_->sections.Clear();
    d_->sections.FLastFound = 0;
    d_->lastSection = 0;
    for (const IniSectionLines& s : sections) {
        IniSection& section = d_->sections[d_->sections.Add(s.name)];
        for (const std::string& line : s.lines)
            section.append(line);
    }
    d_->modified = true;
}

void TBigIniFile::WriteCopy(const std::string& fileName) const
{
    refuseReadOnly(fileName);
    if (const Outcome written = WriteFileAtomically(fileName, d_->fileText(), ReplaceMode::Replace); !written)
        throw IniFileError(written.text());
}

void TBigIniFile::DiscardChanges()
{
    // Clearing the flag first keeps SetFileName from writing the very changes to be dropped. The
    // name is copied because SetFileName assigns to the member it would otherwise refer to.
    d_->modified = false;
    const std::string fileName = d_->fileName;
    SetFileName(fileName);
}

// Called directly, this adds to the store: sections already held count as the earlier ones when
// names collide, and the flag is raised only if a duplicate was dropped.
void TBigIniFile::LoadFile(const std::string& fileName)
{
    d_->lastSection = 0;
    if (d_->load(fileName, *this))
        d_->removeDuplicateSections(FOnDuplicateSection);
}

QColor TBigIniFile::ReadColor(const std::string& section, const std::string& key, const QColor& def)
{
    // A missing key sends the default through colourText and parseColour, so the two must
    // understand each other's text.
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
    // With Count=1000000 in a section of three lines, only keys 1 to 3 are read, and numbers
    // without a line yield def. The 64-bit counter cannot overflow when n is the largest int32_t.
    for (int64_t i = 1; i <= n; ++i)
        list.push_back(ReadString(section, std::to_string(i), def));
}

// Same lines and flag as: remember the lines; write Count; delete keys 1..old one by
// one; write every entry with WriteString; compare. Done in whole passes into a fresh
// pool so that a list of n entries costs O(n).
void TBigIniFile::WriteList(const std::string& section, const std::vector<std::string>& list)
{
    const std::string sec(cut(section));
    // The old Count must be read before the new one overwrites it, as it decides which numbered
    // lines belong to the old list.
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
    // With an old Count of 1000000 and four lines, deleted holds five flags for 0 to 4, and a key
    // such as 900 is remembered here instead.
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
        // The entry is cut and then the whole line is capped, the same steps as in WriteString, so
        // both ways store the same text.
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

    // Writing an identical list leaves the store unmodified, provided the numbered lines already
    // stood in order behind the others; otherwise the rebuilt order differs and counts as a
    // change. The comparison must precede replaceAll, since before refers to the target's own
    // lines.
    if (!wasModified)
        d_->modified = lines != before;
    target.replaceAll(std::move(lines), std::move(pool));
}

void ChangeIniFile(const std::string& file, const std::function<void(TBigIniFile&)>& change)
{
    // The lock comes before the load, so no other process using it can write between reading and
    // saving. Declared first, it is released last, after ini is destroyed.
    const FileLock lock(file);
    TBigIniFile ini(file);
    change(ini);
    // Saving explicitly lets a failure reach the caller; the destructor would swallow it.
    ini.UpdateFile();
}

} // namespace kalmora
