/*
 * Checks that version details can be read back out of ELF files. makeElf builds small files in
 * memory, the fixture writes them to a temporary folder, and TVersionInfo is asked for numbers,
 * translations and texts. The tests go from well-formed files, through files with no usable block
 * and blocks with damaged values, to the running program itself. Failure is expected to show as
 * zeros and empty strings.
 */
#include "about/ElfSection.h"
#include "about/TVersionInfo.h"
#include "about/VersionResource.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace kalmora {
namespace {

// A minimal ELF file: header, the sections' bytes, the section-name table and the
// section header table, in either class and byte order.
std::string makeElf(bool wide, bool big, const std::vector<std::pair<std::string, std::string>>& sections)
{
    std::string out;
    // Writes the low bytes of v in the file's byte order: 0x0102 in two bytes gives 01 02 when big
    // and 02 01 otherwise. The shift binds tighter than the mask.
    const auto put = [&](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += char(v >> (8 * (big ? bytes - 1 - i : i)) & 0xFF);
    };
    const size_t headerSize = wide ? 64 : 52, entrySize = wide ? 64 : 40;
    // Offset 0 has to be an empty name, because the null section entry points there. With .text
    // and .kalmora_version the names start at 1 and 7, and .shstrtab at 24.
    std::string names(1, '\0');
    std::vector<uint32_t> nameAt;
    for (const auto& s : sections) {
        nameAt.push_back(uint32_t(names.size()));
        names += s.first + '\0';
    }
    const uint32_t shstrtabName = uint32_t(names.size());
    names += std::string(".shstrtab") + '\0';
    std::vector<uint64_t> offsets;
    // Contents lie end to end after the header: in a 64-bit file a 100-byte .text is at 64 and the
    // next section at 164. The bytes must be appended below in this same order.
    uint64_t at = headerSize;
    for (const auto& s : sections) {
        offsets.push_back(at);
        at += s.second.size();
    }
    const uint64_t namesAt = at;
    const uint64_t shoff = namesAt + names.size();
    // Two more than the caller's sections: the null entry that ELF puts first and the name table,
    // which comes last and so has index shnum - 1.
    const uint64_t shnum = sections.size() + 2;

    out += "\x7F" "ELF";
    out += char(wide ? 2 : 1);
    out += char(big ? 2 : 1);
    out += char(1);
    out.append(9, '\0');
    put(2, 2);                      // e_type
    put(62, 2);                     // e_machine
    put(1, 4);                      // e_version
    put(0, wide ? 8 : 4);           // e_entry
    put(0, wide ? 8 : 4);           // e_phoff
    put(shoff, wide ? 8 : 4);       // e_shoff
    put(0, 4);                      // e_flags
    put(headerSize, 2);
    put(0, 2);
    put(0, 2);
    put(entrySize, 2);
    put(shnum, 2);
    put(shnum - 1, 2);              // e_shstrndx
    for (const auto& s : sections)
        out += s.second;
    out += names;
    const auto entry = [&](uint32_t name, uint32_t type, uint64_t offset, uint64_t size) {
        put(name, 4);
        put(type, 4);
        put(0, wide ? 8 : 4);       // flags
        put(0, wide ? 8 : 4);       // addr
        put(offset, wide ? 8 : 4);
        put(size, wide ? 8 : 4);
        put(0, 4);                  // link
        put(0, 4);                  // info
        put(1, wide ? 8 : 4);       // addralign
        put(0, wide ? 8 : 4);       // entsize
    };
    entry(0, 0, 0, 0);
    for (size_t i = 0; i < sections.size(); ++i)
        entry(nameAt[i], 1, offsets[i], sections[i].second.size());
    entry(shstrtabName, 3, namesAt, names.size());
    return out;
}

class VersionFiles : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        // The stream is a temporary, closed at the end of this statement, so the bytes are written
        // out before a reader opens the path. A second write under the same name replaces the
        // first.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    QTemporaryDir dir;
};

const std::string kBlock = std::string(version::kBlockMagic)
                           + "\\=1.1.1.80\n"
                             "\\VarFileInfo\\Translation=0409 04E4, 0407 04B0\n"
                             "\\StringFileInfo\\040904E4\\ProductVersion=1.1\n"
                             "\\StringFileInfo\\040904E4\\FileDescription=Pictures\n"
                             "\\StringFileInfo\\040704B0\\Comments=Bilder\n";

TEST_F(VersionFiles, ReadsTheBlockFromEveryKindOfElfFile)
{
    for (const bool wide : {false, true}) {
        for (const bool big : {false, true}) {
            SCOPED_TRACE(testing::Message() << "wide " << wide << " big " << big);
            const std::string file = write("prog", makeElf(wide, big, {{".text", std::string(100, '\x90')},
                                                                       {".kalmora_version", kBlock + '\0'}}));
            EXPECT_EQ(ReadElfSection(file, ".text"), std::string(100, '\x90'));
            // Names must match whole: .kalmora is a mere prefix of .kalmora_version.
            EXPECT_EQ(ReadElfSection(file, ".kalmora"), std::nullopt);

            const TVersionInfo info(file);
            ASSERT_TRUE(info.Valid());
            // Sixteen bits for each of the four parts: 1, 1, 1 and 80, which is 0x50.
            EXPECT_EQ(info.FileVersion(), 0x0001000100010050u);
            EXPECT_EQ(info.FileVersionText(), "1.1.1.80");
            ASSERT_EQ(info.TranslationCount(), 2);
            EXPECT_EQ(info.Translation(0)->language, 0x0409);
            EXPECT_EQ(info.Translation(0)->codePage, 0x04E4);
            EXPECT_EQ(info.Translation(1)->codePage, 0x04B0);
            EXPECT_FALSE(info.Translation(2));
            EXPECT_FALSE(info.Translation(-1));
            // Without an index the first translation is used; its 0409 and 04E4 join to the
            // 040904E4 in the key.
            EXPECT_EQ(info.StringValue("ProductVersion"), "1.1");
            EXPECT_EQ(info.StringValue("FileDescription", 0), "Pictures");
            // The first translation lacks Comments: empty, though the second has them.
            EXPECT_EQ(info.StringValue("Comments"), "");
            EXPECT_EQ(info.StringValue("Comments", 1), "Bilder");
            EXPECT_EQ(info.StringValue("ProductVersion", 5), "");
        }
    }
}

TEST_F(VersionFiles, FilesWithoutABlockGiveZeroAndEmptyTexts)
{
    const std::string elf = makeElf(true, false, {{".kalmora_version", kBlock}});
    std::string badTable = elf;
    // In a 64-bit little-endian header e_shnum starts at 0x3C, so changing its low byte turns 3
    // sections into 127.
    badTable[0x3C] = '\x7F';  // e_shnum far beyond the file
    std::string badOffset = elf;
    // This is the top byte of the eight that start at 0x28.
    badOffset[0x2F] = '\x7F';  // e_shoff past the end
    const std::string fifo = dir.filePath("fifo").toStdString();
    // Opening a FIFO for reading normally waits for a writer, and none comes here: a reader that
    // does not guard against this would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string files[] = {
        "/bin/ls",  // a system program: ELF without our section
        write("no-section", makeElf(true, false, {{".text", "x"}})),
        write("not-elf", "MZ this is not an ELF file at all"),
        write("cut", elf.substr(0, 40)),
        write("bad-table", badTable),
        write("bad-offset", badOffset),
        write("wrong-magic", makeElf(true, false, {{".kalmora_version", "Something else\n\\=1.2.3.4\n"}})),
        write("empty", ""),
        fifo,
        dir.path().toStdString(),
        "/nonexistent/file",
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const TVersionInfo info(file);
        EXPECT_FALSE(info.Valid());
        EXPECT_EQ(info.FileVersion(), 0u);
        EXPECT_EQ(info.FileVersionText(), "0.0.0.0");
        EXPECT_EQ(info.TranslationCount(), 0);
        EXPECT_EQ(info.StringValue("ProductVersion"), "");
    }
}

TEST_F(VersionFiles, DamagedValuesInsideABlockFailOnlyTheirOwnLookUp)
{
    const std::string block = std::string(version::kBlockMagic)
                              + "\\=1.2.3\n"
                                "\\VarFileInfo\\Translation=0409 04E4, zz\n"
                                "\\StringFileInfo\\040904E4\\Comments=kept\n";
    const TVersionInfo info(write("damaged", makeElf(false, false, {{".kalmora_version", block}})));
    // The block stays valid although three parts are no version. The one bad pair voids the whole
    // translation list, so the lookup by translation finds nothing while the full key still does.
    EXPECT_TRUE(info.Valid());
    EXPECT_EQ(info.FileVersionText(), "0.0.0.0");
    EXPECT_EQ(info.TranslationCount(), 0);
    EXPECT_EQ(info.StringValue("Comments"), "");
    EXPECT_EQ(version::QueryValue(block, "\\StringFileInfo\\040904E4\\Comments"), "kept");
    // 70000 does not fit a part's 16 bits.
    const std::string tooBig = std::string(version::kBlockMagic) + "\\=1.70000.0.0\n";
    EXPECT_FALSE(version::QueryFixedFileInfo(tooBig));
}

TEST(ProgramVersion, TheRunningProgramCarriesTheBuildsVersion)
{
    // The build has to embed in this very test program the same version it passes in the two
    // macros.
    const TVersionInfo info(TVersionInfo::ProgramFile());
    ASSERT_TRUE(info.Valid());
    EXPECT_EQ(info.FileVersionText(), KALMORA_BUILD_FILE_VERSION);
    EXPECT_EQ(info.StringValue("ProductVersion"), KALMORA_BUILD_PRODUCT_VERSION);
    for (const char* name : {"FileDescription", "Comments", "LegalCopyright", "CompanyName"})
        EXPECT_FALSE(info.StringValue(name).empty()) << name;
}

} // namespace
} // namespace kalmora
