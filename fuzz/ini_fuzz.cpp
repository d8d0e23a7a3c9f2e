// libFuzzer target for loading INI text into TBigIniFile and working on what was loaded.
// The first input byte picks the parse options and a small read buffer; the rest is the file.
// Oracles: the loaded store keeps its invariants; text written from a store reloads to the
// same store; key lookups agree with a plain scan; WriteList gives the same lines and flag
// as the step-by-step form built from DeleteKey and WriteString.

#include "foundation/BigIniFile.h"
#include "foundation/TextUtils.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using kalmora::TBigIniFile;

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "oracle failed: %s\n", what);
        abort();
    }
}

// Slot 0 holds the input, slot 1 the reloaded text.
std::string memFile(int slot, const uint8_t* data, size_t size)
{
    static const int fds[2] = {memfd_create("ini", 0), memfd_create("ini-again", 0)};
    const int fd = fds[slot];
    check(fd >= 0, "memfd_create");
    check(ftruncate(fd, 0) == 0, "ftruncate");
    check(pwrite(fd, data, size, 0) == ssize_t(size), "pwrite");
    return "/proc/self/fd/" + std::to_string(fd);
}

// A store holding the file, its flag cleared (bound to no file, so UpdateFile writes nothing).
void load(TBigIniFile& ini, const std::string& path, uint8_t options)
{
    ini.FSkipComments = options & 1;
    ini.FSkipNoEquals = options & 2;
    ini.FTrimAroundEquals = options & 4;
    ini.FStripQuotes = options & 8;
    ini.FTrimTrailing = options & 16;
    ini.LoadFile(path);
    ini.UpdateFile();
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l + "\r\n";
    return s;
}

std::vector<std::string> strings(TBigIniFile& ini)
{
    std::vector<std::string> out;
    ini.GetStrings(out);
    return out;
}

void checkInvariants(TBigIniFile& ini, bool optionsOff)
{
    std::vector<std::string> names;
    ini.ReadSections(names);
    std::set<std::string> folded;
    for (const auto& name : names) {
        check(folded.insert(kalmora::FoldCase(name)).second, "duplicate section names");
        std::vector<std::string> lines;
        ini.ReadSectionValues(name, lines);
        for (const auto& line : lines) {
            check(line.size() <= 255, "line over 255 bytes");
            check(line.find_first_of("\r\n\x1A") == std::string::npos, "line end inside a line");
            if (optionsOff)
                check(!line.empty(), "empty content line");
        }
        // Every key answers with its first line's value.
        for (size_t i = 0; i < lines.size(); ++i) {
            const size_t eq = lines[i].find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = lines[i].substr(0, eq);
            size_t first = i;
            for (size_t j = 0; j < i; ++j) {
                const size_t e = lines[j].find('=');
                if (e != std::string::npos && kalmora::SameText(lines[j].substr(0, e), key)) {
                    first = j;
                    break;
                }
            }
            const std::string expect = lines[first].substr(lines[first].find('=') + 1);
            check(ini.ReadString(name, key, "\x01") == expect, "ReadString disagrees with a scan");
        }
    }
}

void referenceWriteList(TBigIniFile& ini, const std::string& sec, const std::vector<std::string>& list,
                        bool& expectModified)
{
    std::vector<std::string> before;
    ini.ReadSectionValues(sec, before);
    const int32_t old = ini.ReadInteger(sec, "Count", 0);
    ini.WriteInteger(sec, "Count", int32_t(list.size()));
    const bool m = ini.Modified();
    for (int32_t i = 1; i <= old; ++i)
        ini.DeleteKey(sec, std::to_string(i));
    for (size_t i = 0; i < list.size(); ++i)
        ini.WriteString(sec, std::to_string(i + 1), list[i]);
    std::vector<std::string> after;
    ini.ReadSectionValues(sec, after);
    expectModified = m ? true : after != before;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    const std::string path = memFile(0, data + 1, size - 1);
    const bool optionsOff = (options & 31) == 0;

    TBigIniFile ini("");
    load(ini, path, options);
    checkInvariants(ini, optionsOff);

    // Reading through a tiny buffer splits lines at every chunk end; nothing may change.
    if (options & 128) {
        TBigIniFile chunked("");
        chunked.FBufferSize = 1 + int32_t(size % 11);
        load(chunked, path, options);
        check(strings(chunked) == strings(ini), "buffer size changes what is read");
    }

    // Written text reloads to the same store (loading drops nothing it wrote).
    const std::vector<std::string> text = strings(ini);
    if (optionsOff) {
        const std::string again = joined(text);
        TBigIniFile reloaded("");
        load(reloaded, memFile(1, reinterpret_cast<const uint8_t*>(again.data()), again.size()), 0);
        check(strings(reloaded) == text, "written text does not reload to the same store");
    }

    std::vector<std::string> names;
    ini.ReadSections(names);
    if (names.empty())
        return 0;

    // Numbers and colours never crash; colours either parse or throw the conversion error.
    for (const auto& name : names) {
        std::vector<std::string> keys;
        ini.ReadSection(name, keys);
        for (const auto& key : keys) {
            (void)ini.ReadInteger(name, key, 7);
            (void)ini.ReadBool(name, key, true);
            try {
                (void)ini.ReadColor(name, key, QColor(1, 2, 3));
            } catch (const kalmora::IniConvertError&) {
            }
        }
    }

    // WriteList on a loaded section against its step-by-step form on a second store.
    const std::string& sec = names[options % names.size()];
    const int32_t old = ini.ReadInteger(sec, "Count", 0);
    if (old > 2000)
        return 0;  // the step-by-step form deletes `old` keys one by one
    std::vector<std::string> list;
    ini.ReadSectionValues(names[(options / 7) % names.size()], list);
    if (options & 32)
        list.resize(list.size() / 2);
    if (options & 64)
        list.push_back(std::string(300, 'x'));

    TBigIniFile reference("");
    load(reference, path, options);
    bool expectModified = false;
    referenceWriteList(reference, sec, list, expectModified);
    ini.WriteList(sec, list);
    check(ini.Modified() == expectModified, "WriteList flag differs from the step-by-step form");
    check(strings(ini) == strings(reference), "WriteList lines differ from the step-by-step form");

    // Both stores hold the same lines but reached them differently (whole-pass rewrite
    // and per-key edits), so their indexes differ in history.
    std::vector<std::string> readBack, referenceBack;
    ini.ReadList(sec, readBack, "\x01");
    reference.ReadList(sec, referenceBack, "\x01");
    check(readBack.size() == list.size(), "ReadList count");
    check(readBack == referenceBack, "ReadList differs between the two stores");
    return 0;
}
