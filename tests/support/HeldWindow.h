#pragma once
// The check of every command on a drive that stops answering: once a call is held, the
// window's thread must keep running.

#include "stallfs/StallFs.h"
#include "support/WindowProbe.h"

#include <QTest>
#include <gtest/gtest.h>

namespace kalmora::test {

// A window blocked on a held call stands still until the release.
inline constexpr qint64 kLongestWindowGapMs = kLongestTurnMs;

// Waits until a call of op is held, lets the window run a while, and checks that its
// thread never stood still for kLongestWindowGapMs since the probe began.
inline ::testing::AssertionResult windowRunsWhileHeld(StallFs& fs, StallFs::Op op, const WindowProbe& probe)
{
    if (!QTest::qWaitFor([&] { return fs.waiting(op) > 0; }, 5000))
        return ::testing::AssertionFailure() << "no call was held";
    QTest::qWait(100);
    if (probe.longestGapMs() >= kLongestWindowGapMs)
        return ::testing::AssertionFailure() << "the window stood still for " << probe.longestGapMs() << " ms";
    return ::testing::AssertionSuccess();
}

} // namespace kalmora::test
