#pragma once
// The undo journal of the last rename run: every old and new path is handed to the
// system before the rename happens, so a run cut short by a crash can still be undone.

#include "foundation/Outcome.h"

#include <string>
#include <utility>
#include <vector>

namespace kalmora {

// $XDG_STATE_HOME (else ~/.local/state) + "/Kalmora/", ending with the separator.
std::string StateFolder();
// StateFolder() + "LastRename.journal".
std::string RenameJournalFile();

using PathMove = std::pair<std::string, std::string>;  // old path, new path

class RenameJournal {
public:
    explicit RenameJournal(std::string file = RenameJournalFile());
    ~RenameJournal();
    RenameJournal(const RenameJournal&) = delete;
    RenameJournal& operator=(const RenameJournal&) = delete;

    // Whether the journal can be written (its folder is made). The last run's journal
    // stays as it is.
    Outcome prepare();
    // Starts a new journal in place of the last one.
    Outcome begin();
    // Notes a rename about to happen, starting the journal at the first one, so a run
    // that renames nothing leaves the last run's journal to undo.
    Outcome record(const std::string& from, const std::string& to);
    // The rename noted last did not happen.
    void failed();
    // The run ended; the journal is synced to disk.
    void finish();
    const std::string& file() const { return file_; }

private:
    Outcome append(const std::string& bytes);

    std::string file_;
    int fd_ = -1;
};

struct JournalContents {
    std::vector<PathMove> moves;  // renames that were about to happen or happened, in order
    bool finished = false;        // false: the run was cut short (or the journal is damaged)
};

// Reads a journal. When there is none the failure's errorNumber says the file is missing.
Result<JournalContents> ReadRenameJournal(const std::string& file);

struct UndoReport {
    bool hadJournal = false;
    bool cutShort = false;            // the undone run had not finished
    std::vector<PathMove> undone;     // (old, new) pairs renamed back to old
    std::vector<std::string> problems;  // one line per rename that could not be undone
};

// Renames the files of the last run back, newest first, never over an existing file,
// their tags with them.
// What could not be undone stays in the journal for another try; a fully undone
// journal is removed.
UndoReport UndoLastRename(const std::string& file = RenameJournalFile());

} // namespace kalmora
