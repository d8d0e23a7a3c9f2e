#pragma once
// TBigIniFile: the INI store through which every file of the program is read and written.
// Whole file in memory as sections of raw lines; texts are bytes, never converted.

#include <QColor>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kalmora {

// Raised when the bound file cannot be read or written; what() carries the system's message.
class IniFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised by UpdateFile when the bound file is one the user made read-only: it is left as
// it is rather than replaced.
class IniFileReadOnlyError : public IniFileError {
public:
    using IniFileError::IniFileError;
};

// One section as the store holds it: its name and its lines as they are.
struct IniSectionLines {
    std::string name;
    std::vector<std::string> lines;
    bool operator==(const IniSectionLines&) const = default;
};
using IniSections = std::vector<IniSectionLines>;

// Raised by ReadColor for a text that is neither a colour name nor a number.
class IniConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSectionList;

class TBigIniFile {
public:
    // Resolver for two sections of one name met while loading; false drops the earlier one.
    using DuplicateSectionHandler = std::function<bool(const std::string& name,
                                                       const std::vector<std::string>& earlier,
                                                       const std::vector<std::string>& later)>;

    explicit TBigIniFile(const std::string& fileName);
    virtual ~TBigIniFile();  // writes pending changes; errors there are swallowed
    TBigIniFile(const TBigIniFile&) = delete;
    TBigIniFile& operator=(const TBigIniFile&) = delete;

    void SetFileName(const std::string& fileName);
    const std::string& FileName() const;

    virtual std::string ReadString(const std::string& section, const std::string& key, const std::string& def);
    virtual void WriteString(const std::string& section, const std::string& key, const std::string& value);
    virtual int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def);
    virtual void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    virtual bool ReadBool(const std::string& section, const std::string& key, bool def);
    virtual void WriteBool(const std::string& section, const std::string& key, bool value);
    virtual void ReadSection(const std::string& section, std::vector<std::string>& list);
    virtual void ReadSections(std::vector<std::string>& list);
    virtual void ReadSectionValues(const std::string& section, std::vector<std::string>& list);
    virtual void EraseSection(const std::string& section);
    virtual void DeleteKey(const std::string& section, const std::string& key);
    virtual void GetStrings(std::vector<std::string>& list);
    // Writes pending changes; a bound file the user made read-only is refused with
    // IniFileReadOnlyError.
    virtual void UpdateFile();
    // Every section that holds lines, in file order.
    IniSections GetSections() const;
    // The store holds these sections in this order instead of its own (and is modified
    // when they differ), as if the file had held them.
    void SetSections(const IniSections& sections);
    // Writes what the store holds to another file, whole or not at all; the store stays
    // bound to its own file with its changes pending. Throws IniFileError.
    void WriteCopy(const std::string& fileName) const;
    // Drops unsaved changes and reads the bound file again.
    void DiscardChanges();
    virtual void LoadFile(const std::string& fileName);
    virtual QColor ReadColor(const std::string& section, const std::string& key, const QColor& def);
    virtual void WriteColor(const std::string& section, const std::string& key, const QColor& value);

    void ReadList(const std::string& section, std::vector<std::string>& list, const std::string& def);
    void WriteList(const std::string& section, const std::vector<std::string>& list);

    bool Modified() const;

    // Parse options and the duplicate resolver; nothing in the program sets them.
    bool FSkipComments = false;
    bool FSkipNoEquals = false;
    bool FTrimAroundEquals = false;
    bool FStripQuotes = false;
    bool FTrimTrailing = false;
    int32_t FBufferSize = 0x7FFFF;
    DuplicateSectionHandler FOnDuplicateSection;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Reads `file` afresh under its lock (FileLock), lets change() alter the store and writes
// it before the lock goes: processes that change one file this way keep each other's
// changes. Throws IniFileError (IniFileReadOnlyError for a file the user made read-only).
void ChangeIniFile(const std::string& file, const std::function<void(TBigIniFile&)>& change);

} // namespace kalmora
