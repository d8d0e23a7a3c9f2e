#pragma once
// Moves of the user's files whose tags follow them, batch by batch. Each move is noted in
// a journal with the file's tags before it happens, and the tags of a batch are carried
// as soon as it is done; a run killed in between is finished by the next one, which puts
// every moved file's tags on its new path, even where a tagging meanwhile dropped them
// from the old one.

#include "foundation/Journal.h"
#include "foundation/Outcome.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kalmora {

using PathMoves = std::vector<std::pair<std::string, std::string>>;
// Carries tags from old to new paths.
using TagCarrier = std::function<Outcome(const PathMoves& moves)>;

class TaggedMoves {
public:
    // tagFile: TagRegistryFile() in the program; carry: how the tags are carried (the
    // tag file's own MoveTaggedPaths when empty).
    explicit TaggedMoves(std::string tagFile, TagCarrier carry = {}, std::string journalFolder = JournalFolder(),
                         size_t batchSize = 64);
    ~TaggedMoves();
    TaggedMoves(const TaggedMoves&) = delete;
    TaggedMoves& operator=(const TaggedMoves&) = delete;

    // Notes from -> to with from's tags; when it could not be noted the file must not move.
    Outcome before(const std::string& from, const std::string& to);
    // The move noted last happened, or did not.
    Outcome after(bool moved);
    // Carries the tags of the moves not yet carried and ends the journal; when the tags
    // could not be carried the journal stays for the next run.
    Outcome finish();

private:
    Outcome carryBatch();
    Outcome loadTags();

    std::string tagFile_;
    TagCarrier carry_;
    std::string journalFolder_;
    size_t batchSize_;
    JournalWriter journal_;
    PathMoves batch_;
    std::unordered_map<std::string, std::vector<std::string>> tagsByPath_;  // path key -> tags
    bool tagsLoaded_ = false;
    std::pair<std::string, std::string> pending_;
};

struct MoveRecovery {
    size_t journals = 0;  // left by runs that were cut short
    size_t moved = 0;     // files found at their new paths, their tags carried
    std::vector<std::string> problems;
};

// Finishes the move journals of runs that are gone: the tags of each file found moved go
// to its new path (tags the user erased since stay erased). A journal that cannot be
// finished stays for another try.
MoveRecovery FinishInterruptedMoves(const std::string& tagFile, const std::string& journalFolder = JournalFolder());

} // namespace kalmora
