/*
 * Reads a program file's version block once, in the constructor, and answers later questions from
 * that copy. The fixed version and the translation table are parsed at once, while string values
 * are looked up on demand under a path built from a translation.
 */
#include "about/TVersionInfo.h"

#include <cstdio>
#ifdef _WIN32
#include <windows.h>
#endif

namespace kalmora {

TVersionInfo::TVersionInfo(const std::string& fileName)
{
    std::optional<std::string> block = version::ReadVersionBlock(fileName);
    if (!block || block->empty())
        return;
    block_ = std::move(*block);
    valid_ = true;
    // Either part may be missing from a valid block: the version then reads as 0, or there are no
    // translations and so no string values.
    fixed_ = version::QueryFixedFileInfo(block_);
    if (auto table = version::QueryTranslations(block_))
        translations_ = std::move(*table);
}

uint64_t TVersionInfo::FileVersion() const
{
    if (!valid_ || !fixed_)
        return 0;
    return uint64_t(fixed_->fileVersionMS) << 32 | fixed_->fileVersionLS;
}

std::string TVersionInfo::FileVersionText() const
{
    const uint64_t v = FileVersion();
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", int(v >> 48 & 0xFFFF), int(v >> 32 & 0xFFFF),
                  int(v >> 16 & 0xFFFF), int(v & 0xFFFF));
    return text;
}

std::optional<TTranslation> TVersionInfo::Translation(int i) const
{
    if (!valid_ || i < 0 || i >= TranslationCount())
        return std::nullopt;
    // The word 0x04E40409 splits into language 0x0409 and code page 0x04E4.
    const uint32_t entry = translations_[size_t(i)];
    return TTranslation{uint16_t(entry & 0xFFFF), uint16_t(entry >> 16)};
}

std::string TVersionInfo::StringValue(const std::string& name, int i) const
{
    const std::optional<TTranslation> t = Translation(i);
    if (!t)
        return {};
    char key[16];
    // Language 0x0409 with code page 0x04E4 gives "040904E4", zero-padded and in capitals as the
    // paths spell it.
    std::snprintf(key, sizeof key, "%.4X%.4X", unsigned(t->language), unsigned(t->codePage));
    return version::QueryValue(block_, "\\StringFileInfo\\" + std::string(key) + "\\" + name).value_or("");
}

std::string TVersionInfo::ProgramFile()
{
#ifdef _WIN32
    char path[MAX_PATH] = {};
    return std::string(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
#else
    // /proc/self/exe names the running program even when it was started through a link.
    return "/proc/self/exe";
#endif
}

} // namespace kalmora
