// libFuzzer target for the set files (".set") and BrowseAdd files (".svBrowseAdd") made by
// other programs, and their import into a collection category. The first byte picks the
// reader and the import form (relative or full entries); the rest is the file.
// Oracles: one path per entry, each the entry's text before "|" without surrounding blanks;
// a set entry we write reads back to its path; the import accounts for every path it was
// given, and the category then holds exactly the pictures it added. Pictures that exist
// anywhere: /etc/hostname and /etc/passwd (the dictionary has them).

#include "FuzzSupport.h"
#include "FuzzCollection.h"
#include "collection/CollectionFile.h"
#include "interchange/SetFile.h"
#include "interchange/SetImport.h"

using namespace kalmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> paths;
    std::string category;
    try {
        if (options & 1) {
            const std::string file = fuzz::scratchFile("Browse.svBrowseAdd", bytes);
            paths = sets::ReadBrowseAddFile(file);
            category = "Browse";
        } else {
            const std::string file = fuzz::scratchFile("Summer.set", bytes);
            const sets::SetContents set = sets::ReadSetFile(file);
            paths = set.paths();
            fuzz::check(paths.size() == set.entries.size(), "one path per set entry");
            for (size_t i = 0; i < paths.size(); ++i) {
                fuzz::check(paths[i].find('|') == std::string::npos, "a path holds the field bar");
                if (!paths[i].empty())
                    fuzz::check(sets::SetEntryPath(sets::SetEntry(paths[i])) == paths[i], "set entry does not read back");
            }
            category = sets::CategoryOfSet(set, file);
        }
    } catch (const IniFileError&) {
        return 0;
    }
    if (!(options & 2) || category.empty() || !collection::categoryNameFits(category) || paths.size() > 200)
        return 0;

    const std::string collectionPath = fuzz::scratchFile("Import.Kalmora", "[Header]\r\nTitle=Import\r\n");
    try {
        CollectionFile file(collectionPath, fuzz::collectionEnvironment());
        SetImporter importer(file, options & 4);
        const SetImportCounts counts = importer.importSet(category, paths);
        fuzz::check(counts.added + counts.missing + counts.present + counts.tooLong.size() + counts.unreadable.size()
                        == paths.size(),
                    "import does not account for every path");
        const std::vector<std::string> entries = file.resolvedEntries(category);
        fuzz::check(entries.size() == counts.added, "category holds other than the added pictures");
    } catch (const IniFileError&) {
    }
    return 0;
}
