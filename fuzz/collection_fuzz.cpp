// libFuzzer target for opening a .Kalmora collection through the collection document, as
// the program does: header, categories, the three parallel lists, properties, entries
// made whole (relative, Windows-form and absolute ones). The first byte picks whether a
// picture is then added (relative or full form) and taken out again; the rest is the file.
// Oracles: a resolved entry resolves to itself; one resolved entry per stored entry; a
// picture added is found among the resolved entries and can be taken out again.

#include "FuzzSupport.h"
#include "FuzzCollection.h"
#include "collection/CollectionFile.h"

#include <algorithm>

using namespace kalmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    const std::string path = fuzz::scratchFile("Holiday.Kalmora",
                                               std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    try {
        CollectionFile file(path, fuzz::collectionEnvironment());
        const CollectionHeader header = file.readHeader();
        (void)header;
        const std::vector<std::string> categories = file.categories();
        for (const std::string& category : categories) {
            const CategoryLists lists = file.readCategory(category);
            const std::vector<std::string> resolved = file.resolvedEntries(category);
            fuzz::check(resolved.size() == lists.entries.size(), "one resolved entry per stored entry");
            for (const std::string& entry : resolved)
                if (collection::isAbsoluteEntry(entry))
                    fuzz::check(collection::resolveEntry(path, entry) == entry, "a resolved entry moved again");
            (void)file.readProperties(category);
        }
        if (!(options & 1) || categories.empty())
            return 0;

        const std::string& category = categories[(options >> 2) % categories.size()];
        if (!collection::categoryNameFits(category))
            return 0;
        const bool relative = options & 2;
        const std::string picture = collection::folderOf(path) + "Sub/Beach 1.jpg";
        const auto result = file.addToCategory(category, picture, relative);
        if (result != CollectionFile::AddResult::Added)
            return 0;
        const std::vector<std::string> after = file.resolvedEntries(category);
        fuzz::check(std::find(after.begin(), after.end(), picture) != after.end(), "added picture not found");
        fuzz::check(file.removeFromCategory(category, picture), "added picture could not be taken out");
    } catch (const IniFileError&) {
    }
    return 0;
}
