#pragma once
// A journal of work in several steps (moves with their tags, a scan that moves pictures)
// that outlives a kill of the process writing it: each record goes straight to the system
// before the step it notes, so the next run can finish what a dead one left half done.
// While its writer lives it holds a lock on the file: a journal that can be locked was
// left by a run that is gone.

#include "foundation/FileDescriptor.h"
#include "foundation/Outcome.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalmora {

// Application-data folder + "Kalmora/Journals/", ending with the separator.
std::string JournalFolder();

struct JournalRecord {
    char kind = 0;
    std::vector<std::string> fields;  // any bytes but NUL
};

class JournalWriter {
public:
    JournalWriter() = default;
    ~JournalWriter();  // closes; the file stays until remove()
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Creates the journal at path (its folder too) with the header record first.
    Outcome open(const std::string& path, const JournalRecord& header);
    bool isOpen() const { return fd_.valid(); }
    // Unbuffered: the record is the system's when this returns, whatever happens to us.
    Outcome append(const JournalRecord& record);
    // Flushes to disk, against a power cut rather than a kill.
    void sync();
    // The work is done: the journal goes.
    void remove();
    const std::string& path() const { return path_; }

private:
    UniqueFd fd_;
    std::string path_;
};

// A journal left by a run that is gone, taken over (locked) for as long as this lives.
class LeftJournal {
public:
    // Takes the journal at path over. Done but not taken() when there is nothing to take:
    // no such file, its writer still runs, or it holds no whole record yet. Failed, with the
    // reason, when the file is not a journal of this kind (its first record is not `kind`).
    Outcome take(const std::string& path, char kind);
    bool taken() const { return fd_.valid(); }
    // The header first; a record cut by a kill ends the list.
    const std::vector<JournalRecord>& records() const { return records_; }
    void remove();
    const std::string& path() const { return path_; }

private:
    UniqueFd fd_;
    std::string path_;
    std::vector<JournalRecord> records_;
};

// The files of folder whose names end with suffix, full paths, in name order.
std::vector<std::string> JournalsIn(const std::string& folder, std::string_view suffix);

// A name no other run picks: "<prefix>-<pid>-<random>.<suffix>".
std::string UniqueJournalName(std::string_view prefix, std::string_view suffix);

} // namespace kalmora
