#pragma once
// Runs several kalmora_test_writer processes at once, for the tests of files that two
// processes change together. Only the test folders built with KALMORA_TEST_WRITER use it.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace kalmora::test {

struct WriterOutcome {
    bool finished = false;
    int exitCode = -1;
    QString errors;
};

// Starts one writer per argument list, all before any is waited for, then waits for
// each (bounded, so a hang fails the test instead of stopping it).
inline std::vector<WriterOutcome> runWritersAtOnce(const std::vector<QStringList>& argumentLists)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList& arguments : argumentLists) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(QStringLiteral(KALMORA_TEST_WRITER), arguments);
    }
    std::vector<WriterOutcome> outcomes;
    for (const auto& p : processes) {
        WriterOutcome o;
        o.finished = p->waitForFinished(120000) && p->exitStatus() == QProcess::NormalExit;
        o.exitCode = p->exitCode();
        o.errors = QString::fromLocal8Bit(p->readAllStandardError());
        outcomes.push_back(o);
    }
    return outcomes;
}

} // namespace kalmora::test
