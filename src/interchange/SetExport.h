#pragma once
// Turns a collection's categories into Sorvane set files and, optionally, a set library.
// No widgets: the dialog supplies the fields and shows the log and progress.

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace kalmora {

struct SetExportFields {
    std::string collectionFile;
    std::string setLibFile;
    std::string outputDir;
    bool overwrite = true;
    bool generateSetLib = true;
};

struct SetExportEvents {
    std::function<void(const std::string& line)> log;
    std::function<void(int maximum)> progressMaximum;
    // Position after each category.
    std::function<void(int position)> progress;
    // Checked before each category: once set, the export ends there as if the next file
    // could not be written (what was made before is written whole).
    const std::atomic<bool>* stop = nullptr;
};

struct SetExportEnvironment {
    std::function<std::string()> userName;  // logon name, empty when unknown
    std::function<std::string()> dateText;  // today in the user's short date format
    static SetExportEnvironment system();
};

struct SetExportResult {
    bool completed = false;
    size_t setsWritten = 0;
    std::string error;  // why it stopped, naming the file; empty when completed
};

// Runs the export over fields already checked by the caller (collection file exists,
// output folder given). Stops at the first file that cannot be read or written; every
// file written before stays whole, and each target is replaced only once complete.
SetExportResult ExportCollectionToSets(const SetExportFields& fields, const SetExportEvents& events,
                                       const SetExportEnvironment& env);

} // namespace kalmora
