#pragma once
// Selecting rows by the width and height of their pictures. Sizes come from the file
// headers where the format tells them, on the thread pool; only the rest is decoded.

#include "tools/FileOpsProgress.h"

#include <string>
#include <vector>

class QThreadPool;

namespace kalmora {

// The five criteria as the settings keep them; codes are the drop-down indexes.
struct SelectBySizeCriteria {
    enum Comparison { EqualTo = 0, GreaterThan = 1, LessThan = 2 };
    enum Combination { And = 0, Or = 1 };

    int width = 0;
    int widthType = EqualTo;
    int height = 0;
    int heightType = EqualTo;
    int andOr = Or;
};

// Does a picture of width x height pass? A comparison code beyond the three counts
// as no match, as does a combination other than And as Or.
bool MatchesSize(const SelectBySizeCriteria& criteria, int width, int height);

struct MeasuredPicture {
    bool exists = false;  // a missing file keeps its row's state
    int width = 0;        // 0 x 0 for a picture that cannot be read
    int height = 0;
};

// The shown size of each path, in order. progress (optional) counts measured files.
std::vector<MeasuredPicture> MeasurePictures(const std::vector<std::string>& paths,
                                             FileOpsProgress* progress = nullptr,
                                             const PictureSizeFunction& pictureSize = ReadPictureSizeOf,
                                             QThreadPool* pool = nullptr);

} // namespace kalmora
