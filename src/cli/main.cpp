// kalmora-cli: the collection jobs for scripts, without a display.
// Exit status: 0 all fine, 1 problems found (missing or changed pictures, a failed copy),
// 2 an error (bad arguments, an unreadable collection).

#include "cli/CliArgs.h"
#include "cli/CliOutput.h"
#include "cli/FolderCommands.h"
#include "cli/PictureCommands.h"
#include "collection/CollectionCheck.h"
#include "collection/CollectionRelink.h"
#include "collection/FolderRelink.h"
#include "collection/ScanJournal.h"
#include "foundation/BigIniFile.h"
#include "interchange/SetExport.h"
#include "foundation/FileUtils.h"
#include "foundation/Paths.h"
#include "foundation/TextUtils.h"
#include "pictures/FileTypes.h"
#include "tools/Duplicates.h"
#include "tools/Similar.h"
#include "tools/SimilarCache.h"

#include <QLoggingCategory>

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <map>
#include <algorithm>
#include <set>
#include <string>
#include <unordered_set>
#include <sys/stat.h>
#include <vector>

using namespace kalmora;

namespace {

using cli::allowed;
using cli::Args;
using cli::fail;
using cli::fullPath;
using cli::json;
using cli::kError;
using cli::kOk;
using cli::kProblems;

// One text per command, looked up by main under the command's name; a command without an entry is
// reported as unknown when help on it is asked for. The texts of info and thumbnail are not here:
// pictureCommandHelp in PictureCommands.cpp has them.
const std::map<std::string, std::string> kHelp = {
    {"", "Usage: kalmora-cli COMMAND [ARGS] [--json]\n"
         "\n"
         "Commands:\n"
         "  verify FILE.Kalmora [--category NAME]   check every entry against the disk\n"
         "  scan FILE.Kalmora SEARCHDIR OUTDIR ...  find missing pictures by content and gather them\n"
         "  relink FILE.Kalmora --from OLD --to NEW move the leading folder of entries, where the\n"
         "                                          picture is found under the new one\n"
         "  list FILE.Kalmora [CATEGORY]            the categories, or the entries of one\n"
         "  export-sets FILE.Kalmora OUTDIR ...     one set file per category\n"
         "  dupes DIR...                            the sets of identical pictures under the folders\n"
         "  similar DIR... [--threshold N]          the groups of pictures that look alike\n"
         "  info PICTURE...                         type, shown size, frames and colour profile\n"
         "  thumbnail PICTURE... --size N --out DIR pictures fitted into N x N, as PNG files\n"
         "\n"
         "Paths may be given relative to the working folder; every path printed is full.\n"
         "With --json the output, and an error, is a JSON object on standard output.\n"
         "kalmora-cli COMMAND --help tells more. Exit status: 0 all fine, 1 problems found, 2 error.\n"},
    {"verify", "Usage: kalmora-cli verify FILE.Kalmora [--category NAME] [--json]\n"
               "\n"
               "Checks that every picture of the collection (or of one category) is where its entry\n"
               "says, with the stored size and CRC. Prints one line per problem, MISSING path or\n"
               "CHANGED path with the reason in brackets (an entry written on Windows as a full\n"
               "path is \"missing (written on Windows)\": scan finds it by content, relink moves it),\n"
               "then a summary. Exit status: 0 all fine, 1 problems, 2 error.\n"},
    {"scan", "Usage: kalmora-cli scan FILE.Kalmora SEARCHDIR OUTDIR [options] [--json]\n"
             "\n"
             "Looks for the collection's missing pictures in SEARCHDIR by size and CRC and gathers\n"
             "the found ones into OUTDIR (never over an existing file). A picture at its stored\n"
             "place with its stored size and CRC is in place: logged as such, never searched for.\n"
             "  --move          move the found files instead of copying them\n"
             "  --by-name       the file name must match too\n"
             "  --per-category  gather into a subfolder per category\n"
             "  --no-recurse    search SEARCHDIR only, not its subfolders\n"
             "  --relink        point the entries at the gathered files (one write of the collection)\n"
             "  --dry-run       find only; copy, move and change nothing\n"
             "Exit status: 0 no entry left missing (each in place or found), 1 some missing or not\n"
             "gathered, 2 error.\n"},
    {"relink", "Usage: kalmora-cli relink FILE.Kalmora --from OLD --to NEW [--dry-run] [--json]\n"
               "\n"
               "For a disk now mounted elsewhere or a Windows drive now reached from here: every\n"
               "entry under the folder OLD (a full path, or one written on Windows such as C:\\Photos,\n"
               "matched without regard to case there) is pointed under NEW instead, but only where\n"
               "the file there has the entry's stored size and CRC. Entries keep their form (full,\n"
               "or relative to the collection's folder). Prints each entry rewritten and each left\n"
               "with the reason, then a summary; the collection is written once, atomically.\n"
               "  --dry-run       say what would change; write nothing\n"
               "Exit status: 0 no entry under OLD left, 1 some left, 2 error.\n"},
    {"export-sets", "Usage: kalmora-cli export-sets FILE.Kalmora OUTDIR [--setlib FILE] [--overwrite] [--json]\n"
                    "\n"
                    "Writes one set file per category into OUTDIR, and a set library naming them all\n"
                    "(by full path) when --setlib is given. An existing set file's entries are\n"
                    "replaced by the category's; with --overwrite the file is written anew, without\n"
                    "--overwrite its other sections and keys stay. Exit status: 0 done, 2 error.\n"},
    {"dupes", "Usage: kalmora-cli dupes DIR... [--no-recurse] [--json]\n"
              "\n"
              "Lists the sets of identical pictures found in the folders and their subfolders\n"
              "(only the folders themselves with --no-recurse): same size, CRC, width and height.\n"
              "Pictures are the files the program shows (JPEG, PNG, GIF, BMP, WebP, TIFF, HEIC,\n"
              "AVIF, JPEG XL and camera RAW).\n"
              "Prints one path a line, a blank line between two sets. Exit status: 0 done,\n"
              "1 some files could not be read (named on standard error), 2 error.\n"},
    {"similar", "Usage: kalmora-cli similar DIR... [--threshold N] [--no-recurse] [--json]\n"
                "\n"
                "Lists the groups of pictures that look alike under the folders and their subfolders\n"
                "(only the folders themselves with --no-recurse): the same photo resized, re-encoded,\n"
                "converted to another format, cropped a little or with other metadata. Each picture\n"
                "is compared by a signature of its reduced picture; the signatures are kept in\n"
                "$XDG_CACHE_HOME/kalmora/similar.cache, so a second search reads only new or\n"
                "changed files. --threshold N (0 to 20) is the largest distance within a group:\n"
                "5 identical look, 10 very similar (the default), 16 similar.\n"
                "Prints one path a line, the largest picture of a group first, a blank line between\n"
                "two groups; with --json each group's pictures (size, bytes) and each pair's distance.\n"
                "Exit status: 0 done, 1 some files could not be read or decoded (named on standard\n"
                "error), 2 error.\n"},
    {"list", "Usage: kalmora-cli list FILE.Kalmora [CATEGORY] [--json]\n"
             "\n"
             "Without CATEGORY: the categories with their number of entries. With it: the\n"
             "category's entries as full paths. Exit status: 0 done, 2 error.\n"},
};


void finishInterruptedScans(CollectionFile& file, bool relinkAsked);

// Opens the collection; a scan of it cut short by a kill is finished or named first.
Result<std::unique_ptr<CollectionFile>> openCollection(const std::string& path, bool relinkAsked = false)
{
    struct stat st {};
    // stat comes first for its errno, which gives the failure the system's own reason and must be
    // read before another call can change it.
    if (::stat(path.c_str(), &st) != 0)
        return Outcome::failedErrno("Cannot open", path, errno);
    if (!S_ISREG(st.st_mode))
        return Outcome::failed("Cannot open", path, "not a regular file");
    // A std::exception from opening or from the search for interrupted scans becomes a failed
    // Outcome, so callers have one kind of failure to test.
    try {
        auto file = std::make_unique<CollectionFile>(path, CollectionEnvironment::system());
        // Done before the caller gets the file, so the command works on entries already pointed at
        // the gathered pictures. It follows that verify or list, too, can change a collection
        // whose last scan was cut short.
        finishInterruptedScans(*file, relinkAsked);
        return file;
    } catch (const std::exception& e) {
        return Outcome::failed("Cannot open", path, e.what());
    }
}

// A failure on a file as kalmora-cli names it: "<file>: <reason>".
int failOn(const Outcome& failure)
{
    return fail(failure.file() + ": " + failure.message(), failure.file());
}

// A scan of this collection that was cut short is finished first when it was to point the
// entries at the gathered pictures (or this run is a scan asked to); otherwise it is named.
void finishInterruptedScans(CollectionFile& file, bool relinkAsked)
{
    // Each scan is handled on its own. The notices go to standard error, so the standard output of
    // the command that opened the collection holds only its own result, which matters under
    // --json.
    for (InterruptedScan& scan : FindInterruptedScans(file.path())) {
        // Two ways to be finished: the scan was itself meant to relink, whatever command runs now,
        // or this run is scan --relink without --dry-run. In the remaining case the scan is named
        // and left as it is.
        if (scan.intent != RelinkIntent::Relink && !relinkAsked) {
            std::fprintf(stderr, "kalmora-cli: %s: %s; a scan with --relink points them there\n", file.path().c_str(),
                         InterruptedScanLine(scan).c_str());
            continue;
        }
        // A failure is reported and goes no further: the next scan is still tried and the command
        // still runs.
        try {
            const size_t changed = FinishInterruptedScan(file, scan);
            std::fprintf(stderr, "kalmora-cli: %s: %s: %s\n", file.path().c_str(), InterruptedScanLine(scan).c_str(),
                         RelinkedLine(changed).c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kalmora-cli: %s: the earlier scan could not be finished: %s\n", file.path().c_str(),
                         e.what());
        }
    }
}

// Sorts the arguments into command, options and the rest without knowing which command takes what;
// each run function checks that later with allowed. The first bare word is the command: in "scan
// a.Kalmora in out --move" the command is scan, three words are positional and --move is a flag.
// Options may stand before or after the words, and a lone "-" counts as a word.
Result<Args> parse(int argc, char** argv)
{
    Args args;
    // An option is known here first and then to the command: a new one needs a place in one of
    // these two sets and in the command's call of allowed.
    static const std::set<std::string> kFlags = {"--json", "--help", "-h", "--move", "--by-name", "--per-category",
                                                 "--no-recurse", "--relink", "--dry-run", "--overwrite"};
    static const std::set<std::string> kValued = {"--category", "--setlib", "--from", "--to", "--threshold"};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The next argument is taken as the value even when it starts with a dash. An option given
        // twice keeps the later value.
        if (kValued.count(a)) {
            if (i + 1 >= argc)
                return Outcome::failedWith(a + " needs a value");
            args.values[a] = argv[++i];
        } else if (kFlags.count(a)) {
            args.flags.insert(a == "-h" ? "--help" : a);
        } else if (a.size() > 1 && a[0] == '-') {
            return Outcome::failedWith("unknown option " + a);
        } else if (args.command.empty()) {
            args.command = a;
        } else {
            args.positional.push_back(a);
        }
    }
    return args;
}


const char* statusWord(VerifyStatus s)
{
    return s == VerifyStatus::Missing ? "MISSING" : s == VerifyStatus::Changed ? "CHANGED" : "OK";
}

int runVerify(const Args& args)
{
    if (args.positional.size() != 1)
        return fail("verify takes one collection file (see kalmora-cli verify --help)");
    if (const Outcome taken = allowed(args, {}, {"--category"}); !taken)
        return fail(taken.text());
    const std::string path = fullPath(args.positional[0]);
    Result<std::unique_ptr<CollectionFile>> opened = openCollection(path);
    if (!opened)
        return failOn(opened.outcome());
    const std::unique_ptr<CollectionFile> file = std::move(opened.value());
    std::vector<std::string> categories;
    if (auto it = args.values.find("--category"); it != args.values.end()) {
        // An unknown name must end as an error here, with status 2, so that a misspelt category is
        // not mistaken for a finding about the pictures.
        bool known = false;
        for (const std::string& name : file->categories())
            known = known || SameText(name, it->second);
        if (!known)
            return fail(path + ": no category \"" + it->second + "\"", path);
        categories.push_back(it->second);
    }
    const VerifyReport report = VerifyCollection(*file, categories);
    if (args.flags.count("--json")) {
        // The object is built whole and printed at the end: if something throws on the way, main
        // prints its error object on a standard output that is still empty.
        std::string out = "{\"collection\":" + json(file->path()) + ",\"categories\":[";
        for (size_t i = 0; i < report.categories.size(); ++i) {
            const VerifyCategoryCount& c = report.categories[i];
            out += (i ? "," : "") + std::string("{\"name\":") + json(c.name) + ",\"ok\":" + std::to_string(c.ok) +
                   ",\"missing\":" + std::to_string(c.missing) + ",\"changed\":" + std::to_string(c.changed) + "}";
        }
        out += "],\"problems\":[";
        for (size_t i = 0; i < report.problems.size(); ++i) {
            const VerifyProblem& p = report.problems[i];
            out += (i ? "," : "") + std::string("{\"status\":") + json(statusWord(p.status)) +
                   ",\"category\":" + json(p.category) + ",\"entry\":" + json(p.entry) + ",\"path\":" + json(p.path) +
                   ",\"reason\":" + json(p.reason) + "}";
        }
        out += "],\"ok\":" + std::to_string(report.ok) + ",\"missing\":" + std::to_string(report.missing) +
               ",\"changed\":" + std::to_string(report.changed) + "}\n";
        std::fputs(out.c_str(), stdout);
    } else {
        for (const VerifyProblem& p : report.problems)
            std::printf("%s %s%s\n", statusWord(p.status), p.path.c_str(),
                        p.reason.empty() ? "" : (" (" + p.reason + ")").c_str());
        std::printf("%zu OK, %zu missing, %zu changed in %s\n", report.ok, report.missing, report.changed,
                    CountOf(report.categories.size(), "category", "categories").c_str());
    }
    return report.allFine() ? kOk : kProblems;
}

// The scan outcome decides first, then the target, and only then the gather outcome. An entry past
// the first three tests with no target is "found"; with a target and GatherOutcome::Moved it is
// "moved".
const char* gatheredWord(const ScanEntryResult& r)
{
    if (r.outcome == ScanOutcome::InPlace)
        return "in-place";
    if (r.outcome == ScanOutcome::Missing)
        return "missing";
    if (r.outcome == ScanOutcome::Failed)
        return "failed";
    if (r.target.empty())
        return "found";
    switch (r.gathered) {
    case GatherOutcome::Copied: return "copied";
    case GatherOutcome::Moved: return "moved";
    case GatherOutcome::AlreadyThere: return "already-there";
    case GatherOutcome::Failed: break;
    }
    return "failed";
}

// Opens the collection, scans, relinks and reports, in that order. ScanCollection gathers the
// files, but the entries are changed only afterwards, in one RelinkCollection over all results;
// the journal covers the time between the two when files are moved.
int runScan(const Args& args)
{
    if (args.positional.size() != 3)
        return fail("scan takes a collection file, a search folder and an output folder "
                    "(see kalmora-cli scan --help)");
    if (const Outcome taken =
            allowed(args, {"--move", "--by-name", "--per-category", "--no-recurse", "--relink", "--dry-run"}, {});
        !taken)
        return fail(taken.text());
    const std::string path = fullPath(args.positional[0]);
    // --dry-run wins over --relink. This one value decides about the journal, the relink and
    // whether openCollection finishes an earlier scan that was not meant to relink.
    const bool relink = args.flags.count("--relink") && !args.flags.count("--dry-run");
    Result<std::unique_ptr<CollectionFile>> opened = openCollection(path, relink);
    if (!opened)
        return failOn(opened.outcome());
    const std::unique_ptr<CollectionFile> file = std::move(opened.value());
    ScanOptions options;
    options.searchDir = fullPath(args.positional[1]);
    options.outputDir = fullPath(args.positional[2]);
    options.move = args.flags.count("--move");
    options.useFileName = args.flags.count("--by-name");
    options.perCategory = args.flags.count("--per-category");
    options.recurse = !args.flags.count("--no-recurse");
    options.dryRun = args.flags.count("--dry-run");
    const bool asJson = args.flags.count("--json");
    ScanCallbacks callbacks;
    // Printed as the scan goes on, one line per result. Under --json nothing may come before the
    // object, so the callback stays unset and the results are read from the report.
    if (!asJson)
        callbacks.result = [](const ScanEntryResult& r) { std::printf("%s\n", ScanLogLine(r).c_str()); };
    // The moves are noted before they happen: a kill before the relink at the end leaves
    // the next run what it needs to finish it.
    ScanJournal journal;
    // Only moves need notes: a copied picture is still where it was found, and a later scan can
    // find it again there. With --dry-run relink is false, so no journal is begun either.
    if (relink && options.move) {
        // Without a journal the scan does not start, as its moves would leave no trace for a later
        // run.
        if (const Outcome begun = journal.begin(file->path(), options.outputDir, RelinkIntent::Relink); !begun)
            return fail(begun.text(), path);
        // noteMove's result goes back to ScanCollection. The lambda holds the journal by
        // reference, so the journal must outlive the scan, as it does by being declared before it.
        callbacks.beforeMove = [&journal](const ScanEntryResult& r, const std::string& target) {
            return journal.noteMove(r, target);
        };
    }
    const ScanReport report = ScanCollection(*file, options, callbacks);
    if (!report.error.empty()) {
        journal.finish();
        return fail(report.error, path);
    }
    size_t relinked = 0;
    if (relink && report.anyGathered()) {
        try {
            relinked = RelinkCollection(*file, report.results);
        } catch (const std::exception& e) {
            // This return passes by journal.finish(): files may have moved while the entries still
            // name the old places, and the notes are what a later run can finish from.
            return fail(file->path() + ": " + e.what(), path);
        }
    }
    // Only after the relink: with the journal finished earlier, a kill between the two would leave
    // moved files and entries that do not know of them. The call is made also when no journal was
    // begun.
    journal.finish();
    const ScanSummary& s = report.summary;
    if (asJson) {
        std::string out = "{\"collection\":" + json(file->path()) + ",\"results\":[";
        for (size_t i = 0; i < report.results.size(); ++i) {
            const ScanEntryResult& r = report.results[i];
            out += (i ? "," : "") + std::string("{\"category\":") + json(r.category) + ",\"entry\":" + json(r.entry) +
                   ",\"status\":" + json(gatheredWord(r)) + ",\"foundAt\":" + json(r.foundAt) +
                   ",\"target\":" + json(r.target) + ",\"byNameAndSize\":" + (r.byNameAndSize ? "true" : "false") +
                   ",\"error\":" + json(r.error) + "}";
        }
        out += "],\"found\":" + std::to_string(s.found) + ",\"inPlace\":" + std::to_string(s.inPlace) + ",\"copied\":" + std::to_string(s.copied) +
               ",\"moved\":" + std::to_string(s.moved) + ",\"alreadyThere\":" + std::to_string(s.alreadyThere) +
               ",\"missing\":" + std::to_string(s.missing) + ",\"skipped\":" + std::to_string(s.skipped) +
               ",\"failed\":" + std::to_string(s.failed) + ",\"relinked\":" + std::to_string(relinked) + "}\n";
        std::fputs(out.c_str(), stdout);
    } else {
        std::printf("%s\n", ScanSummaryLine(s, report.stopped).c_str());
        // Asks for the flag as typed, not relink: with --dry-run the line still appears, with a
        // count of 0.
        if (args.flags.count("--relink"))
            std::printf("%s\n", RelinkedLine(relinked).c_str());
    }
    for (const ScanEntryResult& r : report.results)
        if (!r.error.empty())
            std::fprintf(stderr, "kalmora-cli: %s: %s\n", r.foundAt.c_str(), r.error.c_str());
    // Skipped and merely found entries do not count against the run: 3 found, 1 skipped, 0 missing
    // and 0 failed is status 0; one missing makes it 1.
    return s.missing == 0 && s.failed == 0 ? kOk : kProblems;
}

// PlanFolderRelink works out what would happen to each entry and ApplyFolderRelink writes it. The
// lines and the exit status come from the plan, so --dry-run gives the status the real run would
// give if the writing succeeds.
int runRelink(const Args& args)
{
    const char* usage = "relink takes a collection file, --from OLD and --to NEW (see kalmora-cli relink --help)";
    const auto from = args.values.find("--from");
    const auto to = args.values.find("--to");
    if (args.positional.size() != 1)
        return fail(usage);
    if (const Outcome taken = allowed(args, {"--dry-run"}, {"--from", "--to"}); !taken)
        return fail(taken.text());
    // The tests for end() must come before the two that read through the iterators. Options the
    // command does not take were refused above, so they are named rather than answered with the
    // usage text.
    if (from == args.values.end() || to == args.values.end() || from->second.empty() || to->second.empty())
        return fail(usage);
    const std::string path = fullPath(args.positional[0]);
    Result<std::unique_ptr<CollectionFile>> opened = openCollection(path);
    if (!opened)
        return failOn(opened.outcome());
    const std::unique_ptr<CollectionFile> file = std::move(opened.value());
    const bool dryRun = args.flags.count("--dry-run");
    const bool asJson = args.flags.count("--json");
    // Only NEW is made a full path. OLD goes on as typed, since it may be a Windows folder such as
    // C:\Photos, which is not a path to resolve on this system.
    const std::string newFolder = fullPath(to->second);
    const FolderRelinkReport plan = PlanFolderRelink(*file, from->second, newFolder);
    size_t written = 0;
    if (!dryRun) {
        try {
            written = ApplyFolderRelink(*file, plan);
        } catch (const std::exception& e) {
            return fail(path + ": " + e.what(), path);
        }
    }
    // Indexed by the number of e.outcome, so the words must stay in the order of that enum and
    // there must be one for each of its values.
    static const char* const kWords[] = {"rewritten", "missing", "differs", "duplicate", "too-long"};
    if (asJson) {
        std::string out = "{\"collection\":" + json(path) + ",\"dryRun\":" + (dryRun ? "true" : "false") +
                          ",\"entries\":[";
        for (size_t i = 0; i < plan.entries.size(); ++i) {
            const FolderRelinkEntry& e = plan.entries[i];
            out += (i ? "," : "") + std::string("{\"category\":") + json(e.category) + ",\"entry\":" + json(e.entry) +
                   ",\"newEntry\":" + json(e.newEntry) + ",\"newPath\":" + json(e.newPath) +
                   ",\"status\":" + json(kWords[int(e.outcome)]) + ",\"reason\":" + json(e.reason) + "}";
        }
        // In a dry run written stays 0, so the planned number is given instead.
        out += "],\"rewritten\":" + std::to_string(dryRun ? plan.rewritten : written) +
               ",\"missing\":" + std::to_string(plan.missing) + ",\"differs\":" + std::to_string(plan.differs) +
               ",\"other\":" + std::to_string(plan.other) + ",\"outside\":" + std::to_string(plan.outside) + "}\n";
        std::fputs(out.c_str(), stdout);
    } else {
        for (const FolderRelinkEntry& e : plan.entries)
            std::printf("%s\n", FolderRelinkLine(e, dryRun).c_str());
        std::printf("%s\n", FolderRelinkSummary(plan, dryRun).c_str());
    }
    // Entries outside OLD are no failure: 5 rewritten, 2 outside and none missing, differing or
    // other gives 0.
    return plan.missing + plan.differs + plan.other == 0 ? kOk : kProblems;
}

// With one argument it lists the categories, with two the entries of one. Both forms print text
// line by line but collect JSON into one array first.
int runList(const Args& args)
{
    if (args.positional.empty() || args.positional.size() > 2)
        return fail("list takes a collection file and at most one category (see kalmora-cli list --help)");
    if (const Outcome taken = allowed(args, {}, {}); !taken)
        return fail(taken.text());
    const std::string path = fullPath(args.positional[0]);
    Result<std::unique_ptr<CollectionFile>> opened = openCollection(path);
    if (!opened)
        return failOn(opened.outcome());
    const std::unique_ptr<CollectionFile> file = std::move(opened.value());
    const bool asJson = args.flags.count("--json");
    const std::vector<std::string> categories = file->categories();
    if (args.positional.size() == 1) {
        std::string out = "[";
        for (size_t i = 0; i < categories.size(); ++i) {
            const size_t count = file->readCategory(categories[i]).entries.size();
            if (asJson)
                out += (i ? "," : "") + std::string("{\"name\":") + json(categories[i]) +
                       ",\"entries\":" + std::to_string(count) + "}";
            else
                std::printf("%s\t%zu\n", categories[i].c_str(), count);
        }
        if (asJson)
            std::printf("%s]\n", out.c_str());
        return kOk;
    }
    std::string category;
    // Swaps the name as typed for the collection's own spelling, which readCategory is then given;
    // category stays empty when no name matches.
    for (const std::string& name : categories)
        if (SameText(name, args.positional[1]))
            category = name;
    if (category.empty())
        return fail(path + ": no category \"" + args.positional[1] + "\"", path);
    const CategoryLists lists = file->readCategory(category);
    std::string out = "[";
    for (size_t i = 0; i < lists.entries.size(); ++i) {
        // An entry can be relative to the collection's folder, so the collection's path is needed
        // to resolve it. This path hides the outer one, which is the collection's.
        const std::string path = collection::resolveEntry(file->path(), lists.entries[i]);
        // The CRC and size lists are not taken to be as long as the entries, hence the bounds
        // tests. With 3 entries and 2 sizes, the third gets an empty text, which jsonNumber turns
        // into null; a CRC not there is an empty JSON string.
        if (asJson)
            out += (i ? "," : "") + std::string("{\"entry\":") + json(lists.entries[i]) + ",\"path\":" + json(path) +
                   ",\"crc\":" + json(i < lists.crcs.size() ? lists.crcs[i] : "") +
                   ",\"size\":" + cli::jsonNumber(i < lists.sizes.size() ? lists.sizes[i] : "") + "}";
        else
            std::printf("%s\n", path.c_str());
    }
    if (asJson)
        std::printf("%s]\n", out.c_str());
    return kOk;
}

// Checks the arguments, the collection and the folder first, then leaves the writing to
// ExportCollectionToSets, whose log lines are printed at once or kept for the JSON.
int runExportSets(const Args& args)
{
    if (args.positional.size() != 2)
        return fail("export-sets takes a collection file and an output folder "
                    "(see kalmora-cli export-sets --help)");
    if (const Outcome taken = allowed(args, {"--overwrite"}, {"--setlib"}); !taken)
        return fail(taken.text());
    const std::string path = fullPath(args.positional[0]);
    const std::string outDir = fullPath(args.positional[1]);
    // The collection is opened only to have its failures named and an interrupted scan dealt with.
    // The object is gone at the end of the if, before the export is given the path.
    if (const Result<std::unique_ptr<CollectionFile>> opened = openCollection(path); !opened)
        return failOn(opened.outcome());
    struct stat st {};
    if (::stat(outDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(outDir + ": not a folder", outDir);
    SetExportFields fields;
    fields.collectionFile = path;
    fields.outputDir = outDir;
    fields.overwrite = args.flags.count("--overwrite") > 0;
    if (auto it = args.values.find("--setlib"); it != args.values.end())
        fields.setLibFile = fullPath(it->second);
    fields.generateSetLib = !fields.setLibFile.empty();
    const bool asJson = args.flags.count("--json");
    std::vector<std::string> lines;
    SetExportEvents events;
    events.log = [&](const std::string& line) {
        if (asJson)
            lines.push_back(line);
        else
            std::printf("%s\n", line.c_str());
    };
    const SetExportResult result = ExportCollectionToSets(fields, events, SetExportEnvironment::system());
    // Begins with a comma because it follows another key in both uses: after "completed":true on
    // success, and inside fail's object, which then reads
    // {"error":...,"file":...,"completed":false,"sets":2,"log":[...]}.
    std::string log = ",\"sets\":" + std::to_string(result.setsWritten) + ",\"log\":[";
    for (size_t i = 0; i < lines.size(); ++i)
        log += (i ? "," : "") + json(lines[i]);
    log += "]";
    // An export that broke off still reports under --json how many sets were written and what was
    // logged up to then.
    if (!result.completed)
        return fail(result.error, path, ",\"completed\":false" + log);
    if (asJson)
        std::printf("{\"completed\":true%s}\n", log.c_str());
    return kOk;
}

} // namespace

int main(int argc, char** argv)
{
    // Picture commands parse their own arguments and must leave before parse, which would refuse
    // --size and --out.
    if (argc >= 2 && kalmora::cli::isPictureCommand(argv[1]))
        return kalmora::cli::runPictureCommand(argc, argv);
    if (argc >= 3 && std::string(argv[1]) == "help" && kalmora::cli::isPictureCommand(argv[2])) {
        std::fputs(kalmora::cli::pictureCommandHelp(argv[2]).c_str(), stdout);
        return kOk;
    }
    // Looked for before parsing, so that an error found by parse is reported as JSON too.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--json") == 0)
            cli::setJsonErrors(true);
    Result<Args> parsed = parse(argc, argv);
    if (!parsed)
        return fail(parsed.outcome().text());
    const Args& args = parsed.value();
    if (args.flags.count("--help") || args.command.empty() || args.command == "help") {
        // "help scan" and "scan --help" both give the topic scan; a bare "help" and a call without
        // arguments give an empty one, the general help.
        const std::string topic = args.command == "help" && !args.positional.empty() ? args.positional[0]
                                  : args.command == "help"                           ? std::string()
                                                                                     : args.command;
        auto it = kHelp.find(topic);
        if (it == kHelp.end())
            return fail("unknown command " + topic + " (see kalmora-cli --help)");
        // Help that was asked for goes to standard output with status 0. A call without a command
        // and without --help gets the same text on standard error and status 2, so a script does
        // not take it for a result.
        std::fputs(it->second.c_str(), args.command.empty() && !args.flags.count("--help") ? stderr : stdout);
        return args.command.empty() && !args.flags.count("--help") ? kError : kOk;
    }
    // The run functions let exceptions from reading a collection or from a search pass up to here,
    // where they become an error with status 2.
    try {
        if (args.command == "verify")
            return runVerify(args);
        if (args.command == "scan")
            return runScan(args);
        if (args.command == "relink")
            return runRelink(args);
        if (args.command == "list")
            return runList(args);
        if (args.command == "export-sets")
            return runExportSets(args);
        if (args.command == "dupes")
            return runDupes(args);
        if (args.command == "similar")
            return runSimilar(args);
    } catch (const std::exception& e) {
        // The first positional is the collection or the first folder, so the error can name it.
        if (args.positional.empty())
            return fail(e.what());
        const std::string path = fullPath(args.positional[0]);
        return fail(path + ": " + e.what(), path);
    }
    // Each branch above returns, so only a command that none of them knows comes this far.
    return fail("unknown command " + args.command + " (see kalmora-cli --help)");
}
