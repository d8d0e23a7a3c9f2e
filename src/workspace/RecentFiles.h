#pragma once
// The recently used collection files: no length limit; after each addition the entries
// whose file still exists come sorted without regard to case, then the new path.

#include <functional>
#include <string>
#include <vector>

namespace kalmora {

class RecentFiles {
public:
    using Exists = std::function<bool(const std::string&)>;
    explicit RecentFiles(std::vector<std::string>& entries, Exists exists = {});

    // Prunes vanished files, sorts, and appends path unless already there (same path).
    void add(const std::string& path);
    const std::vector<std::string>& entries() const { return entries_; }
    // The menu caption of an entry: its file name, ampersands doubled so they show.
    static std::string caption(const std::string& path);

private:
    std::vector<std::string>& entries_;
    Exists exists_;
};

} // namespace kalmora
