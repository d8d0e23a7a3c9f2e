#pragma once

// A decoder of HEIF's two codecs (HEVC and AV1) for pictures shown four times smaller or
// more: it skips the codecs' in-loop filters (deblocking, SAO; AV1's deblocking, CDEF and
// loop restoration) and film grain, whose effect the shrink averages away, for a good part
// of the decode's time. libheif uses it only when asked for it by name: a whole decode keeps
// libheif's own exact decoder.

namespace kalmora {

// The decoder's name for heif_decoding_options::decoder_id, registered with libheif on the
// first call; null when it could not be. threads: for a picture waited for alone, as many as
// the picture's coding allows up to this; the count holds for the decodes this thread asks
// for by the name returned.
const char* reducedHeifDecoderId(int threads = 1);

// The same codecs decoded whole (filters and all, the same pixels as libheif's own decoder)
// on threads as above.
const char* threadedHeifDecoderId(int threads);

} // namespace kalmora
