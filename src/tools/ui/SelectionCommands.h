#pragma once
// Commands that change the selection of the list view without touching a file:
// all, none, invert, by picture size, the duplicates; and the selection as a new list.

#include "tools/Duplicates.h"
#include "tools/FileOpsProgress.h"

#include <cstdint>

#include <QObject>

class QThreadPool;

namespace kalmora {

class MainContext;

class SelectionCommands : public QObject {
    Q_OBJECT
public:
    explicit SelectionCommands(MainContext& main, QObject* parent = nullptr);

    // Tests count or fail the picture measurements here.
    void setPictureSizeFunction(PictureSizeFunction function) { pictureSize_ = std::move(function); }
    // Is Select by Size or Select Duplicates reading the pictures?
    bool running() const { return job_ != 0; }

signals:
    // Select by Size or Select Duplicates is over, its questions answered.
    void finished();

public slots:
    void actEditSelectAllExecute();
    void actEditSelectNoneExecute();
    void actEditSelectInvertExecute();
    void actEditSelectByExecute();
    void actListViewSelectDuplicatesExecute();
    void actListViewSelectedToListExecute();

private:
    std::vector<std::string> allPaths() const;
    void offerSelectionAsList();
    void duplicatesFound(const DuplicateSearchResult& result);

    MainContext& main_;
    PictureSizeFunction pictureSize_ = ReadPictureSizeOf;
    std::uint64_t job_ = 0;
};

} // namespace kalmora
