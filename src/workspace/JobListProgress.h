#pragma once
// A job's progress over a list, told to the window's bar and status line a few times a
// second rather than per entry: a hundred thousand repaints would cost more than the work.
// Made and stepped on the worker; the window's thread applies it in order with the job's
// other results.

#include "workspace/JobRunner.h"
#include "workspace/MainContext.h"

#include <QElapsedTimer>
#include <QString>
#include <algorithm>

namespace kalmora {

class JobListProgress {
public:
    // Shows the bar with the range 0..last.
    JobListProgress(JobControl& job, MainContext& main, int last, qint64 everyMs = 40)
        : job_(job), main_(main), last_(last), everyMs_(everyMs)
    {
        job_.post([&main, last] { main.progressStart(std::max(0, last)); });
        sinceReport_.start();
    }
    // After entry i: the status prefix + i and the bar at i, when due (the last one always).
    void step(int i, const QString& prefix)
    {
        job_.setProgress(i);
        if (reported_ && i != last_ && sinceReport_.elapsed() < everyMs_)
            return;
        reported_ = true;
        sinceReport_.restart();
        job_.post([&main = main_, text = prefix + QString::number(i), i] {
            main.setStatus(text);
            main.progressStep(i);
        });
    }

private:
    JobControl& job_;
    MainContext& main_;
    int last_;
    qint64 everyMs_;
    QElapsedTimer sinceReport_;
    bool reported_ = false;
};

} // namespace kalmora
