#pragma once
// The .Kalmora collection document: sections, parallel category lists, header stamp and
// the relative form of entries. No widgets; every read and write goes through TBigIniFile.

#include "foundation/BigIniFile.h"
#include "collection/CollectionEntryPaths.h"

#include <ctime>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kalmora {

// What the document needs from the outside world; tests replace the parts they pin down.
struct CollectionEnvironment {
    struct FileFacts {
        std::string crc;       // 8 upper-case hex digits, empty for a missing file
        std::int64_t size = -1;
    };
    std::function<std::string()> userName;
    std::function<std::string()> dateText;   // today in the user's short date format
    std::function<std::string()> timeText;   // now in the user's long time format
    // CRC and size of a picture; throws std::system_error when it exists but cannot be read.
    // Runs on worker threads, several at once: it must be thread-safe and touch no widget.
    std::function<FileFacts(const std::string& path)> fileFacts;

    static CollectionEnvironment system();
};

namespace collection {

inline constexpr size_t kMaxLine = 255;   // the store's limit for names, keys and lines
inline constexpr const char* kExtension = ".Kalmora";

// Longest category name whose section headers ("[Properties_" + name + "]", the longest
// prefix) still fit on one line of the store; a longer name would lose its lists.
inline constexpr size_t kMaxCategoryName = kMaxLine - 2 - 11;
bool categoryNameFits(std::string_view name);

// Prefix + category name, cut to the store's limit as the store itself would.
std::string sectionName(std::string_view prefix, std::string_view category);



// True when entry number index (1-based) fits on one line of the store.
bool entryFits(size_t index, std::string_view entry);
bool pathFits(std::string_view path);

// Copies a collection file over target through a temporary file in the target's folder
// (flushed, then renamed), keeping the source's modification time. Empty on success,
// else the system's message.
std::string copyCollectionFile(const std::string& source, const std::string& target);

} // namespace collection

// Raised by a write when another process changed the collection since it was read and
// the two sets of changes do not join; nothing was written.
class CollectionChangedError : public IniFileError {
public:
    using IniFileError::IniFileError;
};

struct CollectionHeader {
    std::string title, author, subject, createdDate;
    std::vector<std::string> notes;
};

struct CategoryProperties {
    std::vector<std::string> notes;
    std::string subject, url;
};

// The three parallel lists of one category.
struct CategoryLists {
    std::vector<std::string> entries;  // Cat_
    std::vector<std::string> crcs;     // CRC_
    std::vector<std::string> sizes;    // Check_
};

class CollectionFile {
public:
    // Binds a store to the file, reading it if present. Throws IniFileError, also for a
    // file that holds data but no section (not a collection: it must not be overwritten).
    CollectionFile(std::string path, CollectionEnvironment env);
    // Pending changes (the last stamp) reach the file as update() writes them; when that
    // fails they are dropped.
    ~CollectionFile();
    CollectionFile(const CollectionFile&) = delete;
    CollectionFile& operator=(const CollectionFile&) = delete;

    const std::string& path() const { return path_; }
    TBigIniFile& store() { return *store_; }
    const CollectionEnvironment& environment() const { return env_; }

    std::vector<std::string> categories();
    void writeCategories(const std::vector<std::string>& names);
    // Writes pending changes under the collection's lock. When another process wrote the
    // file since it was read (size, time or file changed), its changes are joined with
    // ours first (MergeCollectionChanges) and the store holds the joined collection.
    // Throws CollectionChangedError when they do not join, IniFileReadOnlyError for a
    // file the user made read-only, IniFileError for any other failure.
    void update();
    // Whether the last update() joined another process's changes into the store.
    bool mergedOnUpdate() const { return merged_; }
    // Drops pending changes and reads the file again.
    void reload();
    // Writes what the store holds to another file; this one stays as it is on disk.
    void writeCopy(const std::string& path) const { store_->WriteCopy(path); }
    void stampModified();   // ModifiedBy/Date/Time, reaching the disk with the next write

    CategoryLists readCategory(const std::string& category);
    // checkPrefix is "Check_" when adding and "CHECK_" when removing; the file keeps the
    // spelling of the section's first creation either way.
    void writeCategory(const std::string& category, const CategoryLists& lists, std::string_view checkPrefix);
    // The category's entries as full paths, in stored order.
    std::vector<std::string> resolvedEntries(const std::string& category);

    CollectionHeader readHeader();
    // The properties dialog's OK: header keys and notes, then write and stamp.
    void writeHeader(const CollectionHeader& header);
    CategoryProperties readProperties(const std::string& category);
    void writeProperties(const std::string& category, const CategoryProperties& props);

    // Moves Cat_, Notes_, CRC_ and CHECK_ of oldName to newName (Properties_ stays).
    void moveCategorySections(const std::string& oldName, const std::string& newName);
    void eraseCategorySections(const std::string& name);

    enum class AddResult { Added, Duplicate, TooLong };
    // One picture the whole way: read the lists, append, write, update the file, stamp.
    AddResult addToCategory(const std::string& category, const std::string& picture, bool relative);
    // One entry the whole way; true when an entry was removed.
    bool removeFromCategory(const std::string& category, const std::string& text);

private:
    // What tells one state of the file on disk from another.
    struct DiskStamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        struct timespec mtime {};
        bool operator==(const DiskStamp& o) const;
    };
    static DiskStamp stampOf(const std::string& path);
    // The state the store and the disk agreed on: its stamp and sections.
    void remember(DiskStamp stamp);
    void joinChangesOnDisk(const DiskStamp& now);

    std::string path_;
    CollectionEnvironment env_;
    std::unique_ptr<TBigIniFile> store_;
    DiskStamp stamp_;
    IniSections base_;
    bool merged_ = false;
};

// Adds many pictures to one category with one write at the end; the file comes out as
// adding them one by one would leave it. Dedup is a hash lookup per picture.
class CategoryAppender {
public:
    CategoryAppender(CollectionFile& file, std::string category, bool relative);

    struct Prepared {
        CollectionFile::AddResult result;
        std::string entry;
    };
    // The entry the picture would get and whether it is new, too long or already there.
    Prepared prepare(const std::string& picture) const;
    void append(std::string entry, const CollectionEnvironment::FileFacts& facts);
    // Writes the three lists, updates the file and stamps it.
    void flush();
    bool touched() const { return touched_; }
    void touch() { touched_ = true; }
    size_t size() const { return lists_.entries.size(); }

private:
    void readLists();

    CollectionFile& file_;
    std::string category_;
    bool relative_;
    CategoryLists lists_;
    std::unordered_set<std::string> keys_;
    bool touched_ = false;
};

// Removes many entries from one category with one write at the end, each the first
// remaining entry that names the same file.
class CategoryRemover {
public:
    CategoryRemover(CollectionFile& file, std::string category);
    bool remove(const std::string& text);  // true when an entry was removed
    void flush();
    bool touched() const { return touched_; }
    void touch() { touched_ = true; }

private:
    CollectionFile& file_;
    std::string category_;
    CategoryLists lists_;
    std::vector<bool> gone_;
    std::unordered_map<std::string, std::vector<size_t>> positions_;  // key -> indexes, descending
    bool touched_ = false;
};

} // namespace kalmora
