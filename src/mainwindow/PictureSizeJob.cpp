/*
 * Reads a picture's size as a background job and reports it if the row still holds the same file.
 */
#include "mainwindow/PictureSizeJob.h"

#include "pictures/PictureReader.h"
#include "platform/QtBridge.h"
#include "workspace/FileList.h"

#include <filesystem>
#include <memory>
#include <utility>

namespace kalmora {

void readPictureSizeOf(JobRunner& jobs, JobRunner::JobId& slot, const FileList& list, int row,
                       std::function<void(const PictureSizeAnswer&)> answer)
{
    // The slot is already 0 when abandon runs.
    if (slot)
        jobs.abandon(std::exchange(slot, 0));
    auto read = std::make_shared<PictureSizeAnswer>();
    const std::string path = list.fullPath(row);
    JobSpec spec;
    spec.hold = JobHold::Nothing;
    spec.dropOnStop = true;
    spec.work = [path, read](JobControl& job) {
        job.at(path);
        PictureSizeAnswer found;
        const Result<QSize> size = readPictureSize(pathToQ(path));
        found.size = size.valueOr(QSize());
        found.error = failureReason(size.outcome());
        if (!found.size.isValid()) {
            // Existence is checked only after a failed read; the error code keeps the check from
            // throwing.
            std::error_code ec;
            found.exists = std::filesystem::exists(path, ec);
        }
        job.post([read, found] { *read = found; });
    };
    // The slot and list are held by reference and must outlive the job. The path is compared
    // because sorting or removal may have put another file in this row.
    spec.done = [&slot, &list, row, path, read, answer = std::move(answer)](bool stopped) {
        slot = 0;
        if (!stopped && list.validIndex(row) && list.fullPath(row) == path)
            answer(*read);
    };
    slot = jobs.start(std::move(spec));
}

} // namespace kalmora
