// FileCRC against zlib's crc32: a 1 GiB file in the page cache against the same bytes
// in memory, and the cost per file on many 50 KB files against a plain read.

#include "foundation/FileUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

// Compares checksum speeds in two stages, one huge file and then many small ones. Each stage
// writes its own pseudo-random data, checks FileCRC against zlib before any timing, and ends the
// program with status 1 on a difference. Then seconds() times every contender once per round, so
// that slow spells of the machine are shared, and median() reduces the rounds to one figure. The
// first stage's rates are kept to the end for the goal line. Both stages remove their files when
// they finish.
double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's times in order. It needs at least one value; an
// even count averages the middle two: 3, 1, 2, 10 gives 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The same seed gives the same bytes, and different seeds keep the small files from being copies
// of each other.
void fill(unsigned char* data, size_t size, uint64_t seed)
{
    // A zero state would stay zero through the shifts below; the + 1 keeps seed 0 from giving one.
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        std::copy_n(reinterpret_cast<const unsigned char*>(&x), 8, data + i);
    }
    // The up to 7 bytes left when size is not a multiple of 8, taken from the last state.
    for (; i < size; ++i)
        data[i] = static_cast<unsigned char>(x >> (i % 8));
}

void writeFile(const std::string& path, const unsigned char* data, size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    // write may take fewer bytes than asked, so go on from where it stopped.
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        // Zero counts as failure too, or the loop could turn for ever without progress.
        if (n <= 0) {
            std::perror("write");
            std::exit(1);
        }
        done += size_t(n);
    }
    ::fdatasync(fd); // no write-back running while we measure
    ::close(fd);
}

std::string hex(uint32_t crc)
{
    // Eight digits and the closing null. Padding and capitals matter, as the text is compared with
    // FileCRC's: 0x1A2B becomes "00001A2B".
    char text[9];
    std::snprintf(text, sizeof text, "%08X", unsigned(crc));
    return text;
}

// The plain cost of getting a file's bytes: open, read to the end, close.
size_t plainRead(const std::string& path, unsigned char* buffer, size_t size)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    size_t total = 0;
    // Ends at end of file or on an error. If the open failed, the first read fails as well and the
    // total stays 0, which the small-file check in main notices.
    for (ssize_t n; (n = ::read(fd, buffer, size)) > 0;)
        total += size_t(n);
    ::close(fd);
    return total;
}

// The straightforward way: stdio, 2 KiB blocks, zlib.
uint32_t zlibSmallBlocks(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    unsigned char buffer[2048];
    // 0 is zlib's starting value; each block then continues from the checksum of those before it.
    uLong crc = 0;
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        crc = crc32(crc, buffer, uInt(n));
    std::fclose(f);
    return uint32_t(crc);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DATA_FOLDER [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    fs::create_directories(folder);

    // ---- 1 GiB: the file in the page cache against the same bytes in memory.
    const size_t bigSize = size_t(1) << 30;
    // Not zeroed first, since fill writes every byte anyway.
    auto big = std::make_unique_for_overwrite<unsigned char[]>(bigSize);
    fill(big.get(), bigSize, 1);
    const std::string bigFile = folder + "/big.bin";
    writeFile(bigFile, big.get(), bigSize);
    const std::string expected = hex(uint32_t(crc32_z(0, big.get(), bigSize)));
    // Besides the check, this is a pass over the file before any clock starts.
    if (kalmora::FileCRC(bigFile) != expected) {
        std::fprintf(stderr, "FileCRC differs from zlib on the 1 GiB file\n");
        return 1;
    }

    // Beside the goal's two: the CRC alone over the same bytes in memory, and reading the
    // file alone, which no CRC of a file can be faster than.
    std::vector<double> zlibTimes, oursTimes, fastTimes, bigReadTimes;
    std::vector<unsigned char> block(1 << 20);
    // Volatile, so that the compiler must store each result and cannot drop the work that made it.
    volatile uint32_t sink = 0;
    for (int r = 0; r < runs; ++r) {
        zlibTimes.push_back(seconds([&] { sink = uint32_t(crc32_z(0, big.get(), bigSize)); }));
        // FileCRC returns text; its length is stored just to use the result.
        oursTimes.push_back(seconds([&] { sink = uint32_t(kalmora::FileCRC(bigFile).size()); }));
        fastTimes.push_back(seconds([&] { sink = kalmora::Crc32Fast(0, big.get(), bigSize); }));
        bigReadTimes.push_back(seconds([&] { sink = uint32_t(plainRead(bigFile, block.data(), block.size())); }));
    }
    // Give back the memory and the disk space before the small files are made.
    big.reset();
    fs::remove(bigFile);
    const double mib = double(bigSize) / (1 << 20);
    // 1024 MiB over the median seconds: 0.1 s would be 10240 MiB/s.
    const double zlibRate = mib / median(zlibTimes);
    const double oursRate = mib / median(oursTimes);
    std::printf("1 GiB file in page cache: FileCRC %.0f MiB/s, zlib crc32 in memory %.0f MiB/s (median of %d)\n",
                oursRate, zlibRate, runs);
    std::printf("  the same bytes in memory through Crc32Fast %.0f MiB/s; the file only read, in 1 MiB blocks, "
                "%.0f MiB/s\n",
                mib / median(fastTimes), mib / median(bigReadTimes));

    // ---- Many 50 KB files, as pictures come.
    const int fileCount = 2000;
    const size_t smallSize = 50 * 1000;
    std::vector<std::string> files;
    {
        std::vector<unsigned char> data(smallSize);
        fs::create_directories(folder + "/small");
        for (int i = 0; i < fileCount; ++i) {
            // Seeds 2 to 2001; seed 1 made the big file.
            fill(data.data(), data.size(), uint64_t(i) + 2);
            files.push_back(folder + "/small/" + std::to_string(i) + ".jpg");
            writeFile(files.back(), data.data(), data.size());
        }
    }
    std::vector<unsigned char> buffer(1 << 20);
    for (const std::string& f : files) // into the page cache, and a check
        if (plainRead(f, buffer.data(), buffer.size()) != smallSize
            || kalmora::FileCRC(f) != hex(zlibSmallBlocks(f))) {
            std::fprintf(stderr, "small file check failed: %s\n", f.c_str());
            return 1;
        }

    std::vector<double> readTimes, fileCrcTimes, smallBlockTimes;
    for (int r = 0; r < runs; ++r) {
        // The 64 KiB block is larger than the 50,000 bytes of a file, so normally one read gets it
        // all and a second finds the end.
        readTimes.push_back(seconds([&] {
            for (const std::string& f : files)
                sink = uint32_t(plainRead(f, buffer.data(), 64 * 1024));
        }));
        fileCrcTimes.push_back(seconds([&] {
            for (const std::string& f : files)
                sink = uint32_t(kalmora::FileCRC(f).size());
        }));
        smallBlockTimes.push_back(seconds([&] {
            for (const std::string& f : files)
                sink = zlibSmallBlocks(f);
        }));
    }
    fs::remove_all(folder + "/small");
    // Seconds for the whole set into microseconds per file: 0.05 s over 2000 files is 25 us.
    const auto perFile = [&](const std::vector<double>& t) { return median(t) / fileCount * 1e6; };
    const double readUs = perFile(readTimes), oursUs = perFile(fileCrcTimes), zlibUs = perFile(smallBlockTimes);
    std::printf("%d files of 50 KB, per file: FileCRC %.1f us, plain read %.1f us, zlib in 2 KiB blocks %.1f us\n",
                fileCount, oursUs, readUs, zlibUs);

    const double ratio = oursRate / zlibRate;
    // FAIL is told in this line only; the exit status stays 0.
    std::printf("GOAL crc.throughput: %.0f MiB/s vs zlib %.0f MiB/s = %.2f (target >= 3.5) %s\n", oursRate, zlibRate,
                ratio, ratio >= 3.5 ? "PASS" : "FAIL");
    return 0;
}
