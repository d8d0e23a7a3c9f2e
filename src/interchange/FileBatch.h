#pragma once
// Writes a run of whole files with one flush to disk for all of them: each file goes to a
// temporary file beside its target; commit() flushes the file systems once and renames
// every temporary file over its target. A crash leaves each target old or new, never cut.
// One flush per file would make exporting a hundred small sets wait on a hundred flushes.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kalmora {

class AtomicFileWriter;

class FileBatch {
public:
    FileBatch();
    ~FileBatch();  // removes temporary files not committed
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // Writes data to a temporary file for target. Throws IniFileError naming the target
    // and the system's reason.
    void add(const std::string& target, std::string_view data);
    // Flushes and renames everything added so far, in order. Throws IniFileError.
    void commit();

private:
    struct Pending {
        std::string target;
        std::unique_ptr<AtomicFileWriter> writer;
    };
    std::vector<Pending> pending_;
};

} // namespace kalmora
