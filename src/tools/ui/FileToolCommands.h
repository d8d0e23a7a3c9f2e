#pragma once
// Copy, move and delete: three commands on the selected rows of the list view and
// three on the picture on show in the gallery or thumbnail view. Every failure keeps
// its row and is named, with the system's reason, in one message at the end.

#include "tools/FileOps.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kalmora {

class MainContext;
class TaggedMoves;

class FileToolCommands : public QObject {
    Q_OBJECT
public:
    // Carries tags from old to new paths after moves; returns false with a reason.
    using TagMover = std::function<bool(const std::vector<std::pair<std::string, std::string>>& moves,
                                        std::string& error)>;

    explicit FileToolCommands(MainContext& main, QObject* parent = nullptr);

    // Tests inject failures here.
    FileOps& fileOps() { return ops_; }
    void setTagMover(TagMover mover) { tagMover_ = std::move(mover); }

public slots:
    void actListViewCopyToExecute();
    void actListViewMoveToExecute();
    void actListViewDeleteSelectedExecute();
    void actGalleryCopyToExecute();
    void actGalleryMoveToExecute();
    void actGalleryDeleteCurrentExecute();

private:
    struct Failure {
        std::string path;
        std::string reason;
    };
    enum class ReplaceMode { Ask, ReplaceAll, SkipAll };

    // Copies one file, asking about a different file at the target unless mode says.
    FileOpResult copyAsking(const std::string& source, const std::string& target, ReplaceMode& mode, bool& skipped);
    std::vector<std::string> selectedPathsLastFirst() const;
    int currentPictureRow();
    // One operation per path with the progress bar, the status line and the message pump.
    void eachFile(const std::vector<std::string>& paths, const std::function<void(const std::string&)>& work);
    void reportFailures(const QString& heading, const std::vector<Failure>& failures);
    void removeRowsOf(const std::vector<std::string>& gone);
    // Moves whose tags are journaled with them and carried batch by batch.
    std::unique_ptr<TaggedMoves> startTaggedMoves();
    FileOpResult moveTagged(TaggedMoves& tagged, const std::string& path, const std::string& target);
    void finishTaggedMoves(TaggedMoves& tagged);
    // The gallery's steps after its row p went away (steps 3 to 5 of delete and move).
    void showAfterRemoval(int p, bool moved);

    MainContext& main_;
    FileOps ops_;
    TagMover tagMover_;
    std::string tagError_;  // the first failure to carry tags in this run
};

// Why an operation did not do what was asked, in words for the user.
std::string FileOpFailureReason(const FileOpResult& result);

} // namespace kalmora
