// Loads one list section (Count + keys 1..n, ~60-byte paths) and reads every entry, with
// TBigIniFile and with SimpleIni, inih (C API and INIReader) and QSettings; then times
// TBigIniFile::WriteList. Each run reads its own copy of the file so no library can answer
// from a cache of the previous run; ours is also timed in batches of repetitions (per read),
// for a growth ratio a small size can carry. Prints "RESULT <name> <entries> <median CPU ms> <median wall ms>".

#include "foundation/BigIniFile.h"

#include <INIReader.h>
// Bytes in, bytes out, as our store: no UTF-8 conversion layer.
#define SI_NO_CONVERSION
#include <SimpleIni.h>
#include <ini.h>

#include <QCoreApplication>
#include <QSettings>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::string pathOf(const std::string& dir, size_t n, int copy)
{
    return dir + "/list-" + std::to_string(n) + "-" + std::to_string(copy) + ".ini";
}

std::vector<std::string> makeEntries(size_t n, const char* tag)
{
    std::vector<std::string> v;
    v.reserve(n);
    char buf[128];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "/home/someone/Pictures/%04zu/Holiday by the sea %s/IMG_%06zu.jpg",
                      2000 + i % 25, tag, i);
        v.emplace_back(buf);
    }
    return v;
}

void writeFile(const std::string& path, const std::vector<std::string>& entries)
{
    std::string s = "[Header]\r\nVersion=2\r\nUser=someone\r\n\r\n[Pictures]\r\nCount=" + std::to_string(entries.size()) + "\r\n";
    for (size_t i = 0; i < entries.size(); ++i)
        s += std::to_string(i + 1) + "=" + entries[i] + "\r\n";
    s += "\r\n[Other]\r\nk=v\r\n\r\n";
    std::ofstream(path, std::ios::binary) << s;
}

// Process CPU time (user + system, so page faults count) and wall time. On a shared,
// busy machine the CPU time is the steadier figure: waiting for a core is left out.
struct Clock {
    double cpu;
    double wall;
    static Clock now()
    {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        const auto wall = std::chrono::steady_clock::now().time_since_epoch();
        return {ts.tv_sec * 1e3 + ts.tv_nsec / 1e6, std::chrono::duration<double, std::milli>(wall).count()};
    }
    Clock operator-(const Clock& o) const { return {cpu - o.cpu, wall - o.wall}; }
};

struct Times {
    std::vector<double> cpu, wall;
    void add(const Clock& c)
    {
        cpu.push_back(c.cpu);
        wall.push_back(c.wall);
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

using Entries = std::vector<std::string>;
using Reader = Entries (*)(const std::string& path);

// One timed load-and-read; the entries are checked (and freed) outside the timed region.
Clock timeRead(Reader read, const std::string& path, const Entries& expect)
{
    const Clock t0 = Clock::now();
    Entries got = read(path);
    const Clock t = Clock::now() - t0;
    if (got != expect) {
        std::fprintf(stderr, "wrong result: %zu of %zu entries\n", got.size(), expect.size());
        std::exit(1);
    }
    return t;
}

Entries readOurs(const std::string& path)
{
    kalmora::TBigIniFile ini(path);
    Entries list;
    ini.ReadList("Pictures", list, "");
    return list;
}

Entries readSimpleIni(const std::string& path)
{
    CSimpleIniA ini;  // case-insensitive names, as ours
    if (ini.LoadFile(path.c_str()) < 0)
        return {};
    const long n = ini.GetLongValue("Pictures", "Count", 0);
    std::vector<std::string> list;
    list.reserve(size_t(std::max(n, 0L)));
    for (long i = 1; i <= n; ++i)
        list.emplace_back(ini.GetValue("Pictures", std::to_string(i).c_str(), ""));
    return list;
}

Entries readInihC(const std::string& path)
{
    // The C API only parses; the handler keeps the values in a hash map (names as they
    // are, no case folding: the cheapest store a caller would write).
    std::unordered_map<std::string, std::string> values;
    auto handler = [](void* user, const char* section, const char* name, const char* value) -> int {
        auto& map = *static_cast<std::unordered_map<std::string, std::string>*>(user);
        std::string key(section);
        key += '\n';
        key += name;
        map[std::move(key)] = value;
        return 1;
    };
    if (ini_parse(path.c_str(), handler, &values) != 0)
        return {};
    const auto get = [&](const std::string& name) {
        const auto it = values.find("Pictures\n" + name);
        return it == values.end() ? std::string() : it->second;
    };
    const long n = std::strtol(get("Count").c_str(), nullptr, 10);
    std::vector<std::string> list;
    list.reserve(size_t(std::max(n, 0L)));
    for (long i = 1; i <= n; ++i)
        list.push_back(get(std::to_string(i)));
    return list;
}

Entries readInihReader(const std::string& path)
{
    INIReader reader(path);
    if (reader.ParseError() != 0)
        return {};
    const long n = reader.GetInteger("Pictures", "Count", 0);
    std::vector<std::string> list;
    list.reserve(size_t(std::max(n, 0L)));
    for (long i = 1; i <= n; ++i)
        list.push_back(reader.Get("Pictures", std::to_string(i), ""));
    return list;
}

// QSettings answers QStrings; turning them into bytes is the caller's share and counted.
Entries readQSettings(const std::string& path)
{
    QSettings ini(QString::fromStdString(path), QSettings::IniFormat);
    ini.beginGroup("Pictures");
    const int n = ini.value("Count", 0).toInt();
    Entries list;
    list.reserve(size_t(std::max(n, 0)));
    for (int i = 1; i <= n; ++i)
        list.push_back(ini.value(QString::number(i)).toString().toStdString());
    return list;
}

// A 10k list reads in under a millisecond, where one scheduler tick swings a single timing
// by half: a run is a batch of reads whose timings are summed, given per read.
Clock timeReadBatch(Reader read, const std::string& dir, size_t n, int copies, int reps, const Entries& expect)
{
    Clock sum{0, 0};
    for (int i = 0; i < reps; ++i) {
        const Clock t = timeRead(read, pathOf(dir, n, i % copies), expect);
        sum.cpu += t.cpu;
        sum.wall += t.wall;
    }
    return {sum.cpu / reps, sum.wall / reps};
}

// WriteList of a list whose every entry changed, into a store holding the old list.
Times timeWriteList(const std::string& dir, size_t n, int runs, const std::vector<std::string>& fresh)
{
    Times times;
    for (int r = 0; r < runs; ++r) {
        kalmora::TBigIniFile ini("");
        ini.LoadFile(pathOf(dir, n, r));
        const Clock t0 = Clock::now();
        ini.WriteList("Pictures", fresh);
        times.add(Clock::now() - t0);
        std::vector<std::string> back;
        ini.ReadList("Pictures", back, "");
        if (back != fresh || !ini.Modified()) {
            std::fprintf(stderr, "WriteList gave a wrong result\n");
            std::exit(1);
        }
        ini.UpdateFile();  // bound to no file: drops the flag so the destructor writes nothing
    }
    return times;
}

void print(const char* name, size_t n, const Times& t)
{
    std::printf("RESULT %s %zu %.3f %.3f\n", name, n, median(t.cpu), median(t.wall));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: ini_bench DATA_DIR RUNS [SIZES...]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int runs = std::atoi(argv[2]);
    std::vector<size_t> sizes;
    for (int i = 3; i < argc; ++i)
        sizes.push_back(size_t(std::atol(argv[i])));
    if (sizes.empty())
        sizes = {10000, 100000};

    for (const size_t n : sizes) {
        const std::vector<std::string> entries = makeEntries(n, "A");
        for (int r = 0; r < runs; ++r)
            writeFile(pathOf(dir, n, r), entries);
        const std::pair<const char*, Reader> readers[] = {
            {"TBigIniFile", readOurs},     {"SimpleIni", readSimpleIni}, {"inih-C", readInihC},
            {"INIReader", readInihReader}, {"QSettings", readQSettings},
        };
        // Warm-up (page cache, first-use costs), then the readers take turns in every
        // round so that background load on a shared machine falls on all of them alike.
        for (const auto& reader : readers)
            timeRead(reader.second, pathOf(dir, n, 0), entries);
        std::vector<Times> times(std::size(readers));
        for (int r = 0; r < runs; ++r)
            for (size_t k = 0; k < std::size(readers); ++k)
                times[k].add(timeRead(readers[k].second, pathOf(dir, n, r), entries));
        for (size_t k = 0; k < std::size(readers); ++k)
            print(("read." + std::string(readers[k].first)).c_str(), n, times[k]);
        // Batches of about a million entries at every size, so both sides of a growth ratio
        // time the same amount of work.
        const int reps = int(std::max<size_t>(1, 1000000 / n));
        Times batches;
        for (int r = 0; r < runs; ++r)
            batches.add(timeReadBatch(readOurs, dir, n, runs, reps, entries));
        print("readbatch.TBigIniFile", n, batches);
        print("writelist.TBigIniFile", n, timeWriteList(dir, n, runs, makeEntries(n, "B")));
        std::fflush(stdout);
    }
    return 0;
}
