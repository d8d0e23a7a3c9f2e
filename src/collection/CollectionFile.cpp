/*
 * Reads and writes a collection through an ini store and joins in what other processes wrote to
 * the same file meanwhile. Changes go into store_ first; update() writes them under a file lock,
 * and when the file's stamp differs from the remembered one it first merges both sides against
 * base_, the sections as last read or written. CategoryAppender and CategoryRemover load one
 * category's lists, change them in memory and hand them back in flush(). If that flush merged
 * foreign changes, they read the lists again, so their indices and keys match the store.
 */
#include "collection/CollectionFile.h"

#include "collection/CollectionMerge.h"
#include "foundation/AtomicFile.h"
#include "foundation/FileLock.h"
#include "foundation/FileUtils.h"
#include "foundation/Paths.h"
#include "foundation/TextUtils.h"
#include "platform/QtBridge.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmora {

// The live sources of user name, date, time and picture facts. They are functions, so each call
// gives the current value, and the constructor accepts a different set.
CollectionEnvironment CollectionEnvironment::system()
{
    CollectionEnvironment env;
    env.userName = [] { return GetCurrentUserName(); };
    env.dateText = [] { return fromQ(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat)); };
    env.timeText = [] { return fromQ(QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat)); };
    env.fileFacts = [](const std::string& path) {
        CrcAndSize facts = FileCrcAndSize(path);
        return FileFacts{std::move(facts.crc), facts.size};
    };
    return env;
}

namespace collection {

bool categoryNameFits(std::string_view name) { return name.size() <= kMaxCategoryName; }

// Cuts prefix and category together to kMaxLine bytes. The category sections here are all named
// through it, so reading and writing an overlong category meet in the same section.
std::string sectionName(std::string_view prefix, std::string_view category)
{
    std::string name;
    name.reserve(prefix.size() + category.size());
    name.append(prefix).append(category);
    if (name.size() > kMaxLine)
        name.resize(kMaxLine);
    return name;
}


// The limit covers the whole "index=entry" line: at index 10, two digits and one separator leave
// kMaxLine - 3 bytes for the entry.
bool entryFits(size_t index, std::string_view entry)
{
    return std::to_string(index).size() + 1 + entry.size() <= kMaxLine;
}

bool pathFits(std::string_view path) { return path.size() <= kMaxLine; }

// Returns the error text, which is empty when there was nothing to do because source and target
// are the same file.
std::string copyCollectionFile(const std::string& source, const std::string& target)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error code keeps a target that does not exist yet from throwing; the comparison is then
    // false and the copy goes on.
    if (fs::equivalent(source, target, ec))
        return {};
    struct stat st {};
    Result<UniqueFd> opened = OpenRegularFileForReading(source, &st);
    if (!opened)
        return opened.outcome().text();
    const UniqueFd in = std::move(opened.value());
    AtomicFileWriter out;
    if (const Outcome opened = out.open(target); !opened)
        return opened.text();
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        // A signal may interrupt the read before any byte arrives; that is no failure, so it is
        // tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::strerror(errno);
        if (got == 0)
            break;
        if (const Outcome written = out.write(std::string_view(buffer.data(), size_t(got))); !written)
            return written.text();
    }
    // The copy keeps the source's modification time and permissions.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // Set after the last write, which would renew the modification time, and before commit(), so a
    // failure here returns without committing the copy. A failed fchmod does not stop the copy.
    if (::futimens(out.fd(), times) != 0)
        return std::strerror(errno);
    (void)::fchmod(out.fd(), st.st_mode & 07777);
    return out.commit(ReplaceMode::Replace).text();
}

} // namespace collection

using namespace collection;

namespace {
const std::string kHeader = "Header";
const std::string kCategories = "Categories";

// True when the file holds anything but blank lines (an empty file is a new collection).
bool holdsData(const std::string& path)
{
    if (!FileExists(path))
        return false;
    std::ifstream in(path, std::ios::binary);
    char buffer[4096];
    // The last, short block makes read() fail but still leaves a count, so gcount() keeps the loop
    // going for it. A zero byte is tested apart because strchr also finds the string's own
    // terminator; it counts as data.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            if (!std::strchr(" \t\r\n\x1A", buffer[i]) || buffer[i] == '\0')
                return true;
    }
    return false;
}
} // namespace

CollectionFile::CollectionFile(std::string path, CollectionEnvironment env)
    : path_(std::move(path)), env_(std::move(env))
{
    // Taken before the read: a write by another process in between then shows as a
    // change, never the other way round.
    const DiskStamp stamp = stampOf(path_);
    store_ = std::make_unique<TBigIniFile>(path_);
    std::vector<std::string> sections;
    store_->ReadSections(sections);
    // A file with content but no section is probably not a collection. Refusing it here keeps a
    // later update() from writing over it.
    if (sections.empty() && holdsData(path_))
        throw IniFileError("The file holds no collection (no section was found in it); it is left as it is.");
    remember(stamp);
}

CollectionFile::~CollectionFile()
{
    // An exception must not leave a destructor, as that would end the program, so both the write
    // and the discarding are caught.
    try {
        update();
    } catch (const std::exception&) {
        // A destructor cannot ask: what could not be written goes, the file stays as it is.
        try {
            store_->DiscardChanges();
        } catch (const std::exception&) {
        }
    }
}

// Device and inode reveal a file that was replaced by another, even one of equal size and time;
// the nanoseconds tell apart writes within the same second.
bool CollectionFile::DiskStamp::operator==(const DiskStamp& o) const
{
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
}

CollectionFile::DiskStamp CollectionFile::stampOf(const std::string& path)
{
    DiskStamp stamp;
    struct stat st {};
    // When stat fails, for whatever reason, the stamp goes back as constructed, without any field
    // filled in.
    if (::stat(path.c_str(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtime = st.st_mtim;
    return stamp;
}

// stamp_ and base_ must describe the same state of the file. Call this only when the store holds
// what the file holds, or the next merge starts from a wrong common ground.
void CollectionFile::remember(DiskStamp stamp)
{
    stamp_ = stamp;
    base_ = store_->GetSections();
}

void CollectionFile::update()
{
    // Cleared even when there is nothing to write, so that mergedOnUpdate() speaks of the latest
    // call alone.
    merged_ = false;
    if (!store_->Modified())
        return;
    // Check, join and write as one step for every process that writes the collection.
    const FileLock lock(path_);
    const DiskStamp now = stampOf(path_);
    // A file gone meanwhile has no changes to join: ours are written whole, as before.
    if (now.exists && !(now == stamp_))
        joinChangesOnDisk(now);
    store_->UpdateFile();
    // Stamped again while the lock is still held, so that our own write is not taken for a foreign
    // change next time.
    remember(stampOf(path_));
}

// Three-way merge of base_, our sections and those on disk. Both exceptions are thrown before
// store_, base_ or stamp_ is touched, so our changes remain in the store and the caller may try
// again or reload().
void CollectionFile::joinChangesOnDisk(const DiskStamp& now)
{
    std::unique_ptr<TBigIniFile> disk;
    try {
        disk = std::make_unique<TBigIniFile>(path_);
    } catch (const IniFileError& e) {
        throw CollectionChangedError("Another program changed the collection since Kalmora read it, and it cannot "
                                     "be read now (" + std::string(e.what()) + "); nothing was written.");
    }
    const CollectionMerge merge = MergeCollectionChanges(base_, store_->GetSections(), disk->GetSections());
    if (!merge.conflicts.empty()) {
        std::string names;
        // Names at most five conflicts: seven give five names followed by ", ...".
        for (size_t i = 0; i < merge.conflicts.size() && i < 5; ++i)
            names += (i ? ", " : "") + merge.conflicts[i];
        if (merge.conflicts.size() > 5)
            names += ", ...";
        throw CollectionChangedError("Another program changed the collection since Kalmora read it, and both "
                                     "changed the same parts (" + names + "); nothing was written.");
    }
    store_->SetSections(merge.sections);
    // What the other program wrote is now the common ground.
    base_ = disk->GetSections();
    // Moved on before update() writes. Should that write fail, the next attempt compares with the
    // version joined here instead of joining it a second time.
    stamp_ = now;
    merged_ = true;
}

// Changes not yet written are lost. The stamp is taken before the discarding for the same reason
// as in the constructor.
void CollectionFile::reload()
{
    const DiskStamp stamp = stampOf(path_);
    store_->DiscardChanges();
    remember(stamp);
}

std::vector<std::string> CollectionFile::categories()
{
    std::vector<std::string> names;
    store_->ReadList(kCategories, names, "");
    return names;
}

void CollectionFile::writeCategories(const std::vector<std::string>& names) { store_->WriteList(kCategories, names); }


void CollectionFile::stampModified()
{
    store_->WriteString(kHeader, "ModifiedBy", env_.userName());
    store_->WriteString(kHeader, "ModifiedDate", env_.dateText());
    store_->WriteString(kHeader, "ModifiedTime", env_.timeText());
}

// The three lists belong together by index: entry i has CRC i and size i. They come back as stored
// and may differ in length, so check the index before using it in the other two.
CategoryLists CollectionFile::readCategory(const std::string& category)
{
    CategoryLists lists;
    store_->ReadList(sectionName("Cat_", category), lists.entries, "");
    store_->ReadList(sectionName("CRC_", category), lists.crcs, "");
    store_->ReadList(sectionName("Check_", category), lists.sizes, "");
    return lists;
}

// Stores the three lists together to keep them aligned by index. The spelling of the sizes section
// is the caller's choice: the appender passes "Check_", the remover "CHECK_". Nothing reaches the
// file until update().
void CollectionFile::writeCategory(const std::string& category, const CategoryLists& lists,
                                   std::string_view checkPrefix)
{
    store_->WriteList(sectionName("Cat_", category), lists.entries);
    store_->WriteList(sectionName("CRC_", category), lists.crcs);
    store_->WriteList(sectionName(checkPrefix, category), lists.sizes);
}

// Keeps order and count, so index i still matches the stored entry, CRC and size.
std::vector<std::string> CollectionFile::resolvedEntries(const std::string& category)
{
    std::vector<std::string> entries;
    store_->ReadList(sectionName("Cat_", category), entries, "");
    for (std::string& e : entries)
        e = resolveEntry(path_, e);
    return entries;
}

// Keys that are missing get defaults: the current user, the file's base name as title and today's
// date. These are only returned; the store is unchanged until writeHeader().
CollectionHeader CollectionFile::readHeader()
{
    CollectionHeader h;
    h.author = store_->ReadString(kHeader, "Author", env_.userName());
    h.title = store_->ReadString(kHeader, "Title", baseNameOf(path_));
    h.subject = store_->ReadString(kHeader, "Subject", "");
    h.createdDate = store_->ReadString(kHeader, "CreatedDate", env_.dateText());
    store_->ReadList("Header_Notes", h.notes, "");
    return h;
}

void CollectionFile::writeHeader(const CollectionHeader& header)
{
    store_->WriteString(kHeader, "Title", header.title);
    store_->WriteString(kHeader, "Author", header.author);
    store_->WriteString(kHeader, "ModifiedBy", env_.userName());
    store_->WriteString(kHeader, "ModifiedDate", env_.dateText());
    store_->WriteString(kHeader, "Subject", header.subject);
    store_->WriteString(kHeader, "CreatedDate", header.createdDate);
    store_->WriteList("Header_Notes", header.notes);
    // May throw CollectionChangedError; the new header then stays in the store but is not on disk.
    update();
    stampModified();
}

CategoryProperties CollectionFile::readProperties(const std::string& category)
{
    const std::string section = sectionName("Properties_", category);
    CategoryProperties p;
    // The notes list shares its section with the Subject and URL keys.
    store_->ReadList(section, p.notes, "");
    p.subject = store_->ReadString(section, "Subject", "");
    p.url = store_->ReadString(section, "URL", "");
    return p;
}

void CollectionFile::writeProperties(const std::string& category, const CategoryProperties& props)
{
    const std::string section = sectionName("Properties_", category);
    // The list goes first, so whatever WriteList does to the shared section, the two keys are
    // written after it.
    store_->WriteList(section, props.notes);
    store_->WriteString(section, "Subject", props.subject);
    store_->WriteString(section, "URL", props.url);
}

// Copies each list to its new section before erasing the old one. If both names give the same
// section, the erase would remove the list just written, hence the skip. Whether newName is free
// is for the caller to settle, as is the change to the Categories list.
void CollectionFile::moveCategorySections(const std::string& oldName, const std::string& newName)
{
    for (const char* prefix : {"Cat_", "Notes_", "CRC_", "CHECK_"}) {
        const std::string from = sectionName(prefix, oldName);
        const std::string to = sectionName(prefix, newName);
        // Names that meet in their first 255 bytes already share the section.
        if (SameText(from, to))
            continue;
        std::vector<std::string> list;
        store_->ReadList(from, list, "");
        store_->WriteList(to, list);
        store_->EraseSection(from);
    }
}

// Works on the sections alone; the name itself leaves the Categories list through
// writeCategories().
void CollectionFile::eraseCategorySections(const std::string& name)
{
    for (const char* prefix : {"Cat_", "Notes_", "CRC_", "CHECK_"})
        store_->EraseSection(sectionName(prefix, name));
}

CollectionFile::AddResult CollectionFile::addToCategory(const std::string& category, const std::string& picture,
                                                        bool relative)
{
    CategoryAppender appender(*this, category, relative);
    CategoryAppender::Prepared p = appender.prepare(picture);
    // Returns before touch(), so a picture that does not fit causes no write. A duplicate goes on
    // to touch() and flush() but adds no entry, and its CRC and size are not computed.
    if (p.result == AddResult::TooLong)
        return p.result;
    if (p.result == AddResult::Added)
        appender.append(std::move(p.entry), env_.fileFacts(picture));
    appender.touch();
    appender.flush();
    return p.result;
}

bool CollectionFile::removeFromCategory(const std::string& category, const std::string& text)
{
    CategoryRemover remover(*this, category);
    const bool removed = remover.remove(text);
    remover.flush();
    return removed;
}

// ---------------------------------------------------------------------------

CategoryAppender::CategoryAppender(CollectionFile& file, std::string category, bool relative)
    : file_(file), category_(std::move(category)), relative_(relative)
{
    readLists();
}

void CategoryAppender::readLists()
{
    lists_ = file_.readCategory(category_);
    // A hand-edited file may hold shorter CRC_/Check_ lists; keep entry i aligned.
    if (lists_.crcs.size() < lists_.entries.size())
        lists_.crcs.resize(lists_.entries.size());
    // Without the padding, a picture added to five entries with three CRCs would get its CRC at
    // index 3, beside the fourth entry.
    if (lists_.sizes.size() < lists_.entries.size())
        lists_.sizes.resize(lists_.entries.size());
    keys_.clear();
    // Leaves room for as many entries again, so that a long run of additions seldom rehashes.
    keys_.reserve(lists_.entries.size() * 2 + 16);
    for (const std::string& e : lists_.entries)
        keys_.insert(PathKey(e));
}

// Only checks and changes nothing. The answer holds for the lists as they are now, so append an
// accepted entry before preparing the next one, or a repeat in the same batch goes unnoticed.
CategoryAppender::Prepared CategoryAppender::prepare(const std::string& picture) const
{
    std::string entry = relative_ ? relativeEntry(file_.path(), picture) : picture;
    if (keys_.count(PathKey(entry)))
        return {CollectionFile::AddResult::Duplicate, std::move(entry)};
    // Stored indices start at 1, so the new entry would get size() + 1.
    if (!entryFits(lists_.entries.size() + 1, entry))
        return {CollectionFile::AddResult::TooLong, std::move(entry)};
    return {CollectionFile::AddResult::Added, std::move(entry)};
}

// Expects an entry that prepare() accepted, since neither duplicates nor length are checked again.
// The key is taken first, because the entry is moved away on the next line.
void CategoryAppender::append(std::string entry, const CollectionEnvironment::FileFacts& facts)
{
    keys_.insert(PathKey(entry));
    lists_.entries.push_back(std::move(entry));
    lists_.crcs.push_back(facts.crc);
    lists_.sizes.push_back(std::to_string(facts.size));
    touched_ = true;
}

void CategoryAppender::flush()
{
    if (!touched_)
        return;
    file_.writeCategory(category_, lists_, "Check_");
    // If this throws, touched_ is still set and the lists still hold the additions, so a later
    // flush() tries again.
    file_.update();
    file_.stampModified();
    touched_ = false;
    // Another process's entries joined ours: a later flush must not drop them.
    if (file_.mergedOnUpdate())
        readLists();
}

// The initialisers build on each other: lists_ reads category_, and gone_ takes its size from
// lists_. The members must therefore be declared in that order.
CategoryRemover::CategoryRemover(CollectionFile& file, std::string category)
    : file_(file), category_(std::move(category)), lists_(file.readCategory(category_)),
      gone_(lists_.entries.size(), false)
{
    // Filled from the last entry to the first, so back() is the lowest index: duplicates at 1 and
    // 4 are held as {4, 1}, and remove() takes 1 first. Keys come from resolved paths, so a
    // relative entry and the full path of the same picture match.
    for (size_t i = lists_.entries.size(); i > 0; --i)
        positions_[PathKey(resolveEntry(file_.path(), lists_.entries[i - 1]))].push_back(i - 1);
}

bool CategoryRemover::remove(const std::string& text)
{
    // Set before the search, so flush() writes and stamps the collection even when nothing
    // matched.
    touched_ = true;
    auto it = positions_.find(PathKey(resolveEntry(file_.path(), text)));
    if (it == positions_.end() || it->second.empty())
        return false;
    // The entry is only marked. The lists keep their length until flush(), so the other positions
    // stay valid.
    gone_[it->second.back()] = true;
    it->second.pop_back();
    return true;
}

void CategoryRemover::flush()
{
    if (!touched_)
        return;
    CategoryLists kept;
    // A marked index is left out of all three lists, so they stay aligned: with index 1 of three
    // removed, the old index 2 becomes 1 in each. The size checks allow for CRC and size lists
    // that are shorter than the entries.
    for (size_t i = 0; i < lists_.entries.size(); ++i) {
        if (gone_[i])
            continue;
        kept.entries.push_back(lists_.entries[i]);
        if (i < lists_.crcs.size())
            kept.crcs.push_back(lists_.crcs[i]);
        if (i < lists_.sizes.size())
            kept.sizes.push_back(lists_.sizes[i]);
    }
    // Entries beyond the Cat_ list (hand edits) stay where they were.
    for (size_t i = lists_.entries.size(); i < lists_.crcs.size(); ++i)
        kept.crcs.push_back(lists_.crcs[i]);
    for (size_t i = lists_.entries.size(); i < lists_.sizes.size(); ++i)
        kept.sizes.push_back(lists_.sizes[i]);
    file_.writeCategory(category_, kept, "CHECK_");
    file_.update();
    file_.stampModified();
    // After a merge the store holds more than kept, so the lists are read again; otherwise kept is
    // what was just written.
    lists_ = file_.mergedOnUpdate() ? file_.readCategory(category_) : std::move(kept);
    // The indices have shifted, so marks and positions are rebuilt; old ones would make the next
    // remove() mark the wrong entry.
    gone_.assign(lists_.entries.size(), false);
    positions_.clear();
    for (size_t i = lists_.entries.size(); i > 0; --i)
        positions_[PathKey(resolveEntry(file_.path(), lists_.entries[i - 1]))].push_back(i - 1);
    touched_ = false;
}

} // namespace kalmora
