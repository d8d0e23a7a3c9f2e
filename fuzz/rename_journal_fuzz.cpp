// libFuzzer target for the rename journal as read back after a crash (cut anywhere, or
// damaged). Undoing is left out on purpose: it renames whatever paths the input names.
// Oracles: a journal that reads is one that starts with the header; the renames read,
// written again by the journal writer (and finished where the input was), read back the
// same.

#include "FuzzSupport.h"
#include "tools/RenameJournal.h"

using namespace kalmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Result<JournalContents> read = ReadRenameJournal(fuzz::memFile(0, bytes));
    if (!read) {
        fuzz::check(!read.outcome().text().empty(), "a journal refused without a reason");
        return 0;
    }
    const JournalContents& contents = read.value();
    fuzz::check(bytes.substr(0, 23) == "KalmoraRenameJournal 1\n", "read a journal without its header");

    const std::string again = fuzz::scratchFolder() + "/LastRename.journal";
    {
        RenameJournal journal(again);
        fuzz::check(journal.begin().ok(), "starting a journal failed");
        for (const auto& [from, to] : contents.moves)
            fuzz::check(journal.record(from, to).ok(), "recording a rename failed");
        if (contents.finished)
            journal.finish();
    }
    const Result<JournalContents> back = ReadRenameJournal(again);
    fuzz::check(back.ok(), "reading our own journal failed");
    fuzz::check(back.value().moves == contents.moves, "renames written again read back otherwise");
    fuzz::check(back.value().finished == contents.finished, "end mark written again reads back otherwise");
    return 0;
}
