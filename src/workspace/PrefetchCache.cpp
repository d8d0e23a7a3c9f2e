#include "workspace/PrefetchCache.h"

#include "foundation/FileDescriptor.h"
#include "pictures/PictureReader.h"
#include "pictures/ThumbLayout.h"
#include "platform/QtBridge.h"
#include "workspace/FlipProbe.h"
#include "workspace/JobRunner.h"
#include "workspace/Settings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace kalmora {

qint64 PrefetchedPicture::bytes() const
{
    qint64 sum = image.sizeInBytes();
    for (const AnimationFrame& frame : frames)
        sum += frame.image.sizeInBytes();
    return sum;
}

FileStamp stampOf(const QString& path)
{
    struct stat st {};
    FileStamp stamp;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    stamp.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

namespace {

// Runs on the pool: the file as it is now, read into the box (or whole).
PictureHandle readPicture(const QString& path, QSize box, const FileStamp& stamp, int threads)
{
    auto picture = std::make_shared<PrefetchedPicture>();
    if (!stamp.exists) {
        picture->missing = true;
        picture->error = QStringLiteral("Cannot open file %1").arg(path);
        return picture;
    }
    if (box.isEmpty()) {
        Result<QImage> image = loadPicture(path, PictureDetail::Full);
        picture->error = failureReason(image.outcome());
        picture->image = std::move(image).valueOr(QImage());
        picture->shownSize = picture->image.size();
    } else {
        FittedPicture fitted = loadPictureWithin(path, box, threads);
        picture->image = std::move(fitted.image);
        picture->shownSize = fitted.shownSize;
        picture->error = std::move(fitted.error);
    }
    // Only the formats that animate are read a second time, for their frames.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (!picture->image.isNull() && (suffix == QLatin1String("gif") || suffix == QLatin1String("webp"))) {
        std::vector<AnimationFrame> frames = loadAnimation(path).valueOr({});
        if (frames.size() > 1)
            picture->frames = std::move(frames);
    }
    if (picture->image.isNull() && picture->error.isEmpty())
        picture->error = QStringLiteral("Cannot read the picture");
    return picture;
}

} // namespace

namespace {
// Keys further apart than this are pressed one by one, not held.
constexpr qint64 kHeldGapMs = 250;
constexpr int kMaxStride = 40;
} // namespace

PrefetchCache::PrefetchCache(JobRunner& jobs, QObject* parent) : QObject(parent), jobs_(jobs)
{
    clockMs_.start();
    paceTimer_.setSingleShot(true);
    connect(&paceTimer_, &QTimer::timeout, this, &PrefetchCache::endPace);
}

PrefetchCache::~PrefetchCache()
{
    for (const auto* jobs : {&decoding_, &checking_})
        for (const auto& [key, job] : *jobs)
            jobs_.abandon(job);
}

void PrefetchCache::setBudgetMB(int mb)
{
    budget_ = qint64(std::clamp(mb, Settings::kMinPrefetchMB, Settings::kMaxPrefetchMB)) * 1024 * 1024;
    evict();
}

qint64 PrefetchCache::heldBytes() const
{
    qint64 sum = 0;
    for (const auto& [key, entry] : entries_)
        sum += entry.picture->bytes();
    return sum;
}

bool PrefetchCache::holds(const QString& path, QSize box) const { return entries_.count(Key{path, box}) > 0; }

bool PrefetchCache::waiting(QObject* owner) const
{
    return std::any_of(pending_.begin(), pending_.end(), [owner](const Pending& p) { return p.owner == owner; });
}

void PrefetchCache::cancel(QObject* owner)
{
    pending_.remove_if([owner](const Pending& p) { return p.owner == owner || !p.owner; });
}

void PrefetchCache::keep(QObject* owner, const QString& path, QSize box)
{
    std::erase_if(shownBy_, [owner](const Shown& s) { return !s.owner || s.owner == owner; });
    shownBy_.push_back(Shown{owner, Key{path, box}});
}

void PrefetchCache::show(QObject* owner, const QString& path, QSize box, std::function<void(PictureHandle)> shown)
{
    cancel(owner);
    const Key key{path, box};
    pending_.push_back(Pending{owner, key, std::move(shown), ++clock_});
    std::erase_if(shownBy_, [owner](const Shown& s) { return !s.owner || s.owner == owner; });
    shownBy_.push_back(Shown{owner, key});
    // A held picture is handed out once the file is seen unchanged (a stat on the pool, no
    // decode); one being decoded answers when it lands.
    if (entries_.count(key))
        check(key);
    else
        pump();
}

void PrefetchCache::check(const Key& key)
{
    if (checking_.count(key))
        return;
    auto stamp = std::make_shared<FileStamp>();
    JobSpec spec;
    spec.hold = JobHold::Nothing;
    spec.dropOnStop = true;
    spec.work = [path = key.path, stamp](JobControl& job) {
        job.at(pathFromQ(path));
        *stamp = stampOf(path);
    };
    spec.done = [this, key, stamp](bool) {
        checking_.erase(key);
        const auto it = entries_.find(key);
        if (it != entries_.end() && it->second.stamp == *stamp) {
            answer(key);
            return;
        }
        // Changed or gone since it was read: what is held is no longer the file.
        if (it != entries_.end())
            entries_.erase(it);
        pump();
    };
    checking_[key] = jobs_.start(std::move(spec));
}

qint64 PrefetchCache::transientBytes(const Key& key) const
{
    // JPEG, WebP and camera RAW files read into a box are decoded reduced: little beside the
    // result. The others hold the whole picture (HEIF twice over, its planes and the colours
    // made from them); one of a kind not seen yet is taken to be large.
    const QString suffix = QFileInfo(key.path).suffix().toLower();
    const PictureFormat* format = formatForExtension(("." + suffix).toStdString());
    if (!key.box.isEmpty() && format
        && (format->kind == PictureKind::Jpeg || format->kind == PictureKind::Webp || format->kind == PictureKind::Raw))
        return 0;
    const auto seen = pixelsOf_.find(suffix);
    const qint64 pixels = seen != pixelsOf_.end() ? seen->second : qint64(24) * 1000 * 1000;
    const bool heif = format && (format->kind == PictureKind::Heif || format->kind == PictureKind::Avif);
    return pixels * (heif ? 8 : 4);
}

void PrefetchCache::decode(const Key& key)
{
    ++decodesStarted_;
    transient_[key] = transientBytes(key);
    struct Result {
        PictureHandle picture;
        FileStamp stamp;
        qint64 ms;
    };
    auto result = std::make_shared<Result>();
    result->ms = -1;
    // A picture on show outside the window (the first one, a jump) is decoded alone (see
    // pump): the cores are all its own.
    const int threads = onShow(key) && !aimedAt(key) ? kParallel : 1;
    JobSpec spec;
    spec.hold = JobHold::Nothing;
    spec.dropOnStop = true;
    spec.work = [key, result, threads](JobControl& job) {
        job.at(pathFromQ(key.path));
        QElapsedTimer took;
        took.start();
        // Stamped before reading: a change while we read makes the next look read it again.
        result->stamp = stampOf(key.path);
        result->picture = readPicture(key.path, key.box, result->stamp, threads);
        result->ms = took.elapsed();
    };
    spec.done = [this, key, result, threads](bool stopped) {
        decoding_.erase(key);
        transient_.erase(key);
        const PictureHandle made = result->picture;
        if (result->picture && result->picture->shownSize.isValid())
            pixelsOf_[QFileInfo(key.path).suffix().toLower()] =
                qint64(result->picture->shownSize.width()) * result->picture->shownSize.height();
        // What a fitted decode takes as the machine is now, for the pace of held keys.
        if (!stopped && result->ms >= 0)
            FlipProbe::decoded(int(result->ms), stride_);
        if (!stopped && result->ms >= 0 && !key.box.isEmpty() && threads == 1)
            decodeMs_ = decodeMs_ > 0 ? 0.5 * decodeMs_ + 0.5 * double(result->ms) : double(result->ms);
        // Keys pressed meanwhile may have moved on past it: then it is not kept.
        if (!stopped && result->picture && (onShow(key) || aimedAt(key)))
            decoded(key, std::move(result->picture), result->stamp);
        // Asked for meanwhile into a box this one holds (a page that settled a few pixels
        // smaller): made from it on the pool, not decoded a second time.
        if (!stopped && made && !made->image.isNull()) {
            std::vector<Key> smaller;
            for (const Pending& p : pending_)
                if (p.owner && p.key.path == key.path && !(p.key == key) && !p.key.box.isEmpty()
                    && key.box.width() >= p.key.box.width() && key.box.height() >= p.key.box.height()
                    && !entries_.count(p.key) && !decoding_.count(p.key))
                    smaller.push_back(p.key);
            for (const Key& other : smaller)
                refit(other, made, result->stamp);
        }
        pump();
    };
    decoding_[key] = jobs_.start(std::move(spec));
}

bool PrefetchCache::coveredInFlight(const Key& key) const
{
    if (key.box.isEmpty())
        return false;
    for (const auto& [running, job] : decoding_)
        if (running.path == key.path && !running.box.isEmpty() && running.box.width() >= key.box.width()
            && running.box.height() >= key.box.height())
            return true;
    return false;
}

void PrefetchCache::refit(const Key& key, PictureHandle from, FileStamp stamp)
{
    auto out = std::make_shared<PictureHandle>();
    JobSpec spec;
    spec.hold = JobHold::Nothing;
    spec.dropOnStop = true;
    spec.work = [key, from, out](JobControl&) {
        auto picture = std::make_shared<PrefetchedPicture>(*from);
        const QSize shown = from->shownSize.isValid() ? from->shownSize : from->image.size();
        QSize fit = shown.width() > key.box.width() || shown.height() > key.box.height()
            ? FitWithin(shown.width(), shown.height(), key.box.width(), key.box.height()).expandedTo(QSize(1, 1))
            : shown;
        fit = fit.boundedTo(from->image.size());
        if (from->image.size() != fit)
            picture->image = from->image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        *out = std::move(picture);
    };
    spec.done = [this, key, out, stamp](bool stopped) {
        decoding_.erase(key);
        if (!stopped && *out && (onShow(key) || aimedAt(key)))
            decoded(key, *out, stamp);
        pump();
    };
    decoding_[key] = jobs_.start(std::move(spec));
}

void PrefetchCache::decoded(const Key& key, PictureHandle picture, FileStamp stamp)
{
    lastBytes_ = std::max<qint64>(picture->bytes(), 1);
    // A failure is remembered as one: asked again, the file is looked at and decoded only
    // when it changed.
    entries_[key] = Entry{std::move(picture), stamp, ++clock_};
    answer(key);
    evict();
}

void PrefetchCache::answer(const Key& key)
{
    const auto it = entries_.find(key);
    if (it == entries_.end())
        return;
    it->second.used = ++clock_;
    const PictureHandle picture = it->second.picture;
    for (auto p = pending_.begin(); p != pending_.end();) {
        if (p->key == key && p->owner) {
            std::function<void(PictureHandle)> shown = std::move(p->shown);
            p = pending_.erase(p);
            shown(picture);  // may ask for the next picture: the list is walked afresh
            return answer(key);
        }
        ++p;
    }
}

bool PrefetchCache::onShow(const Key& key) const
{
    for (const Shown& shown : shownBy_)
        if (shown.owner && shown.key == key)
            return true;
    return std::any_of(pending_.begin(), pending_.end(), [&key](const Pending& p) { return p.key == key; });
}

std::vector<PrefetchCache::Key> PrefetchCache::aimedKeys() const
{
    std::vector<Key> keys;
    for (const QString& path : aimed_)
        keys.push_back(Key{path, aimBox_});
    return keys;
}

void PrefetchCache::aim(const QStringList& paths, QSize box)
{
    aimed_ = paths;
    aimBox_ = box;
    // Pictures far from the current one are dropped. A decode of one runs on (a worker cannot
    // be interrupted, and starting more beside it would only crowd the cores) but is not kept.
    for (auto it = entries_.begin(); it != entries_.end();)
        it = aimedAt(it->first) || onShow(it->first) ? std::next(it) : entries_.erase(it);
    pump();
}

bool PrefetchCache::aimedAt(const Key& key) const { return aimed_.contains(key.path) && key.box == aimBox_; }

void PrefetchCache::pump()
{
    // Decodes run a few at a time however fast keys come: what is on show first (one beyond
    // the window's share, so it never waits for two pictures ahead), then the window nearest
    // first, while what the nearer ones take leaves room for one more.
    // While held keys outrun decoding, a picture the key only passes over is decoded once it
    // stops there, so the cores go to the pictures it will land on.
    const bool passing = stride_ > 1 && keysHeld();
    const auto roomFor = [this](const Key& key) {
        qint64 held = 0;
        for (const auto& [running, bytes] : transient_)
            held += bytes;
        const qint64 more = transientBytes(key);
        return more == 0 || held == 0 || held + more <= kTransientBytes;
    };
    for (auto p = pending_.rbegin(); p != pending_.rend(); ++p)
        if (p->owner && !entries_.count(p->key) && !checking_.count(p->key) && !decoding_.count(p->key)
            && int(decoding_.size()) <= kParallel && !(passing && !aimedAt(p->key)) && roomFor(p->key)
            && !coveredInFlight(p->key))
            decode(p->key);
    // A picture on show that is not in the window (a jump, the first one) is waited for:
    // the window's decodes would only take the cores from it. So is one coming from a decode
    // into a larger box (the page settled a few pixels smaller meanwhile).
    for (const Pending& p : pending_)
        if (p.owner && (decoding_.count(p.key) || coveredInFlight(p.key)) && !aimedAt(p.key))
            return;
    qint64 room = budget_;
    for (const auto& [key, entry] : entries_)
        if (onShow(key))
            room -= entry.picture->bytes();
    int running = int(decoding_.size());
    for (const Key& key : aimedKeys()) {
        if (onShow(key))
            continue;
        if (const auto it = entries_.find(key); it != entries_.end()) {
            room -= it->second.picture->bytes();
            continue;
        }
        room -= lastBytes_;
        if (decoding_.count(key))
            continue;
        if (room < 0 || running >= kParallel || !roomFor(key))
            return;
        decode(key);
        ++running;
    }
}

void PrefetchCache::evict()
{
    // Over budget: first what is no longer aimed at, least recently used first, then the
    // far end of the window. What is on show stays.
    const std::vector<Key> keys = aimedKeys();
    const auto rank = [&keys](const Key& key) {
        const auto at = std::find(keys.begin(), keys.end(), key);
        return at == keys.end() ? -1 : int(at - keys.begin());
    };
    qint64 held = heldBytes();
    while (held > budget_) {
        auto victim = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (onShow(it->first))
                continue;
            if (victim == entries_.end())
                victim = it;
            const int r = rank(it->first), v = rank(victim->first);
            const bool unaimedOlder = r < 0 && (v >= 0 || it->second.used < victim->second.used);
            if (unaimedOlder || (r >= 0 && v >= 0 && r > v))
                victim = it;
        }
        if (victim == entries_.end())
            return;
        held -= victim->second.picture->bytes();
        entries_.erase(victim);
    }
}

void PrefetchCache::stepped(QObject* stepper)
{
    const qint64 now = clockMs_.elapsed();
    const qint64 gap = lastKeyMs_ < 0 ? kHeldGapMs : now - lastKeyMs_;
    lastKeyMs_ = now;
    stepper_ = stepper;
    if (gap >= kHeldGapMs) {
        keyMs_ = 0;
        return;
    }
    // Averaged: events that arrive in a bunch after a busy moment do not look like a race.
    const double ms = double(std::max<qint64>(gap, 1));
    keyMs_ = keyMs_ > 0 ? 0.7 * keyMs_ + 0.3 * ms : ms;
    paceTimer_.start(int(std::max(2.5 * keyMs_, 60.0)));
}

bool PrefetchCache::keysHeld() const { return keyMs_ > 0 && paceTimer_.isActive(); }

void PrefetchCache::endPace()
{
    paceTimer_.stop();
    keyMs_ = 0;
    if (stride_ > 1) {
        stride_ = 1;
        if (stepper_)
            emit paceEnded(stepper_);
    }
    pump();
}

void PrefetchCache::setPace(double keyMs, double decodeMs, int heldMs)
{
    decodeMs_ = decodeMs;
    if (keyMs <= 0) {
        endPace();
        return;
    }
    keyMs_ = keyMs;
    lastKeyMs_ = clockMs_.elapsed();
    paceTimer_.start(heldMs);
}

std::vector<int> PrefetchCache::aimAround(int current, int count, int direction)
{
    int stride = 1;
    if (keysHeld() && decodeMs_ > 0) {
        // Two decodes run at once: one picture is ready every decodeMs / 2, the key moves on
        // a picture every keyMs. A quarter to spare for a decode that runs long.
        const double need = 1.25 * decodeMs_ / (kParallel * keyMs_);
        stride = std::clamp(int(std::ceil(need)), 1, std::clamp(count / 3, 1, kMaxStride));
    }
    // Wider at once, narrower only by more than one: a stride that wavers would re-aim the
    // decodes already running.
    if (stride != stride_ && (stride > stride_ || stride < stride_ - 1 || stride == 1)) {
        stride_ = stride;
        anchor_ = current;
    }
    return around(current, count, direction, 2, 1, stride_, anchor_);
}

std::vector<int> PrefetchCache::around(int current, int count, int direction, int ahead, int behind, int stride,
                                       int anchor)
{
    std::vector<int> out;
    if (count <= 1)
        return out;
    const int step = direction < 0 ? -1 : 1;
    const auto add = [&](int offset) {
        const int index = ((current + offset) % count + count) % count;
        if (index != current && std::find(out.begin(), out.end(), index) == out.end())
            out.push_back(index);
    };
    if (stride > 1) {
        // The pictures at anchor plus a multiple of stride, the nearest ahead first.
        const int r = ((current - anchor) % stride + stride) % stride;
        const int first = step > 0 ? stride - r : (r == 0 ? stride : r);
        for (int i = 0; i < ahead; ++i)
            add((first + i * stride) * step);
        return out;
    }
    for (int i = 1; i <= ahead; ++i)
        add(i * step);
    for (int i = 1; i <= behind; ++i)
        add(-i * step);
    return out;
}

} // namespace kalmora
