// A replay file as a hostile sender writes it. The first byte picks how the
// rest is taken: even, as it is; odd, with its last four bytes replaced by
// the right checksum, so that the search gets past the checksum into the
// header, the runs and the events.
//
// Whatever the bytes, the reader refuses them with a reason, or reads a
// replay that writes back to bytes which read as the same replay. A short
// replay that reads is then played by the verifier against the real rules:
// it ends with one line of JSON and a status of 0, 1 or 2, in bounded time.

#include "FuzzWorld.h"

#include "app/replay/Verify.h"
#include "replay/ReplayFile.h"

#include <sstream>
#include <string>
#include <vector>

namespace {
// About a level at the pace of the seeds; longer ones are read, not played.
constexpr std::uint64_t kLongestPlayed = 40000;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if ((data[0] & 1) != 0 && bytes.size() >= 4) {
        const std::uint32_t c = replay::crc32(bytes.data(), bytes.size() - 4);
        for (std::size_t i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<std::uint8_t>(c >> (8 * i));
    }
    const replay::ReadResult read = replay::decode(bytes);
    if (!read.replay) {
        FUZZ_CHECK(!read.detail.empty());
        return 0;
    }
    const replay::Replay& r = *read.replay;
    const std::vector<std::uint8_t> again = replay::encode(r);
    const replay::ReadResult reread = replay::decode(again);
    FUZZ_CHECK(reread.replay.has_value());
    FUZZ_CHECK(*reread.replay == r);
    // The file never holds more than it was given room for.
    FUZZ_CHECK(again.size() <= bytes.size() + 2 * r.runs.size() + 16);

    if (r.claim.frames > kLongestPlayed || r.runs.size() > 4) return 0;
    if (!fuzzworld::open()) return 0;
    std::ostringstream out;
    const int status = verify::verifyBytes(again.data(), again.size(), out);
    FUZZ_CHECK(status == verify::kVerified || status == verify::kUnreadable || status == verify::kRefused);
    const std::string line = out.str();
    FUZZ_CHECK(!line.empty() && line.front() == '{' && line.back() == '\n');
    FUZZ_CHECK(line.find("\"verdict\":") != std::string::npos);
    FUZZ_CHECK(line.find('\n') == line.size() - 1);
    fuzzworld::endInput();
    return 0;
}
