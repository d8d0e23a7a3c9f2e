/*
 * Measures pictures in parallel and tests their width and height against a pair of limits.
 * MeasurePictures calls the size function, by default ReadPictureSizeOf, from the pool's threads
 * and returns one entry per path; MatchesSize judges one width and height and keeps no state.
 */
#include "tools/SelectBySize.h"

#include "pictures/PictureReader.h"

#include <QFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <numeric>

#include <sys/stat.h>

namespace kalmora {

namespace {

bool compare(int code, int value, int limit)
{
    switch (code) {
    case SelectBySizeCriteria::EqualTo: return value == limit;
    case SelectBySizeCriteria::GreaterThan: return value > limit;
    case SelectBySizeCriteria::LessThan: return value < limit;
    default: return false;
    }
}

} // namespace

Result<QSize> ReadPictureSizeOf(const std::string& path)
{
    Result<QSize> size = readPictureSize(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!size)  // on the path as given: its bytes need not survive a trip through QString
        return Outcome::failedWith(size.outcome().message(), path);
    return size;
}

bool MatchesSize(const SelectBySizeCriteria& criteria, int width, int height)
{
    const bool widthOk = compare(criteria.widthType, width, criteria.width);
    const bool heightOk = compare(criteria.heightType, height, criteria.height);
    // With Or, a comparison code that matches nothing leaves the decision to the other dimension;
    // with And it makes the whole test fail.
    return criteria.andOr == SelectBySizeCriteria::And ? widthOk && heightOk : widthOk || heightOk;
}

std::vector<MeasuredPicture> MeasurePictures(const std::vector<std::string>& paths, FileOpsProgress* progress,
                                             const PictureSizeFunction& pictureSize, QThreadPool* pool)
{
    // Sized in full beforehand: each worker writes only the element of its own index, so no lock
    // is needed and the results keep the order of paths.
    std::vector<MeasuredPicture> measured(paths.size());
    std::vector<size_t> order(paths.size());
    std::iota(order.begin(), order.end(), size_t(0));
    if (progress)
        progress->begin(int(paths.size()));
    // Blocks until all indexes are done, which is why the lambda may capture locals by reference.
    // pictureSize is called from several threads at once and must allow that.
    QtConcurrent::blockingMap(pool ? pool : QThreadPool::globalInstance(), order.begin(), order.end(),
                              [&](size_t i) {
                                  // An entry skipped after a cancel keeps exists = false, the same
                                  // as a missing file.
                                  if (progress && progress->cancelled())
                                      return;
                                  struct stat info {};
                                  MeasuredPicture& picture = measured[i];
                                  picture.exists = ::stat(paths[i].c_str(), &info) == 0;
                                  // Only a regular file is opened: a pipe named x.jpg must not hang us.
                                  if (picture.exists && S_ISREG(info.st_mode)) {
                                      // On failure the entry stays 0 x 0 with exists set, which
                                      // tells an unreadable picture from a missing one.
                                      if (const Result<QSize> size = pictureSize(paths[i]); size.ok()) {
                                          picture.width = size.value().width();
                                          picture.height = size.value().height();
                                      }
                                  }
                                  if (progress)
                                      progress->step(paths[i]);
                              });
    return measured;
}

} // namespace kalmora
