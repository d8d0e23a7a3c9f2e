#pragma once
// The sections of an INI store in file order, found by name without regard to case.

#include "foundation/IniSection.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kalmora {

class TSectionList {
public:
    // Position of the last name the name lookup found; where the next one starts.
    int32_t FLastFound = 0;

    size_t size() const { return sections_.size(); }
    bool empty() const { return sections_.empty(); }
    IniSection& operator[](size_t i) { return sections_[i]; }
    const IniSection& operator[](size_t i) const { return sections_[i]; }

    // The name lookup: wrap-around search from FLastFound, which it moves on success.
    size_t IndexOf(std::string_view name);
    // The same search from `start`, leaving FLastFound alone.
    size_t Find(std::string_view name, size_t start);

    size_t Add(std::string name);
    void Delete(size_t index);
    void Clear();
    // Loading appends sections that may share a name until it removes the duplicates;
    // the name index is rebuilt on the next search.
    std::vector<IniSection>& raw()
    {
        indexValid_ = false;
        return sections_;
    }

private:
    static constexpr size_t kIndexThreshold = 8;
    void buildIndex();

    std::vector<IniSection> sections_;
    // Folded name -> position; names are unique, so any match is the match.
    std::unordered_map<std::string, size_t> index_;
    bool indexValid_ = false;
};

} // namespace kalmora
