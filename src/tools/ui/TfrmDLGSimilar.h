#pragma once
// The groups of similar pictures side by side, each with its thumbnail, file size,
// dimensions, format and date, the largest first; the user ticks what to keep. The
// pictures not kept are what the command selects.

#include <QDateTime>
#include <QDialog>
#include <QImage>
#include <QSize>
#include <QString>

#include <string>
#include <vector>

class QCheckBox;
class QSlider;
class QLabel;

namespace kalmora {

struct SimilarDialogPicture {
    std::string path;
    QImage thumbnail;        // may be null: the picture is then named only
    qint64 bytes = 0;
    QSize size;
    QString format;
    QDateTime modified;
};

struct SimilarDialogGroup {
    std::vector<SimilarDialogPicture> pictures;   // largest first
    int distance = 0;                             // the largest distance between two of them
};

class TfrmDLGSimilar : public QDialog {
    Q_OBJECT
public:
    // What the user ticked: kept[group][picture], in the order of the groups given.
    struct Values {
        std::vector<std::vector<bool>> kept;
    };

    // Each group's first (largest) picture is ticked to keep.
    TfrmDLGSimilar(const std::vector<SimilarDialogGroup>& groups, QWidget* parent = nullptr);

    // Values of another shape than the groups' are a mistake of the caller: throws std::out_of_range.
    void setValues(const Values& values);
    Values values() const;
    // The paths of the pictures not ticked, group by group.
    std::vector<std::string> notKept() const;

private:
    std::vector<SimilarDialogGroup> groups_;
    std::vector<std::vector<QCheckBox*>> keep_;
};

// Asks how alike the pictures of a group must be, before the search.
class TfrmDLGSimilarStrictness : public QDialog {
    Q_OBJECT
public:
    struct Values {
        int strictness = 1;  // 0 identical look, 1 very similar, 2 similar
    };

    explicit TfrmDLGSimilarStrictness(QWidget* parent = nullptr);
    void setValues(const Values& values);
    Values values() const;

private:
    void showLevel(int level);

    QSlider* slider_ = nullptr;
    QLabel* level_ = nullptr;
};

// The strictness kept in Settings.cfg (Settings/Similar_Strictness), 1 when none is kept.
int ReadSimilarStrictness(const std::string& settingsFile);
void WriteSimilarStrictness(const std::string& settingsFile, int level);

} // namespace kalmora
