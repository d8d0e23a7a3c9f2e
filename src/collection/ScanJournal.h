#pragma once
// The moves of a scan that gathers pictures by moving them, each noted before the picture
// moves, so that a scan cut short before its entries were pointed at the moved pictures
// can be finished by the next run on that collection.

#include "collection/CollectionCheck.h"
#include "foundation/Journal.h"
#include "foundation/Outcome.h"

#include <memory>
#include <string>
#include <vector>

namespace kalmora {

// Relink: the entries were to be pointed at the gathered pictures (the command line's
// --relink); Ask: the user was to be asked at the end (the window's scan).
enum class RelinkIntent { Ask, Relink };

class ScanJournal {
public:
    explicit ScanJournal(std::string folder = JournalFolder());

    // Starts the journal of a scan of the collection into outputDir.
    Outcome begin(const std::string& collection, const std::string& outputDir, RelinkIntent intent);
    // For ScanCallbacks::beforeMove.
    Outcome noteMove(const ScanEntryResult& r, const std::string& target);
    // The scan ended and the entries were pointed at the pictures (or the user chose not
    // to): the journal goes.
    void finish();

private:
    std::string folder_;
    JournalWriter journal_;
};

// A scan of a collection cut short, its journal taken over while this lives.
struct InterruptedScan {
    std::string collection, outputDir;
    RelinkIntent intent = RelinkIntent::Ask;
    std::vector<ScanEntryResult> moved;  // the last move tried per entry, as a gathered result
    std::shared_ptr<LeftJournal> journal;
};

// The scans of this collection (a full path) whose runs are gone; none while a scan of
// it still runs.
std::vector<InterruptedScan> FindInterruptedScans(const std::string& collection,
                                                  const std::string& folder = JournalFolder());

// Points the entries at the pictures the scan moved, and each entry still missing at its
// picture when that is in the scan's output folder; then the journal goes. Returns the
// number of entries changed. Throws IniFileError when the collection cannot be written
// (the journal then stays).
size_t FinishInterruptedScan(CollectionFile& file, InterruptedScan& scan, const ScanCallbacks& callbacks = {});
// The user chose to leave the entries as they are.
void DropInterruptedScan(InterruptedScan& scan);

// "An earlier scan of this collection was cut short after moving 3 pictures ..."
std::string InterruptedScanLine(const InterruptedScan& scan);

} // namespace kalmora
