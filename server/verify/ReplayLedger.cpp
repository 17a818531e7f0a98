/*
 * Turns Unix seconds into the day and ISO week names of the boards, checks the shape of such names
 * and hashes replay bytes to hex. Both name makers floor the moment to whole UTC days first and
 * leave the calendar to gmtime_r. Nothing here keeps state between calls.
 */
#include "server/verify/ReplayLedger.h"

#include <openssl/evp.h>

#include <cstdio>
#include <ctime>

namespace verify {

namespace {

// The calendar day of a count of days since 1970-01-01.
std::tm civil(std::int64_t days) {
    const std::time_t t = static_cast<std::time_t>(days * 86400);
    std::tm utc{};
    gmtime_r(&t, &utc);
    return utc;
}

std::int64_t floorDays(std::int64_t unixSeconds) {
    // Rounds down before 1970 too, where plain division would round towards zero: -1 gives -((1 +
    // 86399) / 86400) = -1, not day 0.
    return unixSeconds >= 0 ? unixSeconds / 86400 : -((-unixSeconds + 86399) / 86400);
}

} // namespace

std::string dayOf(std::int64_t unixSeconds) {
    const std::tm d = civil(floorDays(unixSeconds));
    char text[32];
    std::snprintf(text, sizeof text, "day:%04d-%02d-%02d", d.tm_year + 1900, d.tm_mon + 1, d.tm_mday);
    return text;
}

std::string weekOf(std::int64_t unixSeconds) {
    const std::int64_t days = floorDays(unixSeconds);
    // 1970-01-01 was a Thursday; an ISO week belongs to the year of its Thursday.
    const std::int64_t weekday = ((days + 3) % 7 + 7) % 7; // Monday 0
    // 2027-01-01 is a Friday (weekday 4), so its Thursday is 2026-12-31 with tm_yday 364, and 364
    // / 7 + 1 makes it 2026-W53.
    const std::tm thursday = civil(days - weekday + 3);
    char text[32];
    std::snprintf(text, sizeof text, "week:%04d-W%02d", thursday.tm_year + 1900, thursday.tm_yday / 7 + 1);
    return text;
}

bool isPeriodName(std::string_view name) {
    const auto digits = [&name](std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < from + count; ++i) {
            if (i >= name.size() || name[i] < '0' || name[i] > '9') return false;
        }
        return true;
    };
    // The length is fixed first, so the indexes below stay inside name. Only the shape counts; no
    // calendar is consulted.
    if (name.size() == 14 && name.starts_with("day:")) {
        return digits(4, 4) && name[8] == '-' && digits(9, 2) && name[11] == '-' && digits(12, 2);
    }
    if (name.size() == 13 && name.starts_with("week:"))
        return digits(5, 4) && name.substr(9, 2) == "-W" && digits(11, 2);
    return false;
}

std::string replayHash(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

} // namespace verify
