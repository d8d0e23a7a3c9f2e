#pragma once
// Moves of the user's files whose tags follow them, batch by batch. Each move is noted in
// a journal with the file's tags before it happens, and the tags of a batch are carried
// as soon as it is done; a run killed in between is finished by the next one, which puts
// every moved file's tags on its new path, even where a tagging meanwhile dropped them
// from the old one.

#include "foundation/Journal.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kalmora {

using PathMoves = std::vector<std::pair<std::string, std::string>>;
// Carries tags from old to new paths; false with the reason in error.
using TagCarrier = std::function<bool(const PathMoves& moves, std::string& error)>;

class TaggedMoves {
public:
    // tagFile: TagRegistryFile() in the program; carry: how the tags are carried (the
    // tag file's own MoveTaggedPaths when empty).
    explicit TaggedMoves(std::string tagFile, TagCarrier carry = {}, std::string journalFolder = JournalFolder(),
                         size_t batchSize = 64);
    ~TaggedMoves();
    TaggedMoves(const TaggedMoves&) = delete;
    TaggedMoves& operator=(const TaggedMoves&) = delete;

    // Notes from -> to with from's tags; false (with error) when it could not be noted,
    // and then the file must not move.
    bool before(const std::string& from, const std::string& to, std::string& error);
    // The move noted last happened, or did not.
    bool after(bool moved, std::string& error);
    // Carries the tags of the moves not yet carried and ends the journal; false with the
    // reason when the tags could not be carried (the journal stays for the next run).
    bool finish(std::string& error);

private:
    bool carryBatch(std::string& error);
    bool loadTags(std::string& error);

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
