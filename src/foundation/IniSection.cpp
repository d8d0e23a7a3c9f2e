/*
 * Keeps a section's lines as views into pooled blocks and finds the first line that holds a key.
 * Lookups scan the lines at first; once a large enough section has been scanned for about its own
 * length, an index of line numbers takes over. Appending updates that index, replacing a line
 * under the same key leaves it valid, and erasing or replacing everything discards it. Text of
 * replaced and erased lines stays in the pool as dead bytes until compact copies the live lines to
 * a new one.
 */
#include "foundation/IniSection.h"

#include "foundation/TextUtils.h"

#include <algorithm>
#include <cstring>

namespace kalmora {
namespace {

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

uint64_t hashBytes(std::string_view s)
{
    uint64_t h = kFnvOffset;
    for (const char c : s)
        h = (h ^ static_cast<unsigned char>(c)) * kFnvPrime;
    return h;
}

} // namespace

bool LineKey(std::string_view line, std::string_view& key)
{
    // The first "=" ends the key: "a=b=c" gives "a", and "=x" gives an empty key and true. The key
    // is a view into the line and lives no longer than its bytes.
    const void* eq = line.empty() ? nullptr : std::memchr(line.data(), '=', line.size());
    if (!eq)
        return false;
    key = line.substr(0, static_cast<size_t>(static_cast<const char*>(eq) - line.data()));
    return true;
}

uint64_t FoldedHash(std::string_view s)
{
    uint64_t h = kFnvOffset;
    for (const char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        // Keys that SameText calls equal must hash alike, or the table would miss them. ASCII is
        // folded byte by byte; the first other byte drops the partial hash and starts again on the
        // fully folded text.
        if (c >= 0x80)
            return hashBytes(FoldCase(s));
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + ('a' - 'A'));
        h = (h ^ c) * kFnvPrime;
    }
    return h;
}

// ---- KeyIndex

bool KeyIndex::directKey(std::string_view key, size_t& n) const
{
    // Only canonical numbers qualify: "7" and "07" are different keys and must not share an entry.
    // Nine digits at most keep v from overflowing.
    if (key.empty() || key.size() > 9 || (key[0] == '0' && key.size() > 1))
        return false;
    size_t v = 0;
    for (const char c : key) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + size_t(c - '0');
    }
    // Numbers past the array go to the table instead. build sets the array's size and appended
    // leaves it alone, so a key takes the same route when stored and when looked up.
    if (v >= direct_.size())
        return false;
    n = v;
    return true;
}

void KeyIndex::build(const LineList& lines)
{
    // Entries hold line number + 1, with 0 for no line. The 16 spare ones take numbered keys
    // appended later: 100 lines give room for "0" to "115".
    direct_.assign(lines.size() + 16, 0);
    std::vector<uint32_t> others;  // lines whose keys go to the table, in line order
    std::string_view key;
    size_t n;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!LineKey(lines[i], key))
            continue;
        if (directKey(key, n)) {
            // The first line with a key wins, as in a plain scan.
            if (direct_[n] == 0)
                direct_[n] = static_cast<uint32_t>(i + 1);
        } else {
            others.push_back(static_cast<uint32_t>(i));
        }
    }
    // A power of two lets a mask replace the modulo, and at least twice the entries keeps free
    // slots, without which a probe for an absent key would not end. 20 keys get 64 slots.
    size_t capacity = 16;
    while (capacity < others.size() * 2)
        capacity *= 2;
    slots_.assign(capacity, Slot{});
    count_ = 0;
    for (const uint32_t i : others) {
        LineKey(lines[i], key);
        insert(FoldedHash(key), key, i, lines);
    }
    valid_ = true;
}

void KeyIndex::insert(uint64_t hash, std::string_view key, size_t index, const LineList& lines)
{
    // find must fold the hash to 32 bits in the same way, or it would start probing at another
    // slot.
    const uint32_t h = static_cast<uint32_t>(hash ^ (hash >> 32));
    const size_t mask = slots_.size() - 1;
    std::string_view other;
    for (size_t pos = h & mask;; pos = (pos + 1) & mask) {
        Slot& slot = slots_[pos];
        if (slot.line == 0) {
            slot = Slot{h, static_cast<uint32_t>(index + 1)};
            ++count_;
            return;
        }
        if (slot.hash == h && LineKey(lines[slot.line - 1], other) && SameText(other, key))
            return;  // an earlier line holds this key already
    }
}

size_t KeyIndex::find(std::string_view key, const LineList& lines) const
{
    size_t n;
    if (directKey(key, n))
        return direct_[n] == 0 ? kNone : direct_[n] - 1;
    const uint64_t hash = FoldedHash(key);
    const uint32_t h = static_cast<uint32_t>(hash ^ (hash >> 32));
    const size_t mask = slots_.size() - 1;
    std::string_view other;
    for (size_t pos = h & mask;; pos = (pos + 1) & mask) {
        const Slot& slot = slots_[pos];
        if (slot.line == 0)
            return kNone;
        if (slot.hash == h && LineKey(lines[slot.line - 1], other) && SameText(other, key))
            return slot.line - 1;
    }
}

void KeyIndex::grow()
{
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.size() * 2, Slot{});
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.line == 0)
            continue;
        // The stored hash is enough to place an entry again; keys in the table are already
        // distinct, so no text is compared.
        size_t pos = s.hash & mask;
        while (slots_[pos].line != 0)
            pos = (pos + 1) & mask;
        slots_[pos] = s;
    }
}

void KeyIndex::appended(size_t index, const LineList& lines)
{
    if (!valid_)
        return;
    std::string_view key;
    if (!LineKey(lines[index], key))
        return;
    size_t n;
    if (directKey(key, n)) {
        if (direct_[n] == 0)
            direct_[n] = static_cast<uint32_t>(index + 1);
        return;
    }
    // Growing before the insert keeps the table at most half full: with 16 slots, the ninth key
    // doubles it to 32.
    if ((count_ + 1) * 2 > slots_.size())
        grow();
    insert(FoldedHash(key), key, index, lines);
}

// ---- LinePool

std::string_view LinePool::add(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    // What is left of the old block is given up, but the block stays where it is, so earlier views
    // remain valid. A text larger than the planned block gets one of exactly its size.
    if (blockSize_ - used_ < bytes.size()) {
        // Small sections stay small; big ones settle on 64 KiB blocks.
        blockSize_ = std::max(bytes.size(), std::min<size_t>(blockSize_ ? blockSize_ * 2 : 256, size_t(1) << 16));
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockSize_));
        allocated_ += blockSize_;
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    std::memcpy(at, bytes.data(), bytes.size());
    used_ += bytes.size();
    return {at, bytes.size()};
}

// ---- IniSection

size_t IniSection::findKey(std::string_view key)
{
    // scanned_ adds up the lines visited by all scans. Past the threshold, one miss over 1000
    // lines brings it to 1000, and the next lookup builds the index.
    if (lines_.size() < kIndexThreshold || (!index_.valid() && scanned_ < lines_.size())) {
        std::string_view other;
        for (size_t i = 0; i < lines_.size(); ++i) {
            ++scanned_;
            if (LineKey(lines_[i], other) && SameText(other, key))
                return i;
        }
        return kNone;
    }
    if (!index_.valid())
        index_.build(lines_);
    return index_.find(key, lines_);
}

void IniSection::append(std::string_view line)
{
    lines_.push_back(pool_.add(line));
    index_.appended(lines_.size() - 1, lines_);
}

void IniSection::replaceSameKey(size_t index, std::string_view line)
{
    // The new line must have the old one's key: the index is not touched and would otherwise lead
    // the old key here and miss the new one.
    dead_ += lines_[index].size();
    lines_[index] = pool_.add(line);
    compact();
}

void IniSection::erase(size_t index)
{
    dead_ += lines_[index].size();
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
    // Later lines have moved down by one, so the stored numbers are wrong. Resetting scanned_
    // makes scans pay for the next build, so alternating erases and lookups do not rebuild each
    // time.
    index_.invalidate();
    scanned_ = 0;
    compact();
}

void IniSection::replaceAll(LineList lines, LinePool pool)
{
    // The views in lines must point into the given pool; moving it hands over the blocks without
    // moving their bytes.
    lines_ = std::move(lines);
    pool_ = std::move(pool);
    dead_ = 0;
    index_.invalidate();
    scanned_ = 0;
}

void IniSection::compact()
{
    // Copying waits for 4096 dead bytes and half the capacity: 5000 dead of 8000 compacts, 5000 of
    // 20000 does not.
    if (dead_ < 4096 || dead_ < pool_.capacity() / 2)
        return;
    LinePool fresh;
    for (std::string_view& line : lines_)
        line = fresh.add(line);
    // The old pool may go only now that each line has been copied out of it. Line numbers are
    // unchanged, so the index stays valid.
    pool_ = std::move(fresh);
    dead_ = 0;
}

} // namespace kalmora
