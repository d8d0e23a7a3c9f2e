#pragma once
// Key-to-picture timing for the flip benchmark. With KALMORA_FLIP_PROBE naming a file, the
// gallery and the viewer note each key that flips to another picture and each frame that
// shows a new one, with the wall clock in microseconds. Off, a note costs one test of a flag.

namespace kalmora::FlipProbe {

bool enabled();
// A view asked for the picture at index of the list (a key or anything else).
void ask(int index);
// A key asked for the picture at index of the list.
void key(int index);
// A frame with the picture at index has been painted.
void frame(int index);
// A picture was decoded ahead or for show, taking ms on its worker; stride: the window's.
void decoded(int ms, int stride);

} // namespace kalmora::FlipProbe
