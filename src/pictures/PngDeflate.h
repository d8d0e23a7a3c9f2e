#pragma once
// Deflate for the PNGs read and written here: ISA-L where it is built in, else zlib.

#include <QByteArray>
#include <QByteArrayView>
#include <memory>
#include <vector>

namespace kalmora {

// A zlib stream split over parts that must unpack to exactly size bytes.
bool inflateExactly(const std::vector<QByteArrayView>& parts, unsigned char* out, qsizetype size);

// raw deflated as a zlib stream at the fastest level.
QByteArray deflateFast(const std::vector<unsigned char>& raw);

// A zlib stream split over parts, unpacked a piece at a time into whatever room is given.
class PieceInflater {
public:
    explicit PieceInflater(const std::vector<QByteArrayView>& parts);
    ~PieceInflater();
    PieceInflater(const PieceInflater&) = delete;
    PieceInflater& operator=(const PieceInflater&) = delete;

    // Fills up to room bytes; the count written, 0 once the stream has ended, -1 if damaged.
    qsizetype fill(unsigned char* out, qsizetype room);
    // True when nothing but the stream's end (and its checksum) follows what was filled.
    bool finished();

private:
    struct State;
    const std::vector<QByteArrayView>& parts_;
    std::unique_ptr<State> state_;
    size_t next_ = 0;
    bool ended_ = false;
};

} // namespace kalmora
