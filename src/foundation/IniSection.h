#pragma once
// One section of the INI store: its name and raw lines, with a key index so that
// reading or writing a whole list section stays linear.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalmora {

inline constexpr size_t kNone = static_cast<size_t>(-1);

using LineList = std::vector<std::string_view>;

// Key of a line: the text before its first "="; lines without "=" have none.
bool LineKey(std::string_view line, std::string_view& key);
// Hash of the folded form of a name: equal without regard to case => equal hash.
uint64_t FoldedHash(std::string_view s);

// Map from folded key to the first line holding that key. Canonical decimal keys
// ("1", "2", ... as list sections hold them) sit in an array indexed by their number,
// so reading a list in order walks memory in order; other keys in an open-addressing table.
class KeyIndex {
public:
    bool valid() const { return valid_; }
    void invalidate() { valid_ = false; }
    void build(const LineList& lines);
    size_t find(std::string_view key, const LineList& lines) const;
    // Line `index` was appended; earlier lines with the same key keep precedence.
    void appended(size_t index, const LineList& lines);

private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t line = 0;  // line index + 1; 0 is an empty slot
    };
    // The number a canonical decimal key stands for, when it fits the direct array.
    bool directKey(std::string_view key, size_t& n) const;
    void insert(uint64_t hash, std::string_view key, size_t index, const LineList& lines);
    void grow();

    std::vector<uint32_t> direct_;  // line index + 1 by key number; 0: none
    std::vector<Slot> slots_;
    size_t count_ = 0;
    bool valid_ = false;
};

// Append-only byte storage in blocks that never move, so views into it stay valid
// until the pool is dropped. One allocation per block instead of one per line.
class LinePool {
public:
    LinePool() = default;
    // A moved-from pool is empty and usable again.
    LinePool(LinePool&& other) noexcept { *this = std::move(other); }
    LinePool& operator=(LinePool&& other) noexcept
    {
        if (this == &other)
            return *this;
        blocks_ = std::move(other.blocks_);
        other.blocks_.clear();
        used_ = std::exchange(other.used_, 0);
        blockSize_ = std::exchange(other.blockSize_, 0);
        allocated_ = std::exchange(other.allocated_, 0);
        return *this;
    }

    std::string_view add(std::string_view bytes);
    size_t capacity() const { return allocated_; }

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t used_ = 0;       // bytes used in the last block
    size_t blockSize_ = 0;  // size of the last block
    size_t allocated_ = 0;
};

class IniSection {
public:
    explicit IniSection(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    // Views into the section's pool: valid until the next change of the section.
    const LineList& lines() const { return lines_; }
    std::vector<std::string> lineCopies() const { return {lines_.begin(), lines_.end()}; }
    bool empty() const { return lines_.empty(); }

    // First line whose key equals `key` without regard to case, or kNone.
    size_t findKey(std::string_view key);
    void append(std::string_view line);
    // Replaces a line with one of the same key (so the index stays right).
    void replaceSameKey(size_t index, std::string_view line);
    void erase(size_t index);

    // Whole-list change: the section takes new lines whose bytes live in `pool`.
    void replaceAll(LineList lines, LinePool pool);

private:
    // Copies the live lines into a fresh pool once dropped bytes outweigh them.
    void compact();

    // Below this many lines a plain scan beats building the index.
    static constexpr size_t kIndexThreshold = 16;

    std::string name_;
    LineList lines_;
    LinePool pool_;
    size_t dead_ = 0;  // bytes in the pool no line refers to any more
    KeyIndex index_;
    // Lines scanned since the index went stale: plain scans answer until they have
    // cost about one build, so a few lookups after a change never pay for a rebuild.
    size_t scanned_ = 0;
};

} // namespace kalmora
