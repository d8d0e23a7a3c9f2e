/*
 * Answers the dupes and similar commands: each checks its arguments, gathers the picture files
 * under the folders given, hands the list to a search and prints the groups as paths or as one
 * JSON object. Arguments and folders are settled before the search, so an error there ends the
 * command with nothing of a result printed. Files that the search could not read do not stop it:
 * they are named on standard error at the end and turn the exit status from 0 to 1. The searches
 * answer with row numbers, so the lists they index must stay unchanged until the printing is done.
 */
#include "cli/FolderCommands.h"

#include "cli/CliOutput.h"
#include "foundation/FileUtils.h"
#include "pictures/FileTypes.h"
#include "tools/Duplicates.h"
#include "tools/Similar.h"
#include "tools/SimilarCache.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unordered_set>

namespace kalmora::cli {

namespace {

// The pictures under the folders given (each file once, folders in the order given, each
// folder's files sorted); kError after saying why when a folder cannot be listed.
int picturesUnder(const Args& args, bool recurse, std::vector<std::string>& files)
{
    // Paths are compared as text across the folders: with /p and /p/sub given, the files of /p/sub
    // come with /p and are not added again.
    std::unordered_set<std::string> seen;  // a folder named twice lists its files once
    for (const std::string& given : args.positional) {
        const std::string folder = fullPath(given);
        struct stat st {};
        // stat follows links, so a link to a folder is taken as a folder.
        if (::stat(folder.c_str(), &st) != 0)
            return fail(folder + ": " + std::strerror(errno), folder);
        if (!S_ISDIR(st.st_mode))
            return fail(folder + ": not a folder", folder);
        std::vector<std::string> found;
        if (!FindFiles(folder, found, PictureFilter, recurse))
            return fail(folder + ": the folder could not be listed", folder);
        std::sort(found.begin(), found.end());
        // insert copies the path into seen before the move empties it; the other way round, an
        // empty string would be recorded.
        for (std::string& path : found)
            if (seen.insert(path).second)
                files.push_back(std::move(path));
    }
    return kOk;
}

std::string unreadableJson(const std::vector<std::pair<std::string, std::string>>& unreadable)
{
    std::string out = "[";
    for (size_t i = 0; i < unreadable.size(); ++i) {
        out += i ? ",{\"path\":" : "{\"path\":";
        out += json(unreadable[i].first);
        out += ",\"reason\":";
        out += json(unreadable[i].second);
        out += "}";
    }
    return out + "]";
}

// Names the files in both output modes, under --json too, and gives the command its exit status.
int reportUnreadable(const std::vector<std::pair<std::string, std::string>>& unreadable)
{
    for (const auto& [path, reason] : unreadable)
        std::fprintf(stderr, "kalmora-cli: %s: %s\n", path.c_str(), reason.c_str());
    return unreadable.empty() ? kOk : kProblems;
}

} // namespace

int runDupes(const Args& args)
{
    if (args.positional.empty())
        return fail("dupes takes one or more folders (see kalmora-cli dupes --help)");
    if (const Outcome taken = allowed(args, {"--no-recurse"}, {}); !taken)
        return fail(taken.text());
    std::vector<std::string> files;
    if (const int status = picturesUnder(args, !args.flags.count("--no-recurse"), files); status != kOk)
        return status;
    // A picture that cannot be read is reported once, below, not by the decoder as well.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    // The groups hold indices into files, so files must keep its order until the groups are
    // printed: a group {0, 3} is files[0] and files[3].
    const DuplicateSearchResult result = FindDuplicates(files);
    if (args.flags.count("--json")) {
        std::string out = "{\"groups\":[";
        for (size_t g = 0; g < result.groups.size(); ++g) {
            out += g ? ",[" : "[";
            for (size_t i = 0; i < result.groups[g].size(); ++i)
                out += (i ? "," : "") + json(files[size_t(result.groups[g][i])]);
            out += "]";
        }
        out += "],\"unreadable\":" + unreadableJson(result.unreadable);
        std::printf("%s}\n", out.c_str());
    } else {
        for (size_t g = 0; g < result.groups.size(); ++g) {
            if (g)
                std::printf("\n");
            for (int row : result.groups[g])
                std::printf("%s\n", files[size_t(row)].c_str());
        }
    }
    return reportUnreadable(result.unreadable);
}

int runSimilar(const Args& args)
{
    if (args.positional.empty())
        return fail("similar takes one or more folders (see kalmora-cli similar --help)");
    if (const Outcome taken = allowed(args, {"--no-recurse"}, {"--threshold"}); !taken)
        return fail(taken.text());
    int threshold = LikenessThreshold(Likeness::VerySimilar);
    if (const auto it = args.values.find("--threshold"); it != args.values.end()) {
        char* end = nullptr;
        const long value = std::strtol(it->second.c_str(), &end, 10);
        // The empty text needs its own test: strtol would return 0 with *end at the terminator,
        // and 0 is a valid threshold. "5x" is refused because *end is 'x'; a number too large for
        // long comes back as LONG_MAX and fails the range.
        if (it->second.empty() || *end || value < 0 || value > kMaxSimilarThreshold)
            return fail("--threshold takes a whole number from 0 to " + std::to_string(kMaxSimilarThreshold));
        threshold = int(value);
    }
    std::vector<std::string> files;
    if (const int status = picturesUnder(args, !args.flags.count("--no-recurse"), files); status != kOk)
        return status;
    // As in runDupes: reportUnreadable names each such file once.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    SimilarCache cache;
    // Loaded before the search, so that signatures kept from an earlier run are at hand.
    cache.load();
    const SimilarSearchResult result = FindSimilarPictures(files, threshold, &cache);
    // Group members are indices into this list, not into files as in runDupes.
    const auto& pictures = result.pictures;
    if (args.flags.count("--json")) {
        std::string out = "{\"threshold\":" + std::to_string(threshold) + ",\"groups\":[";
        for (size_t g = 0; g < result.groups.size(); ++g) {
            const SimilarGroup& group = result.groups[g];
            out += g ? ",{\"pictures\":[" : "{\"pictures\":[";
            for (size_t i = 0; i < group.members.size(); ++i) {
                const SimilarPicture& p = pictures[size_t(group.members[i])];
                out += i ? ",{\"path\":" : "{\"path\":";
                out += json(p.path);
                out += ",\"width\":" + std::to_string(p.signature.shownSize.width());
                out += ",\"height\":" + std::to_string(p.signature.shownSize.height());
                out += ",\"bytes\":" + std::to_string(p.bytes) + "}";
            }
            out += "],\"pairs\":[";
            // A pair's a and b count within the group's members, not within pictures: with members
            // {4, 7, 9}, the pair 0 and 2 is pictures[4] and pictures[9].
            const auto pathOf = [&](int member) { return json(pictures[size_t(group.members[size_t(member)])].path); };
            for (size_t i = 0; i < group.pairs.size(); ++i) {
                const SimilarPair& pair = group.pairs[i];
                out += i ? ",{\"a\":" : "{\"a\":";
                out += pathOf(pair.a);
                out += ",\"b\":";
                out += pathOf(pair.b);
                out += ",\"distance\":" + std::to_string(pair.distance) + "}";
            }
            out += "]}";
        }
        out += "],\"unreadable\":" + unreadableJson(result.unreadable);
        std::printf("%s}\n", out.c_str());
    } else {
        for (size_t g = 0; g < result.groups.size(); ++g) {
            if (g)
                std::printf("\n");
            for (int member : result.groups[g].members)
                std::printf("%s\n", pictures[size_t(member)].path.c_str());
        }
    }
    return reportUnreadable(result.unreadable);
}

} // namespace kalmora::cli
