/*
 * Packs bytes into a zlib stream in one call, and unpacks one that arrives split over several
 * buffers. Packing tries ISA-L where it is built in and falls through to zlib when that fails. For
 * unpacking, State hides which library is in use, and PieceInflater feeds it one part at a time,
 * keeping its place between calls, so output may be drawn in pieces of any size.
 */
#include "pictures/PngDeflate.h"

#include <zlib.h>
#ifdef KALMORA_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

namespace kalmora {

QByteArray deflateFast(const std::vector<unsigned char>& raw)
{
    QByteArray out;
#ifdef KALMORA_HAVE_ISAL
    std::vector<uint8_t> levelBuffer(ISAL_DEF_LVL1_DEFAULT);
    // Room for data that does not shrink: 8000 raw bytes reserve 8000 + 1000 + 1024 = 10024. If
    // that is still too little, the call fails and zlib takes over.
    out.resize(qsizetype(raw.size() + raw.size() / 8 + 1024));
    isal_zstream stream;
    isal_deflate_stateless_init(&stream);
    stream.level = 1;
    stream.level_buf = levelBuffer.data();
    stream.level_buf_size = uint32_t(levelBuffer.size());
    stream.gzip_flag = IGZIP_ZLIB;
    stream.next_in = const_cast<uint8_t*>(raw.data());
    stream.avail_in = uint32_t(raw.size());
    stream.next_out = reinterpret_cast<uint8_t*>(out.data());
    stream.avail_out = uint32_t(out.size());
    stream.end_of_stream = 1;
    stream.flush = NO_FLUSH;
    if (isal_deflate_stateless(&stream) == COMP_OK) {
        out.resize(qsizetype(stream.total_out));
        return out;
    }
#endif
    // length goes in as the capacity and comes back as the bytes used, hence the second resize.
    uLongf length = compressBound(uLong(raw.size()));
    out.resize(qsizetype(length));
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, raw.data(), uLong(raw.size()), 1) != Z_OK)
        return {};
    out.resize(qsizetype(length));
    return out;
}

struct PieceInflater::State {
#ifdef KALMORA_HAVE_ISAL
    State()
    {
        isal_inflate_init(&state);
        state.crc_flag = ISAL_ZLIB;  // the Adler-32 at the end is checked too
    }
    qsizetype inputLeft() const { return state.avail_in; }
    void setInput(unsigned char* in, qsizetype size)
    {
        state.next_in = in;
        state.avail_in = uint32_t(size);
    }
    // The bytes written, -1 if damaged; ended once the stream's end is reached.
    qsizetype step(unsigned char* out, qsizetype room, bool* ended)
    {
        state.next_out = out;
        state.avail_out = uint32_t(room);
        if (isal_inflate(&state) != ISAL_DECOMP_OK)
            return -1;
        *ended = state.block_state == ISAL_BLOCK_FINISH;
        return room - qsizetype(state.avail_out);
    }
    inflate_state state;
#else
    State() { ok = inflateInit(&z) == Z_OK; }
    ~State()
    {
        if (ok)
            inflateEnd(&z);
    }
    qsizetype inputLeft() const { return z.avail_in; }
    void setInput(unsigned char* in, qsizetype size)
    {
        z.next_in = in;
        z.avail_in = uInt(size);
    }
    qsizetype step(unsigned char* out, qsizetype room, bool* ended)
    {
        z.next_out = out;
        z.avail_out = uInt(room);
        const int rc = ok ? inflate(&z, Z_NO_FLUSH) : Z_STREAM_ERROR;
        // Z_BUF_ERROR only means no progress was possible, so it yields 0 bytes and fill() decides
        // whether more input remains.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return -1;
        *ended = rc == Z_STREAM_END;
        return room - qsizetype(z.avail_out);
    }
    z_stream z {};
    bool ok = false;
#endif
};

// Only a reference to parts is kept: the vector and the bytes it views must outlive this object.
PieceInflater::PieceInflater(const std::vector<QByteArrayView>& parts) : parts_(parts), state_(std::make_unique<State>()) {}

PieceInflater::~PieceInflater() = default;

qsizetype PieceInflater::fill(unsigned char* out, qsizetype room)
{
    qsizetype written = 0;
    while (!ended_ && written < room) {
        // setInput() replaces the current input, so the next part waits until the last one is used
        // up.
        if (state_->inputLeft() == 0 && next_ < parts_.size()) {
            const QByteArrayView part = parts_[next_++];
            state_->setInput(reinterpret_cast<unsigned char*>(const_cast<char*>(part.data())), part.size());
        }
        // Also with no input left: the inflater may still hold output it had no room for.
        const qsizetype n = state_->step(out + written, room - written, &ended_);
        if (n < 0)
            return -1;
        written += n;
        // A truncated stream stops here with a short count and ended_ still false; an empty part
        // in the middle does not stop the loop.
        if (n == 0 && state_->inputLeft() == 0 && next_ == parts_.size())
            break;  // all there is has come out
    }
    return written;
}

// Asks for one byte more, because a fill() that exactly filled its room may not have reached the
// end marker and checksum. A surplus byte gives 1 and damage gives -1, both false.
bool PieceInflater::finished()
{
    unsigned char extra = 0;
    return fill(&extra, 1) == 0 && ended_;
}

bool inflateExactly(const std::vector<QByteArrayView>& parts, unsigned char* out, qsizetype size)
{
    PieceInflater inflater(parts);
    return inflater.fill(out, size) == size && inflater.finished();
}

} // namespace kalmora
