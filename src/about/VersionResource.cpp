/*
 * Handles the text form of the version block outside Windows. ReadVersionBlock takes it from the
 * ELF section and cuts it to the part before the terminating zero; the query functions then scan
 * that text through valueAt and parse what they find. Nothing is cached, so each query starts
 * again at the block's first line.
 */
#ifndef _WIN32
#include "about/VersionResource.h"

#include "about/ElfSection.h"

#include <charconv>

namespace kalmora::version {
namespace {

// A section above 64 KiB counts as no version block.
constexpr size_t kMaxBlock = 64 * 1024;

// Returns a view into block, so the block must outlive the result. The path must match exactly,
// including case, and the first matching line wins.
std::optional<std::string_view> valueAt(std::string_view block, std::string_view path)
{
    std::string_view magic = kBlockMagic;
    if (!block.starts_with(magic))
        return std::nullopt;
    block.remove_prefix(magic.size());
    while (!block.empty()) {
        const size_t end = block.find('\n');
        std::string_view line = block.substr(0, end);
        // The last line may lack a newline; taking all that is left then ends the loop.
        block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
        // Only the first "=" separates, so a value may itself contain one.
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos && line.substr(0, eq) == path)
            return line.substr(eq + 1);
    }
    return std::nullopt;
}

// Accepts the text only if the number uses all of it: "80" passes, "80x" and an empty text do not.
// On failure out is left as it was.
bool parseNumber(std::string_view text, int base, uint32_t limit, uint32_t& out)
{
    uint32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v > limit)
        return false;
    out = v;
    return true;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

} // namespace

std::optional<std::string> ReadVersionBlock(const std::string& fileName)
{
    std::optional<std::string> block = ReadElfSection(fileName, kSectionName, kMaxBlock);
    if (block) {
        // The section is a C string: the block ends at its terminating zero.
        if (const size_t zero = block->find('\0'); zero != std::string::npos)
            block->resize(zero);
        if (!block->starts_with(kBlockMagic))
            block.reset();
    }
    return block;
}

std::optional<FixedFileInfo> QueryFixedFileInfo(const std::string& block)
{
    const auto text = valueAt(block, "\\");
    if (!text)
        return std::nullopt;
    uint32_t part[4];
    std::string_view rest = *text;
    for (int i = 0; i < 4; ++i) {
        // The first three parts need a dot after them and the fourth takes the rest. So "1.1.1"
        // fails for want of a third dot, and "1.1.1.80.2" because "80.2" is not one number.
        const size_t dot = i < 3 ? rest.find('.') : rest.size();
        if (dot == std::string_view::npos || !parseNumber(rest.substr(0, dot), 10, 0xFFFF, part[i]))
            return std::nullopt;
        rest.remove_prefix(i < 3 ? dot + 1 : dot);
    }
    return FixedFileInfo{part[0] << 16 | part[1], part[2] << 16 | part[3]};
}

std::optional<std::vector<uint32_t>> QueryTranslations(const std::string& block)
{
    const auto text = valueAt(block, "\\VarFileInfo\\Translation");
    if (!text)
        return std::nullopt;
    // An empty value gives an empty table, not none. One malformed pair discards the whole table.
    std::vector<uint32_t> table;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view pair = trimmed(rest.substr(0, comma));
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
        uint32_t language, codePage;
        const size_t blank = pair.find(' ');
        if (blank == std::string_view::npos || !parseNumber(pair.substr(0, blank), 16, 0xFFFF, language)
            || !parseNumber(trimmed(pair.substr(blank + 1)), 16, 0xFFFF, codePage))
            return std::nullopt;
        // The pair "0409 04E4" becomes 0x04E40409. Both numbers were limited to 16 bits, so the
        // halves cannot overlap.
        table.push_back(language | codePage << 16);
    }
    return table;
}

std::optional<std::string> QueryValue(const std::string& block, std::string_view path)
{
    const auto text = valueAt(block, path);
    // Copied into a string of its own, so the caller's result does not depend on the block.
    return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}

} // namespace kalmora::version
#endif
