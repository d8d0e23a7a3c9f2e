#pragma once
// Progress bar, status line and message pump of a long loop over a list, reported a few
// times a second rather than per entry: a hundred thousand repaints would cost more
// than the work itself, while the window still repaints while the loop runs.

#include <QElapsedTimer>
#include <QString>

namespace kalmora {

class MainContext;

class ListSourceProgress {
public:
    // Shows the progress bar with the range 0..last.
    ListSourceProgress(MainContext& main, int last);
    // After entry i: status prefix + i, progress i, pending messages run (when due).
    void step(int i, const QString& prefix);

private:
    MainContext& main_;
    int last_;
    QElapsedTimer sinceReport_;
    bool reported_ = false;
};

} // namespace kalmora
