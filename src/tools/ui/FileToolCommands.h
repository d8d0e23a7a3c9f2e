#pragma once
// Copy, move, delete and move to the trash: commands on the selected rows of the list view
// and on the picture on show in the gallery or thumbnail view. Every failure keeps
// its row and is named, with the system's reason, in one message at the end. The files
// are worked on by a job, one after the other; Stop ends it between two files.

#include "foundation/Outcome.h"
#include "tools/FileOps.h"
#include "tools/Trash.h"
#include "workspace/OwnedJob.h"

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
    // Carries tags from old to new paths after moves.
    using TagMover = std::function<Outcome(const std::vector<std::pair<std::string, std::string>>& moves)>;

    explicit FileToolCommands(MainContext& main, QObject* parent = nullptr);
    ~FileToolCommands() override;

    // Is a run of this command set going on?
    bool running() const { return job_.running(); }

    // Tests inject failures here.
    FileOps& fileOps() { return ops_; }
    void setTagMover(TagMover mover) { tagMover_ = std::move(mover); }
    using TrashFunction = std::function<TrashOutcome(const std::string& path)>;
    void setTrashFunction(TrashFunction trash) { trash_ = std::move(trash); }

signals:
    void finished();  // a run ended and its last message was shown

public slots:
    void actListViewCopyToExecute();
    void actListViewMoveToExecute();
    void actListViewDeleteSelectedExecute();
    void actGalleryCopyToExecute();
    void actGalleryMoveToExecute();
    void actGalleryDeleteCurrentExecute();
    // The selected rows, or on the gallery and thumbnail pages the picture on show, to the
    // desktop's trash; nothing is asked, as the trash gives them back.
    void actFileTrashExecute();

private:
    struct Failure {
        std::string path;
        std::string reason;
    };
    enum class ReplaceMode { Ask, ReplaceAll, SkipAll };
    // What a run did, gathered by its worker.
    struct Run {
        ReplaceMode mode = ReplaceMode::Ask;
        std::vector<Failure> failures;
        std::vector<std::string> gone;
        std::vector<std::pair<std::string, std::string>> moves;
        int skipped = 0;
        FileOpResult last = Outcome::failedWith("no file was worked on");  // of the last file worked on
        int worked = 0;     // files worked on before the end or Stop
        std::string tagError;  // the first failure to carry a moved file's tags
        void add(Run&& file);  // one more file's outcome
    };
    // One file's work, on the worker.
    using FileStep = std::function<void(JobControl& job, const std::string& path, Run& run)>;

    // Works on the paths in order as a job; finish runs on the window's thread at its end.
    // progressLast < 0 keeps the bar hidden.
    // waitOnStop: Stop waits for the file at hand however long it takes (see JobSpec).
    void runOnFiles(const QString& name, std::vector<std::string> paths, int progressLast, FileStep step,
                    std::function<void(const Run& run, bool stopped)> finish, bool waitOnStop = false);
    // The steps into folder; tellEach names each file done on the status line. A copy asks
    // on the window's thread about a different file at the target unless run.mode says.
    // several: more files follow, so the question about a file at the target offers "all".
    FileStep copyStep(const std::string& folder, bool tellEach, bool several);
    FileStep moveStep(const std::string& folder, bool tellEach, std::shared_ptr<TaggedMoves> tagged);
    FileStep removeStep(bool tellEach);
    FileStep trashStep();
    std::vector<std::string> selectedPathsLastFirst() const;
    int currentPictureRow();
    void reportFailures(const QString& heading, const std::vector<Failure>& failures);
    void removeRowsOf(const std::vector<std::string>& gone);
    // Moves whose tags are journaled with them and carried batch by batch (on the worker);
    // the last batch and the report of a failure on the window's thread.
    std::shared_ptr<TaggedMoves> startTaggedMoves();
    void finishTaggedMoves(TaggedMoves& tagged, std::string error);
    // After the gallery's row p went away: the row before it becomes the picture on show
    // (the first when it was the first), and the thumbnail page starts over from the top.
    void showAfterRemoval(int p, bool moved);

    MainContext& main_;
    FileOps ops_;
    TagMover tagMover_;
    TrashFunction trash_ = MoveToTrash;
    OwnedJob job_;
};

// Why an operation did not do what was asked, in words for the user.
std::string FileOpFailureReason(const FileOpResult& result);

} // namespace kalmora
