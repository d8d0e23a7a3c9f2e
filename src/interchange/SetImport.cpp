/*
 * Takes the pictures of a set into one category through a CategoryAppender and counts what became
 * of them. importSet drives the loop and flushes once at the end; TakeSetPicture handles one
 * existing picture and can be called by other drivers too.
 */
#include "interchange/SetImport.h"

#include "foundation/Paths.h"

namespace kalmora {

SetImportCounts& SetImportCounts::operator+=(const SetImportCounts& other)
{
    added += other.added;
    missing += other.missing;
    present += other.present;
    tooLong.insert(tooLong.end(), other.tooLong.begin(), other.tooLong.end());
    unreadable.insert(unreadable.end(), other.unreadable.begin(), other.unreadable.end());
    return *this;
}

void TakeSetPicture(CategoryAppender& appender, const std::string& path,
                    const std::function<CollectionEnvironment::FileFacts()>& facts, SetImportCounts& counts)
{
    CategoryAppender::Prepared p = appender.prepare(path);
    appender.touch();
    switch (p.result) {
    case CollectionFile::AddResult::Duplicate:
        ++counts.present;
        break;
    case CollectionFile::AddResult::TooLong:
        counts.tooLong.push_back(path);
        break;
    case CollectionFile::AddResult::Added:
        // Facts are asked for only here, since a duplicate or an entry that is too long needs
        // none. If they cannot be had, the picture is listed with the reason and the set goes on.
        try {
            appender.append(std::move(p.entry), facts());
            ++counts.added;
        } catch (const std::system_error& e) {
            counts.unreadable.push_back(path + " (" + e.what() + ")");
        }
        break;
    }
}

SetImportCounts SetImporter::importSet(const std::string& category, const std::vector<std::string>& paths,
                                       const EntryHook& beforeEntry)
{
    SetImportCounts counts;
    CategoryAppender appender(file_, category, relative_);
    // Guards the unsigned subtraction, which would wrap around for an empty list.
    const size_t last = paths.empty() ? 0 : paths.size() - 1;
    for (size_t j = 0; j < paths.size(); ++j) {
        if (beforeEntry && !beforeEntry(j, last))
            break;
        const std::string& path = paths[j];
        if (!FileExists(path)) {
            ++counts.missing;
            continue;
        }
        TakeSetPicture(appender, path, [&] { return file_.environment().fileFacts(path); }, counts);
    }
    // Duplicates touch the appender as well, but missing pictures do not: a set whose pictures are
    // all missing causes no write.
    if (appender.touched())
        appender.flush();
    return counts;
}

} // namespace kalmora
