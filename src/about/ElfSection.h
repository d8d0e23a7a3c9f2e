#pragma once
// Reads one named section out of an ELF file (32 or 64 bit, either byte order).

#include <optional>
#include <string>
#include <string_view>

namespace kalmora {

// The section's bytes; none when the file is missing, not a regular file, not ELF,
// damaged, has no such section or the section is larger than maxSize.
std::optional<std::string> ReadElfSection(const std::string& fileName, std::string_view section,
                                          size_t maxSize = size_t(1) << 20);

} // namespace kalmora
