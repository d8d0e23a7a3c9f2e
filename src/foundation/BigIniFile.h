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
    virtual void UpdateFile();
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

} // namespace kalmora
