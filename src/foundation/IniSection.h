#pragma once
// One section of the INI store: its name and raw lines, with a key index so that
// reading or writing a whole list section stays linear.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalmora {

inline constexpr size_t kNone = static_cast<size_t>(-1);

// Key of a line: the text before its first "="; lines without "=" have none.
bool LineKey(std::string_view line, std::string_view& key);
// Hash of the folded form of a name: equal without regard to case => equal hash.
uint64_t FoldedHash(std::string_view s);

// Open-addressing map from folded key to the first line holding that key.
class KeyIndex {
public:
    bool valid() const { return valid_; }
    void invalidate() { valid_ = false; }
    void build(const std::vector<std::string>& lines);
    size_t find(std::string_view key, const std::vector<std::string>& lines) const;
    // Line `index` was appended; earlier lines with the same key keep precedence.
    void appended(size_t index, const std::vector<std::string>& lines);

private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t line = 0;  // line index + 1; 0 is an empty slot
    };
    bool insert(uint64_t hash, std::string_view key, size_t index, const std::vector<std::string>& lines);
    void grow();

    std::vector<Slot> slots_;
    size_t count_ = 0;
    bool valid_ = false;
};

class IniSection {
public:
    explicit IniSection(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    const std::vector<std::string>& lines() const { return lines_; }
    bool empty() const { return lines_.empty(); }

    // First line whose key equals `key` without regard to case, or kNone.
    size_t findKey(std::string_view key);
    void append(std::string line);
    // Replaces a line with one of the same key (so the index stays right).
    void replaceSameKey(size_t index, std::string line) { lines_[index] = std::move(line); }
    void erase(size_t index);
    // Whole-list changes that bypass the per-line bookkeeping.
    std::vector<std::string>& mutableLines()
    {
        index_.invalidate();
        return lines_;
    }

private:
    // Below this many lines a plain scan beats building the index.
    static constexpr size_t kIndexThreshold = 16;

    std::string name_;
    std::vector<std::string> lines_;
    KeyIndex index_;
};

} // namespace kalmora
