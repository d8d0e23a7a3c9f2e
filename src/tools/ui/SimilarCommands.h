#pragma once
// Select Similar: the pictures of the working list (or of the selected rows, when more
// than one is selected) grouped by look on the pool, shown group by group; what the user
// does not keep becomes the selection, for Delete, Move To and the collection commands.

#include <QObject>

#include <cstdint>
#include <string>

namespace kalmora {

class MainContext;

class SimilarCommands : public QObject {
    Q_OBJECT
public:
    explicit SimilarCommands(MainContext& main, QObject* parent = nullptr);

    // Tests keep the signature cache in a folder of their own.
    void setCacheFile(std::string file) { cacheFile_ = std::move(file); }
    bool running() const { return job_ != 0; }

signals:
    // The search is over (done, stopped or nothing found), its dialogs answered.
    void finished();

public slots:
    void actToolsSelectSimilarExecute();

private:
    MainContext& main_;
    std::string cacheFile_;
    std::uint64_t job_ = 0;
};

} // namespace kalmora
