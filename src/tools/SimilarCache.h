#pragma once
// The signatures of pictures already looked at, so that a second search over the same
// folder costs only a lookup per file. Keyed by path, size and modification time: a file
// changed since is read again. One binary file, written whole and atomically; a file that
// is cut, damaged or of another version is ignored and written anew.

#include "tools/Similar.h"

#include <cstdint>
#include "foundation/Outcome.h"

#include <string>
#include <unordered_map>

namespace kalmora {

class SimilarCache {
public:
    explicit SimilarCache(std::string file = defaultFile());
    // $XDG_CACHE_HOME/kalmora/similar.cache, else ~/.cache/kalmora/similar.cache.
    static std::string defaultFile();

    // False when the file is missing or not a whole cache of this version: the cache
    // then starts empty and the next save() writes it anew.
    bool load();
    const PictureSignature* find(const std::string& path, std::int64_t bytes, std::int64_t mtimeNs) const;
    void put(const std::string& path, std::int64_t bytes, std::int64_t mtimeNs, const PictureSignature& signature);
    // Writes the file (and its folder) when something changed since load().
    Outcome save();

    const std::string& file() const { return file_; }
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::int64_t bytes = 0;
        std::int64_t mtimeNs = 0;
        PictureSignature signature;
    };
    std::string file_;
    std::unordered_map<std::string, Entry> entries_;
    bool changed_ = false;
};

} // namespace kalmora
