/*
 * Reports a loop's progress through the main context, throttled by a timer.
 */
#include "tools/ui/ListSourceProgress.h"

#include "workspace/MainContext.h"

namespace kalmora {

namespace {
constexpr qint64 kReportEveryMs = 40;
}

ListSourceProgress::ListSourceProgress(MainContext& main, int last) : main_(main), last_(last)
{
    main_.progressStart(last < 0 ? 0 : last);
    sinceReport_.start();
}

void ListSourceProgress::step(int i, const QString& prefix)
{
    // The first call and entry last_ get through whatever the time; otherwise a fast loop could
    // end with the bar short of full.
    if (reported_ && i != last_ && sinceReport_.elapsed() < kReportEveryMs)
        return;
    reported_ = true;
    sinceReport_.restart();
    main_.setStatus(prefix + QString::number(i));
    main_.progressStep(i);
    main_.pumpMessages();
}

} // namespace kalmora
