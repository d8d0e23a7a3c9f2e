#pragma once
// Test pictures made at test time by the encoders Debian ships (heif-enc, avifenc, cjxl,
// exiftool, ImageMagick, Little CMS's tools). A missing tool skips the test that needs it.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace kalmora::test {

inline bool hasTool(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// Runs program with args; false (and the tool's own words in output) when it fails.
inline bool runTool(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    const bool ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return ok;
}

} // namespace kalmora::test

// Skips the running test when a tool is missing, naming it and its Debian package.
#define KALMORA_REQUIRE_TOOL(program, package)                                                            \
    do {                                                                                                  \
        if (!::kalmora::test::hasTool(program))                                                           \
            GTEST_SKIP() << "needs " << (program) << " (Debian package " << (package) << ")";            \
    } while (0)
