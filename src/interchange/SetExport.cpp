/*
 * Exports the categories of one collection file as set files, with an optional library that lists
 * them, and reports a failure in the result. Each category is read, given a file name that no
 * earlier category of the run took, turned into the text of a set and handed to the batch. The
 * library's text follows the loop because it needs the paths of the sets. The commit at the end
 * puts the files in place; the catch branch commits too, so a stop or an error keeps the sets
 * prepared before it.
 */
#include "interchange/SetExport.h"

#include "collection/CollectionFile.h"
#include "foundation/BigIniFile.h"
#include "foundation/FileUtils.h"
#include "foundation/TextUtils.h"
#include "interchange/FileBatch.h"
#include "interchange/SetFile.h"

#include <functional>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace kalmora {
namespace {

using namespace sets;

// The text of a target: with overwrite only what is written now, without it an existing
// file with its other sections and keys, updated.
std::string targetText(const std::string& path, bool overwrite, const std::function<void(TBigIniFile&)>& fill)
{
    TBigIniFile store(overwrite ? std::string() : path);
    fill(store);
    std::vector<std::string> lines;
    store.GetStrings(lines);
    std::string text;
    for (const std::string& line : lines)
        text.append(line).append("\r\n");
    return text;
}

// Set names already taken in this run compare as the file system compares file names.
class SetNames {
public:
    // The set name for a category: a plain name when nothing is left of it, a numbered
    // one when an earlier category of this run already gave the same name.
    std::string take(const std::string& category)
    {
        std::string base = SetName(category);
        // An empty name, or one of only dots and spaces, counts as nothing left. The plain name
        // that replaces it still goes through the numbering below, so two such categories do not
        // collide.
        if (base.find_first_not_of(". ") == std::string::npos)
            base = kPlainSetName;
        std::string name = base;
        // Three categories that each give Trees become Trees, Trees (2) and Trees (3). Each
        // candidate is looked up again, so a number is passed over when an earlier category was
        // itself called Trees (2).
        for (int n = 2; !free(name); ++n)
            name = base + " (" + std::to_string(n) + ")";
        taken_.insert(key(name));
        return name;
    }

private:
    static std::string key(const std::string& name) { return PathKey(name); }
    bool free(const std::string& name) const { return !taken_.contains(key(name)); }
    std::unordered_set<std::string> taken_;
};

std::string setText(const std::string& path, const std::string& title, const std::vector<std::string>& entries,
                    bool overwrite)
{
    return targetText(path, overwrite, [&](TBigIniFile& store) {
        // The title is the name made by take, not the category's own: a set numbered Trees (2) is
        // imported into a category Trees (2), see CategoryOfSet.
        store.WriteString(kHeader, "Title", title);
        store.WriteString(kHeader, "Author", kSetAuthor);
        store.WriteList(kFiles, entries);
    });
}

std::string libraryText(const std::string& path, const std::vector<std::string>& setPaths, bool overwrite,
                        const SetExportEnvironment& env)
{
    return targetText(path, overwrite, [&](TBigIniFile& store) {
        store.WriteList(kFiles, setPaths);
        store.WriteString(kHeader, "Title", collection::baseNameOf(path));
        store.WriteString(kHeader, "Author", kLibraryAuthor);
        store.WriteString(kHeader, "Modified", env.dateText());
        store.WriteString(kHeader, "Editor", env.userName());
        store.WriteString(kHeader, "Cat01", "General");
        store.WriteString(kHeader, "Cat02", "Generated");
    });
}

} // namespace

SetExportEnvironment SetExportEnvironment::system()
{
    const CollectionEnvironment c = CollectionEnvironment::system();
    return {c.userName, c.dateText};
}

SetExportResult ExportCollectionToSets(const SetExportFields& fields, const SetExportEvents& events,
                                       const SetExportEnvironment& env)
{
    SetExportResult result;
    const auto log = [&](const std::string& line) {
        // Callbacks are optional; calling an empty std::function would throw
        // std::bad_function_call.
        if (events.log)
            events.log(line);
    };
    log("Started Export");
    // The files reach the disk together at the end (or where the export stops): one flush.
    FileBatch batch;
    try {
        std::vector<std::string> categories;
        {
            // Read only: nothing is ever written to the collection.
            TBigIniFile collection(fields.collectionFile);
            collection.ReadList("Categories", categories, "");
            const std::string folder = IncludeTrailingDelimiter(fields.outputDir);
            // The maximum is the last index, as progress reports indexes: five categories give 4
            // and positions 0 to 4, none gives -1.
            if (events.progressMaximum)
                events.progressMaximum(int(categories.size()) - 1);

            std::vector<std::string> setPaths;
            SetNames names;
            std::vector<std::string> entries;
            for (size_t i = 0; i < categories.size(); ++i) {
                // Throwing takes the same way out as a failed write: the catch branch commits the
                // sets added so far, and the library, which is added after the loop, is not made.
                if (events.stop && *events.stop)
                    throw std::runtime_error("stopped by the user");
                const std::string& category = categories[i];
                const std::string name = names.take(category);
                const std::string setPath = folder + name + kSetExtension;
                // Logs only a plain or numbered name. A category whose characters were merely
                // changed by SetName gives equal strings here and passes without a line.
                if (name != SetName(category))
                    log("Category \"" + category + "\" is written as " + name + kSetExtension
                        + ", its own set name is empty or already used in this export");
                log("Generating..." + setPath);
                entries.clear();
                collection.ReadList(collection::sectionName("Cat_", category), entries, "");
                setPaths.push_back(setPath);
                log("Rewriting List..." + setPath);
                for (std::string& e : entries)
                    e = SetEntry(e);
                batch.add(setPath, setText(setPath, name, entries, fields.overwrite));
                ++result.setsWritten;
                log("Generated (" + setPath + ")");
                if (events.progress)
                    events.progress(int(i));
            }

            // Added last, so that the commit, which renames in the order of adding, replaces the
            // library after the sets it lists.
            if (!fields.setLibFile.empty() && fields.generateSetLib) {
                log("Creating .SetLib File @ " + fields.setLibFile);
                log("A total of [" + std::to_string(setPaths.size()) + "] sets created");
                batch.add(fields.setLibFile, libraryText(fields.setLibFile, setPaths, fields.overwrite, env));
            }
        }
        batch.commit();
    } catch (const std::exception& e) {
        result.error = e.what();
        try {
            // A second failure is appended to the first, separated by a semicolon, so the original
            // reason stays in front; completed stays false either way.
            batch.commit();  // the files prepared before the failing one
        } catch (const std::exception& late) {
            result.error += std::string("; ") + late.what();
        }
        log("Stopped Export: " + result.error);
        if (events.progress)
            events.progress(0);
        return result;
    }
    log("Completed Export");
    if (events.progress)
        events.progress(0);
    result.completed = true;
    return result;
}

} // namespace kalmora
