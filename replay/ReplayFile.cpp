/*
 * Turns a recorded game into the bytes of a replay file and back. Encoding appends header and runs
 * to one Writer and closes with a CRC over all of it. Decoding settles size, magic, version and
 * checksum on the raw bytes, then hands what lies between to a Reader, whose first failure becomes
 * the result. The event loops of encodeRun and decodeRun mirror each other: both carry the last
 * step and the last touch point from event to event, so a change to one needs its match in the
 * other.
 */
#include "replay/ReplayFile.h"

#include <algorithm>
#include <array>
#include <limits>

namespace replay {
namespace {

constexpr std::array<std::uint8_t, 4> kMagic{'M', 'R', 'P', 'L'};

// An event's first byte: its kind as the file writes it in the low four
// bits, the steps since the event before in the high four (15: a varint
// with the steps follows). Two file kinds are short forms of the model's.
enum FileKind : std::uint8_t {
    // The values are part of the file layout, so moving or inserting one changes what existing
    // files mean. The last one is 14, which leaves only 15 free in four bits, as 0 is refused.
    kTouchBegan = 1,
    kTouchMoved,
    kTouchEndedAt,
    kKeyDown,
    kKeyUp,
    kPointerMoved,
    kPointerEntered,
    kPointerLeft,
    kFocusLost,
    kBackground,
    kForeground,
    kClose,
    kTouchEndedThere, // ended where the touch last was: no coordinates
    kKeyTap,          // down and up in the same step: one key byte
};
// Given up as a marker: deltas 0 to 14 sit in the head byte, and a delta of exactly 15 already
// costs a varint, holding 0.
constexpr std::uint8_t kLongDelta = 15;

// Appends values, lowest byte first, to a growing vector. It reports no errors, and only text()
// limits its input, so callers bring the other values into range first.
class Writer {
public:
    void byte(std::uint8_t b) { out.push_back(b); }
    // Seven bits a byte, lowest first, with the top bit set on all but the last: 300 becomes AC
    // 02, and 0 is a single zero byte.
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            out.push_back(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<std::uint8_t>(v));
    }
    void fixed(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // A length byte, then the characters. The cut keeps the length within what Reader::text takes;
    // the characters go out as they come, though the reader accepts printable ASCII only.
    void text(const std::string& s) {
        const std::size_t n = std::min(s.size(), kMaxTextBytes);
        byte(static_cast<std::uint8_t>(n));
        out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // Inside the coordinate range both offsets are 0 to 4095, twelve bits each, with x in the low
    // half. (0, 0) gives 0x400 twice and is written 00 04 40. An x out of range would spill into
    // the bits of y.
    void point(int x, int y) {
        const auto px = static_cast<std::uint32_t>(x - kMinCoordinate);
        const auto py = static_cast<std::uint32_t>(y - kMinCoordinate);
        fixed(px | (py << 12), 3);
    }
    std::vector<std::uint8_t> out;
};

// Every read says whether it could: the first failure sticks, and later
// reads return zeros without looking at the bytes.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

    [[nodiscard]] bool failed() const { return error_.has_value(); }
    [[nodiscard]] std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }
    void fail(ReadError e, std::string detail) {
        if (error_) return;
        error_ = e;
        detail_ = std::move(detail);
        // Leaves nothing to read, so later calls to byte() end in its Truncated branch, where this
        // function ignores the second error.
        p_ = end_;
    }
    // Only for a reader that has failed: before that the optional is empty and must not be
    // dereferenced.
    [[nodiscard]] ReadError error() const { return *error_; }
    [[nodiscard]] const std::string& detail() const { return detail_; }

    std::uint8_t byte(const char* what) {
        if (p_ == end_) {
            fail(ReadError::Truncated, std::string("the file ends in ") + what);
            return 0;
        }
        return *p_++;
    }
    // At most ten bytes, and the tenth may only hold the 64th bit.
    std::uint64_t varint(const char* what) {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = byte(what);
            if (failed()) return 0;
            // The tenth byte lands on bit 63, where only 0 or 1 fits. A continuation bit makes it
            // 128 or more, so this test also rules out an eleventh byte.
            if (shift == 63 && b > 1) break;
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if ((b & 0x80) == 0) return v;
        }
        fail(ReadError::BadValue, std::string(what) + " does not fit in 64 bits");
        return 0;
    }
    // A varint of at most max. On failure it returns 0 rather than the bad value, so callers can
    // reserve or loop on the result without asking failed() first.
    std::uint64_t bounded(const char* what, std::uint64_t max) {
        const std::uint64_t v = varint(what);
        if (!failed() && v > max)
            fail(ReadError::BadValue,
                 std::string(what) + " is " + std::to_string(v) + ", at most " + std::to_string(max));
        return failed() ? 0 : v;
    }
    std::uint64_t fixed(int bytes, const char* what) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(byte(what)) << (8 * i);
        return failed() ? 0 : v;
    }
    std::string text(const char* what) {
        const std::size_t n = byte(what);
        if (failed()) return {};
        if (n > kMaxTextBytes) {
            fail(ReadError::BadValue, std::string(what) + " is longer than " + std::to_string(kMaxTextBytes));
            return {};
        }
        // Must come before the string is built, which copies n bytes straight from p_ without the
        // end check in byte().
        if (n > left()) {
            fail(ReadError::Truncated, std::string("the file ends in ") + what);
            return {};
        }
        std::string s(reinterpret_cast<const char*>(p_), n);
        for (unsigned char c : s) {
            if (c < 0x20 || c > 0x7e) {
                fail(ReadError::BadValue, std::string(what) + " holds a byte that is not printable ASCII");
                return {};
            }
        }
        p_ += n;
        return s;
    }
    // The inverse of Writer::point. Twelve bits cover the coordinate range exactly, 0 being -1024
    // and 4095 being 3071, so no value needs refusing.
    void point(std::int16_t& x, std::int16_t& y, const char* what) {
        const std::uint64_t v = fixed(3, what);
        x = static_cast<std::int16_t>(static_cast<int>(v & 0xfff) + kMinCoordinate);
        y = static_cast<std::int16_t>(static_cast<int>(v >> 12) + kMinCoordinate);
    }

private:
    // The next byte to read, at most end_. The bytes belong to the caller and must outlive the
    // reader.
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::optional<ReadError> error_;
    std::string detail_;
};

// An Event has 16 bits for a coordinate, the file 12: what lies outside moves to the nearest edge,
// 5000 to 3071.
int clampCoordinate(int v) { return std::clamp(v, kMinCoordinate, kMaxCoordinate); }

void encodeRun(Writer& w, const Run& run) {
    w.byte(static_cast<std::uint8_t>(run.begin));
    w.varint(run.seeds.size());
    for (std::uint32_t seed : run.seeds) w.varint(seed);
    w.varint(run.steps);
    // The count of file events, which a key tap makes one of two.
    std::vector<std::uint8_t> body;
    // The events gather in a writer of their own, because their count stands before them in the
    // file and is known only once the key taps are folded.
    Writer ev;
    std::uint64_t count = 0;
    std::uint32_t lastStep = 0;
    int touchX = 0, touchY = 0;
    bool touchKnown = false;
    const std::vector<Event>& events = run.events;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        // An event that steps back is written with delta 0, at the latest step so far: steps 5, 3,
        // 7 are stored as 5, 5, 7.
        const std::uint32_t delta = e.step >= lastStep ? e.step - lastStep : 0;
        lastStep = std::max(lastStep, e.step);
        std::uint8_t kind = 0;
        const int x = clampCoordinate(e.x), y = clampCoordinate(e.y);
        bool tap = false;
        switch (e.kind) {
        case EventKind::TouchBegan: kind = kTouchBegan; break;
        case EventKind::TouchMoved: kind = kTouchMoved; break;
        case EventKind::TouchEnded:
            // The reader still holds the last touch point, so an end at the same place needs none.
            // The comparison uses clamped values, as those are what the reader has. Without
            // touchKnown, an end at (0, 0) before any touch would match the initial zeros and be
            // refused on reading.
            kind = touchKnown && x == touchX && y == touchY ? kTouchEndedThere : kTouchEndedAt;
            break;
        case EventKind::KeyDown:
            // Only a KeyUp that follows directly, in the same step and with the same key, is
            // folded in. With another event in between, both are written out and the order is
            // kept.
            tap = i + 1 < events.size() && events[i + 1].kind == EventKind::KeyUp &&
                  events[i + 1].step == e.step && events[i + 1].key == e.key;
            kind = tap ? kKeyTap : kKeyDown;
            break;
        case EventKind::KeyUp: kind = kKeyUp; break;
        case EventKind::PointerMoved: kind = kPointerMoved; break;
        case EventKind::PointerEntered: kind = kPointerEntered; break;
        case EventKind::PointerLeft: kind = kPointerLeft; break;
        case EventKind::FocusLost: kind = kFocusLost; break;
        case EventKind::Background: kind = kBackground; break;
        case EventKind::Foreground: kind = kForeground; break;
        case EventKind::Close: kind = kClose; break;
        }
        ++count;
        // A KeyDown 3 steps after the last event gets the head byte 34 in hex; 20 steps after it,
        // F4 and then the varint 5.
        if (delta < kLongDelta) {
            ev.byte(static_cast<std::uint8_t>(kind | (delta << 4)));
        } else {
            ev.byte(static_cast<std::uint8_t>(kind | (kLongDelta << 4)));
            ev.varint(delta - kLongDelta);
        }
        switch (kind) {
        case kTouchBegan:
        case kTouchMoved:
        case kTouchEndedAt:
            ev.point(x, y);
            touchX = x;
            touchY = y;
            touchKnown = true;
            break;
        case kTouchEndedThere: break;
        case kKeyDown:
        case kKeyUp:
        case kKeyTap: ev.byte(e.key); break;
        case kPointerMoved: ev.varint(e.count); break;
        default: break;
        }
        // The KeyUp went out with the tap. It has the same step, so lastStep is right for it too.
        if (tap) ++i;
    }
    w.varint(count);
    w.out.insert(w.out.end(), ev.out.begin(), ev.out.end());
}

// A run's events: checked as they are read against the run's steps, so an
// event can never lie beyond the run nor a run go on after its close.
void decodeRun(Reader& r, Run& run, std::uint64_t& frames) {
    const std::uint8_t begin = r.byte("a run");
    if (!r.failed() && begin > static_cast<std::uint8_t>(RunBegin::DialogButton))
        r.fail(ReadError::BadValue, "a run begun in an unknown way");
    // An unknown value is cast as well, but the reader has failed by then and decode drops the
    // whole replay.
    run.begin = static_cast<RunBegin>(begin);
    // Each seed, step count and event takes at least one byte: a count
    // larger than the bytes left cannot be true, and is refused before
    // anything is reserved for it.
    const std::uint64_t seeds = r.bounded("a run's seed count", r.left());
    if (!r.failed() && seeds == 0) r.fail(ReadError::BadValue, "a run without a play scene");
    run.seeds.reserve(seeds);
    for (std::uint64_t i = 0; i < seeds && !r.failed(); ++i)
        run.seeds.push_back(
            static_cast<std::uint32_t>(r.bounded("a seed", std::numeric_limits<std::uint32_t>::max())));
    run.steps = static_cast<std::uint32_t>(r.bounded("a run's steps", std::numeric_limits<std::uint32_t>::max()));
    // Summed over all runs for decode to compare with the header's claim. It has 64 bits because
    // one run alone can last almost 2^32 steps.
    frames += run.steps;
    const std::uint64_t count = r.bounded("a run's event count", r.left());
    // This counts file events; a key tap becomes two, so the vector may still grow beyond it.
    run.events.reserve(count);
    // In 64 bits the sum cannot wrap: step is at most run.steps when a delta is added, and a delta
    // is at most 2^32 + 14.
    std::uint64_t step = 0;
    std::int16_t touchX = 0, touchY = 0;
    bool touchKnown = false;
    bool closed = false;
    for (std::uint64_t i = 0; i < count && !r.failed(); ++i) {
        const std::uint8_t head = r.byte("an event");
        const std::uint8_t kind = head & 0x0f;
        std::uint64_t delta = head >> 4;
        if (delta == kLongDelta) delta += r.bounded("an event's steps", std::numeric_limits<std::uint32_t>::max());
        if (r.failed()) break;
        step += delta;
        // A close may come after the run's last step: it is what ended it.
        if (step > run.steps || (step == run.steps && kind != kClose)) {
            // In a run of 100 steps an input can come at step 99 at the latest; step 100 is left
            // to a close.
            r.fail(ReadError::BadValue, "an event at step " + std::to_string(step) + " of a run of " +
                                            std::to_string(run.steps) + " steps");
            break;
        }
        if (closed) {
            r.fail(ReadError::BadValue, "an event after the close that ended its run");
            break;
        }
        Event e;
        e.step = static_cast<std::uint32_t>(step);
        // Refuses bytes that keyByte never produces, such as 7 or 150. The byte is returned even
        // then, but the failed reader keeps its event out of the run.
        auto readKey = [&] {
            const std::uint8_t byte = r.byte("a key");
            if (!r.failed() && !engineKeyCode(byte)) r.fail(ReadError::BadValue, "a key byte that names no key");
            return byte;
        };
        switch (kind) {
        case kTouchBegan:
        case kTouchMoved:
        case kTouchEndedAt:
            e.kind = kind == kTouchBegan   ? EventKind::TouchBegan
                     : kind == kTouchMoved ? EventKind::TouchMoved
                                           : EventKind::TouchEnded;
            r.point(e.x, e.y, "a touch");
            // Remembered for a later kTouchEndedThere. The encoder does this for the same three
            // kinds, and both sides start each run with no touch known.
            touchX = e.x;
            touchY = e.y;
            touchKnown = true;
            break;
        case kTouchEndedThere:
            if (!touchKnown) {
                r.fail(ReadError::BadValue, "a touch ends where no touch was");
                break;
            }
            e.kind = EventKind::TouchEnded;
            e.x = touchX;
            e.y = touchY;
            break;
        case kKeyDown:
            e.kind = EventKind::KeyDown;
            e.key = readKey();
            break;
        case kKeyUp:
            e.kind = EventKind::KeyUp;
            e.key = readKey();
            break;
        case kKeyTap:
            e.kind = EventKind::KeyDown;
            e.key = readKey();
            if (!r.failed()) {
                // The down event goes in here; e then keeps its step and key and becomes the up
                // event pushed after the switch.
                run.events.push_back(e);
                e.kind = EventKind::KeyUp;
            }
            break;
        case kPointerMoved: {
            e.kind = EventKind::PointerMoved;
            // Step is below run.steps here, as only a close may reach it, so the limit is at least
            // 1 and cannot wrap. At step 90 of 100 the pointer may move for 10 steps at most.
            const std::uint64_t n = r.bounded("a pointer run", run.steps - step);
            if (!r.failed() && n == 0) r.fail(ReadError::BadValue, "a pointer run of no steps");
            e.count = static_cast<std::uint32_t>(n);
            break;
        }
        case kPointerEntered: e.kind = EventKind::PointerEntered; break;
        case kPointerLeft: e.kind = EventKind::PointerLeft; break;
        case kFocusLost: e.kind = EventKind::FocusLost; break;
        case kBackground: e.kind = EventKind::Background; break;
        case kForeground: e.kind = EventKind::Foreground; break;
        case kClose:
            e.kind = EventKind::Close;
            closed = true;
            break;
        // Only 0 and 15 get here, since each kind from 1 to 14 has its case.
        default: r.fail(ReadError::BadValue, "an event of unknown kind " + std::to_string(kind)); break;
        }
        // A case that failed may leave e half filled, so it is dropped, and the loop condition
        // then ends the reading.
        if (!r.failed()) run.events.push_back(e);
    }
}

} // namespace

namespace {
// The codes a byte keeps as they are: the back key, the desktop keys (Tab
// and Shift+Tab last) and the game controller's buttons.
bool keptAsItIs(int code) { return code == 6 || (code >= 100 && code <= 113) || (code >= 200 && code <= 209); }
} // namespace

std::uint8_t keyByte(int engineKeyCode) {
    if (keptAsItIs(engineKeyCode)) return static_cast<std::uint8_t>(engineKeyCode);
    // Keys without a code of their own in the file all end up here and can no longer be told
    // apart.
    return 255;
}

std::optional<int> engineKeyCode(std::uint8_t byte) {
    if (keptAsItIs(byte)) return byte;
    // 1000 is not among the kept codes, so keyByte turns it into 255 again and a decoded replay
    // encodes to the same key byte.
    if (byte == 255) return 1000;
    return std::nullopt;
}

// Looks up one table entry per byte. The table is built on the first call, and the language has
// that happen once even if several threads arrive together. For no bytes the result is 0.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            // The bits are taken lowest first, so the constant is the polynomial with its bits in
            // reverse order.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// Writes the fields in the order decode reads them. The claim goes out unchecked, yet decode
// refuses a level of 0, a score, level or matches above INT32_MAX, and frames that differ from the
// sum of the runs' steps, so the caller must keep to these.
std::vector<std::uint8_t> encode(const Replay& replay) {
    Writer w;
    // Room for the header and the texts up front (also keeps GCC 12 at -O3
    // from a false warning about writing into an empty vector).
    w.out.reserve(64 + 2 * kMaxTextBytes);
    w.out.insert(w.out.end(), kMagic.begin(), kMagic.end());
    w.byte(kFormatVersion);
    w.text(replay.gameVersion);
    w.text(replay.deviceId);
    w.varint(replay.claim.score);
    w.varint(replay.claim.level);
    w.varint(replay.claim.matches);
    w.varint(replay.claim.frames);
    w.fixed(replay.claim.hash, 8);
    w.varint(replay.runs.size());
    for (const Run& run : replay.runs) encodeRun(w, run);
    // Covers every byte before it, magic and version included, so nothing may be written after it.
    w.fixed(crc32(w.out.data(), w.out.size()), 4);
    // The vector is a member of w, not a local variable itself, so without the move it would be
    // copied.
    return std::move(w.out);
}

const char* toString(ReadError error) {
    switch (error) {
    case ReadError::TooLarge: return "too_large";
    case ReadError::Truncated: return "truncated";
    case ReadError::NotAReplay: return "not_a_replay";
    case ReadError::FormatVersion: return "format_version";
    case ReadError::Checksum: return "checksum";
    case ReadError::BadValue: return "bad_value";
    case ReadError::TrailingBytes: return "trailing_bytes";
    }
    return "unreadable";
}

ReadResult decode(const std::uint8_t* data, std::size_t size) {
    ReadResult result;
    // Returns a copy of result, whose replay is still empty: it is filled only when nothing can
    // fail any more.
    auto refuse = [&](ReadError e, std::string detail) {
        result.error = e;
        result.detail = std::move(detail);
        return result;
    };
    if (size > kMaxFileBytes)
        return refuse(ReadError::TooLarge,
                      std::to_string(size) + " bytes, at most " + std::to_string(kMaxFileBytes));
    // Asks for magic and version byte only, so a short file of another layout is reported by its
    // version and not as truncated.
    if (size < kMagic.size() + 1) return refuse(ReadError::Truncated, "the file ends in the header");
    if (!std::equal(kMagic.begin(), kMagic.end(), data)) return refuse(ReadError::NotAReplay, "no replay magic");
    if (data[kMagic.size()] != kFormatVersion)
        return refuse(ReadError::FormatVersion, "layout version " + std::to_string(data[kMagic.size()]) +
                                                    ", this build reads " + std::to_string(kFormatVersion));
    if (size < kMagic.size() + 1 + 4) return refuse(ReadError::Truncated, "the file ends in the header");
    // The checksum first: damaged bytes are reported as damage, not as
    // whatever value the damage happened to make.
    const std::size_t body = size - 4;
    // Lowest byte first, as Writer::fixed wrote it. Each byte is widened before its shift, since
    // 0x80 or more shifted by 24 would reach the sign bit of an int.
    const std::uint32_t stored =
        static_cast<std::uint32_t>(data[body]) | static_cast<std::uint32_t>(data[body + 1]) << 8 |
        static_cast<std::uint32_t>(data[body + 2]) << 16 | static_cast<std::uint32_t>(data[body + 3]) << 24;
    if (crc32(data, body) != stored) return refuse(ReadError::Checksum, "the checksum does not match the bytes");

    // The reader gets neither header start nor checksum, so a run reaching into the checksum
    // counts as truncated. With size at least 9, body is at least 5 and the length cannot wrap.
    Reader r(data + kMagic.size() + 1, body - kMagic.size() - 1);
    Replay out;
    out.gameVersion = r.text("the game version");
    out.deviceId = r.text("the device identifier");
    out.claim.score = static_cast<std::uint32_t>(r.bounded("the score", std::numeric_limits<std::int32_t>::max()));
    out.claim.level = static_cast<std::uint32_t>(r.bounded("the level", std::numeric_limits<std::int32_t>::max()));
    out.claim.matches =
        static_cast<std::uint32_t>(r.bounded("the matches", std::numeric_limits<std::int32_t>::max()));
    out.claim.frames = r.varint("the frames");
    out.claim.hash = r.fixed(8, "the state hash");
    if (!r.failed() && out.claim.level == 0) r.fail(ReadError::BadValue, "level 0");
    // The bytes left are a generous limit, as a run takes at least five: its begin, seed count,
    // one seed, steps and event count.
    const std::uint64_t runs = r.bounded("the run count", r.left());
    out.runs.reserve(runs);
    std::uint64_t frames = 0;
    for (std::uint64_t i = 0; i < runs && !r.failed(); ++i) {
        out.runs.emplace_back();
        decodeRun(r, out.runs.back(), frames);
    }
    if (!r.failed() && frames != out.claim.frames)
        r.fail(ReadError::BadValue, "the runs last " + std::to_string(frames) + " steps, the header says " +
                                        std::to_string(out.claim.frames));
    // Surplus bytes that were there when the checksum was computed pass it, so only this test
    // finds them.
    if (!r.failed() && r.left() != 0)
        r.fail(ReadError::TrailingBytes, std::to_string(r.left()) + " bytes after the last run");
    // The steps above may have run on zeros after a failure; here the first error is reported and
    // out is dropped.
    if (r.failed()) return refuse(r.error(), r.detail());
    result.replay = std::move(out);
    return result;
}

} // namespace replay
