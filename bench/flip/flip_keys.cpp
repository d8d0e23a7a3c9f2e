// Presses a key as a held key repeats: count presses (each with its release) at a steady
// rate, on a fixed schedule so a late press does not push the later ones back. Each press's
// send time (wall clock, microseconds) is written to the log as "SENT <us> <n>", so the
// benchmark can measure from the moment the key reached the X server rather than from the
// moment the program got round to handling it.
//   flip_keys <key name> <count> <presses per second> <log>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: flip_keys <key name> <count> <presses per second> <log>\n");
        return 2;
    }
    const KeySym sym = XStringToKeysym(argv[1]);
    const int count = std::atoi(argv[2]);
    const double rate = std::atof(argv[3]);
    std::FILE* log = std::fopen(argv[4], "a");
    Display* display = XOpenDisplay(nullptr);
    if (sym == NoSymbol || count <= 0 || rate <= 0 || !log || !display) {
        std::fprintf(stderr, "flip_keys: bad key, count, rate, log or display\n");
        return 1;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "flip_keys: the X server has no XTEST\n");
        return 1;
    }
    const KeyCode code = XKeysymToKeycode(display, sym);
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / rate));
    auto next = clock::now();
    for (int n = 0; n < count; ++n) {
        std::this_thread::sleep_until(next);
        next += period;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        // Synced: the server has the press when the next one is due.
        XSync(display, False);
        std::fprintf(log, "SENT %lld %d\n", static_cast<long long>(us), n);
        std::fflush(log);
    }
    XCloseDisplay(display);
    return 0;
}
