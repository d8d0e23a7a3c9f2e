# Reads a flip probe file (KEY/FRAME lines with microseconds and the list index, PHASE lines
# written by run.sh, SENT lines from flip_keys with each press's send time) and prints RESULT
# lines. A key's time is when it was sent to the X server where every press was handled (the
# nth press is the nth key), else when the program handled it:
#   <fmt> cold <ms>            the first picture: from the gallery asking for it to its frame
#   <fmt> <view>-p95 <ms>      95th percentile of key to the first frame of its picture or a later one
#   <fmt> <view>-behind <n>    the most steps any frame was behind the last handled key
#   <fmt> <view>-skipped <n>   keys whose own picture never showed (a later one came first)
#   <fmt> <view>-queue-p95 <ms> 95th percentile of send to handling (the program's event queue)
#   <fmt> <view>-decode-median <ms>, -decodes <n>, -stride-max <n>: the decodes meanwhile
import sys

path, fmt, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
phase, events, decodes = "start", {}, {}
for line in open(path):
    f = line.split()
    if not f:
        continue
    if f[0] == "PHASE":
        phase = f[1]
        continue
    events.setdefault(phase, []).append((f[0], int(f[1]), int(f[2])))
    if f[0] == "DECODED":
        decodes.setdefault(phase, []).append((int(f[2]), int(f[3])))

start = events.get("start", [])
asks = [e for e in start if e[0] == "ASK"]
frames = [e for e in start if e[0] == "FRAME"]
if asks and frames:
    print("RESULT %s cold %.2f" % (fmt, (frames[0][1] - asks[0][1]) / 1000))

def measure(view, evs):
    keys = [(t, i) for kind, t, i in evs if kind == "KEY"]
    shown = [(t, i) for kind, t, i in evs if kind == "FRAME"]
    sent = [t for kind, t, i in evs if kind == "SENT"]
    if not keys:
        return
    if len(sent) == len(keys):
        queue = sorted((tk - ts) / 1000 for ts, (tk, _) in zip(sent, keys))
        print("RESULT %s %s-queue-p95 %.2f" % (fmt, view, queue[min(len(queue) - 1, int(round(0.95 * (len(queue) - 1))))]))
        timed = [(ts, i) for ts, (_, i) in zip(sent, keys)]
    else:
        print("# %s %s: %d presses sent, %d handled: timed from handling" % (fmt, view, len(sent), len(keys)))
        timed = keys
    latencies, skipped = [], 0
    for k, (tk, ik) in enumerate(timed):
        # The first frame after this key that shows its picture or that of a later key.
        wanted = {i for _, i in keys[k:]}
        got = next((tf for tf, i in shown if tf >= tk and i in wanted), None)
        own = next((tf for tf, i in shown if tf >= tk and i == ik), None)
        if own is None or (got is not None and own > got):
            skipped += 1
        latencies.append((got - tk) / 1000 if got is not None else float("inf"))
    latencies.sort()
    p95 = latencies[min(len(latencies) - 1, int(round(0.95 * (len(latencies) - 1))))]
    behind = 0
    for tf, i in shown:
        handled = [ik for tk, ik in keys if tk <= tf]
        if handled:
            behind = max(behind, (handled[-1] - i) % count)
    print("RESULT %s %s-p95 %.2f" % (fmt, view, p95))
    print("RESULT %s %s-behind %d" % (fmt, view, behind))
    print("RESULT %s %s-skipped %d" % (fmt, view, skipped))
    print("RESULT %s %s-keys %d" % (fmt, view, len(keys)))

measure("gallery", events.get("gallery", []))
measure("viewer", events.get("viewer", []))

# Not goals, for reading the figures: what a decode took on its worker meanwhile, and how far
# apart the pictures decoded ahead were.
for view in ("gallery", "viewer"):
    d = sorted(ms for ms, _ in decodes.get(view, []))
    if d:
        print("RESULT %s %s-decode-median %d" % (fmt, view, d[len(d) // 2]))
        print("RESULT %s %s-decodes %d" % (fmt, view, len(d)))
        print("RESULT %s %s-stride-max %d" % (fmt, view, max(s for _, s in decodes[view])))
