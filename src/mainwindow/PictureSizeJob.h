#pragma once
// The size of a listed picture, read on a worker from its header alone: what the list view
// and the thumbnail page show of a clicked row.

#include "workspace/JobRunner.h"

#include <QSize>
#include <QString>
#include <functional>

namespace kalmora {

class FileList;

struct PictureSizeAnswer {
    QSize size;      // invalid when it could not be read
    QString error;   // why not
    bool exists = true;
};

// Reads the size of row's picture; answer follows on the window's thread unless the row no
// longer holds that file by then, or Stop ended the read. The job's id is kept in slot, and a
// read still waiting there is superseded.
void readPictureSizeOf(JobRunner& jobs, JobRunner::JobId& slot, const FileList& list, int row,
                       std::function<void(const PictureSizeAnswer&)> answer);

} // namespace kalmora
