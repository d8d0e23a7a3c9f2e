#pragma once
// The tag commands of the main window: the tag list (shown row for row in lvTags on the
// tsTag tab) and the commands that change it and the tag file.

#include "tags/ui/NameListPanel.h"
#include "workspace/JobRunner.h"

#include <QObject>
#include <string>
#include <vector>

namespace kalmora {

class MainContext;

class TagCommands : public QObject {
    Q_OBJECT
public:
    explicit TagCommands(MainContext& main, QObject* parent = nullptr);
    ~TagCommands() override;

    // The tsTag page: tbTags over lvTags; the window places and owns it.
    QWidget* tagPanel();
    QListWidget* lvTags() const { return panel_.list(); }
    QToolBar* tbTags() const { return panel_.bar(); }
    const std::vector<std::string>& tagList() const { return tags_; }

    // Fills the tag list and lvTags from the tag file; nothing while there is no file.
    void LoadTagList();
    // Writes the tag list to the tag file (creating it when there is a tag to keep).
    void SaveTagList();
    // False when the tag file could not be read or written; the user has been told.
    bool AddFilesToTag(const std::string& tag, const std::vector<std::string>& paths);
    bool tidying() const { return tidyJob_ != 0; }

public slots:
    void actTagFileExecute();
    void actTagAddExecute();
    void actTagDeleteExecute();
    // Drops the entries of tagged files that are gone; the files are looked at as a job.
    void actTagTidyExecute();
    void lvTagsDblClick();

private:
    void attachToolbarActions();
    void appendTagRow(const std::string& name);
    // The Tags column of every row read afresh from the tag file; only changed cells are redrawn.
    void refreshTagsColumn();

    MainContext& main_;
    NameListPanel panel_;
    std::vector<std::string> tags_;
    bool toolbarAttached_ = false;
    JobRunner::JobId tidyJob_ = 0;
};

} // namespace kalmora
