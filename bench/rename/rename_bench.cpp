// Times the batch renamer on real JPEG pictures beside decoding each of them once.
//   rename_bench make   DIR COUNT  -> COUNT pictures of 1600 x 1200 (one encoded, copied)
//   rename_bench decode DIR        -> RESULT decode <count> <us>
//   rename_bench rename DIR RUNS   -> per run: RESULT rename <count> <us>, RESULT undo <count> <us>

#include "tools/RenameJournal.h"
#include "tools/Renamer.h"
#include "../BenchClock.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace kalmora;

namespace {

std::vector<std::string> pictures(const QString& dir)
{
    std::vector<std::string> paths;
    for (const QString& name : QDir(dir).entryList({"*.jpg"}, QDir::Files, QDir::Name))
        paths.push_back(QFile::encodeName(dir + "/" + name).toStdString());
    return paths;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const std::string mode = argv[1];
    const QString dir = QString::fromLocal8Bit(argv[2]);
    if (mode == "make" && argc >= 4) {
        QDir().mkpath(dir);
        QImage image(1600, 1200, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb((x * 255) / 1600, (y * 255) / 1200, ((x ^ y) * 37) & 0xFF);
        }
        const QString first = dir + "/pic0000.jpg";
        if (!image.save(first, "JPG", 90))
            return 1;
        for (int i = 1; i < std::atoi(argv[3]); ++i)
            QFile::copy(first, dir + QString::asprintf("/pic%04d.jpg", i));
        return 0;
    }
    const std::vector<std::string> files = pictures(dir);
    if (mode == "decode") {
        long long pixels = 0;
        const long long us = micros([&] {
            for (const std::string& f : files)
                pixels += QImage(QFile::decodeName(f.c_str())).width();
        });
        std::printf("RESULT decode %zu %lld\n", files.size(), us);
        return pixels > 0 ? 0 : 1;
    }
    if (mode == "rename" && argc >= 4) {
        for (int r = 0; r < std::atoi(argv[3]); ++r) {
            std::vector<std::string> entries = pictures(dir);
            // What Go does: a plan with fresh picture sizes, then the renames with their journal.
            const long long renameUs = micros([&] {
                Renamer renamer(entries);
                const auto plan = renamer.plan("%Lead100%_%width%x%height%");
                RenameJournal journal;
                if (const Outcome started = journal.begin(); !started)
                    std::fprintf(stderr, "%s\n", started.text().c_str());
                if (renamer.run(plan, &journal, {}).size() != entries.size())
                    std::fprintf(stderr, "not every picture was renamed\n");
            });
            UndoReport report;
            const long long undoUs = micros([&] { report = UndoLastRename(); });
            if (report.undone.size() != entries.size() || !report.problems.empty())
                std::fprintf(stderr, "undo left %zu problems\n", report.problems.size());
            std::printf("RESULT rename %zu %lld\nRESULT undo %zu %lld\n", entries.size(), renameUs, entries.size(), undoUs);
            std::fflush(stdout);
        }
        return 0;
    }
    return 2;
}
