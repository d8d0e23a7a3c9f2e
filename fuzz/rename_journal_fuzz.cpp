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
    JournalContents contents;
    std::string error;
    if (!ReadRenameJournal(fuzz::memFile(0, bytes), contents, error)) {
        fuzz::check(!error.empty(), "a journal refused without a reason");
        return 0;
    }
    fuzz::check(bytes.substr(0, 23) == "KalmoraRenameJournal 1\n", "read a journal without its header");

    const std::string again = fuzz::scratchFolder() + "/LastRename.journal";
    {
        RenameJournal journal(again);
        fuzz::check(journal.begin(error), "starting a journal failed");
        for (const auto& [from, to] : contents.moves)
            fuzz::check(journal.record(from, to, error), "recording a rename failed");
        if (contents.finished)
            journal.finish();
    }
    JournalContents back;
    fuzz::check(ReadRenameJournal(again, back, error), "reading our own journal failed");
    fuzz::check(back.moves == contents.moves, "renames written again read back otherwise");
    fuzz::check(back.finished == contents.finished, "end mark written again reads back otherwise");
    return 0;
}
