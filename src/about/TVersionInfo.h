#pragma once
// The version facts of one program file, read from its version block.

#include "about/VersionResource.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kalmora {

struct TTranslation {
    uint16_t language = 0;
    uint16_t codePage = 0;
};

class TVersionInfo {
public:
    // Reads the block of fileName; a file without one gives an object that is not valid.
    explicit TVersionInfo(const std::string& fileName);

    bool Valid() const { return valid_; }
    // Most significant 32 bits first; 0 when not valid or without fixed information.
    uint64_t FileVersion() const;
    // The four 16-bit parts, most significant first: "1.1.1.80".
    std::string FileVersionText() const;
    int TranslationCount() const { return int(translations_.size()); }
    std::optional<TTranslation> Translation(int i) const;
    // The string value name of translation i; empty when there is none.
    std::string StringValue(const std::string& name, int i = 0) const;

    // The running program's own file, as the system reports it.
    static std::string ProgramFile();

private:
    bool valid_ = false;
    std::string block_;
    std::optional<version::FixedFileInfo> fixed_;
    std::vector<uint32_t> translations_;
};

} // namespace kalmora
