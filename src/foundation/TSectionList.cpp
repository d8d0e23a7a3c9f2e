/*
 * Finds sections by name, first at the position of the last hit, then by a scan in short lists or
 * a hash index in longer ones. The index is built on the first search that needs it, kept up by
 * Add and dropped by Delete.
 */
#include "foundation/TSectionList.h"

#include "foundation/TextUtils.h"

namespace kalmora {

void TSectionList::buildIndex()
{
    index_.clear();
    index_.reserve(sections_.size());
    // emplace keeps the entry already there, so of several equal names the first position wins.
    for (size_t i = 0; i < sections_.size(); ++i)
        index_.emplace(FoldCase(sections_[i].name()), i);
    indexValid_ = true;
}

size_t TSectionList::Find(std::string_view name, size_t start)
{
    const size_t n = sections_.size();
    if (n == 0)
        return kNone;
    // Deleting sections can leave the remembered position past the end.
    if (start >= n)
        start = 0;
    // Callers mostly work through one section at a time: try where the last search ended.
    if (SameText(sections_[start].name(), name))
        return start;
    if (n < kIndexThreshold) {
        for (size_t k = 1; k < n; ++k) {
            // With n = 5 and start = 3 this visits 4, 0, 1, 2.
            const size_t i = (start + k) % n;
            if (SameText(sections_[i].name(), name))
                return i;
        }
        return kNone;
    }
    if (!indexValid_)
        buildIndex();
    const auto it = index_.find(FoldCase(name));
    return it == index_.end() ? kNone : it->second;
}

size_t TSectionList::IndexOf(std::string_view name)
{
    const size_t found = Find(name, FLastFound < 0 ? 0 : static_cast<size_t>(FLastFound));
    if (found != kNone)
        FLastFound = static_cast<int32_t>(found);
    return found;
}

size_t TSectionList::Add(std::string name)
{
    sections_.emplace_back(std::move(name));
    const size_t i = sections_.size() - 1;
    if (indexValid_)
        index_.emplace(FoldCase(sections_[i].name()), i);
    return i;
}

void TSectionList::Delete(size_t index)
{
    sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(index));
    // Every section behind the erased one has moved down, so the stored positions no longer hold.
    indexValid_ = false;
}

void TSectionList::Clear()
{
    sections_.clear();
    index_.clear();
    indexValid_ = false;
    FLastFound = 0;
}

} // namespace kalmora
