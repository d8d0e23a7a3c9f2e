#pragma once
// Commands that change the selection of the list view without touching a file:
// all, none, invert, by picture size, the duplicates; and the selection as a new list.

#include "tools/FileOpsProgress.h"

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

public slots:
    void actEditSelectAllExecute();
    void actEditSelectNoneExecute();
    void actEditSelectInvertExecute();
    void actEditSelectByExecute();
    void actListViewSelectDuplicatesExecute();
    void actListViewSelectedToListExecute();

private:
    std::vector<std::string> allPaths() const;

    MainContext& main_;
    PictureSizeFunction pictureSize_ = ReadPictureSizeOf;
};

} // namespace kalmora
