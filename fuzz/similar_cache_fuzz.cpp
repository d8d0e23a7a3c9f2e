// libFuzzer target for the similar-pictures signature cache as found on disk (cut, damaged,
// or another program's file). Oracles: a refused file leaves the cache empty; a taken one,
// given one more picture and saved, reads back with as many entries and that picture's
// signature.

#include "FuzzSupport.h"
#include "tools/SimilarCache.h"

#include <fstream>

using namespace kalmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = fuzz::scratchFolder() + "/similar.cache";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  std::streamsize(size));
    SimilarCache cache(file);
    if (!cache.load()) {
        fuzz::check(cache.size() == 0, "a refused cache kept entries");
        return 0;
    }
    PictureSignature signature;
    signature.hash = 0x0123456789abcdefULL;
    signature.grey[7] = -3;
    signature.shownSize = QSize(40, 30);
    const std::string path = "/fuzz/added picture.jpg";
    cache.put(path, 123, 456, signature);
    fuzz::check(cache.save().ok(), "saving a cache that was read failed");

    SimilarCache back(file);
    fuzz::check(back.load(), "our own cache was refused");
    fuzz::check(back.size() == cache.size(), "entries written read back as another number");
    const PictureSignature* found = back.find(path, 123, 456);
    fuzz::check(found && found->hash == signature.hash && found->grey == signature.grey &&
                    found->shownSize == signature.shownSize,
                "a saved signature read back otherwise");
    return 0;
}
