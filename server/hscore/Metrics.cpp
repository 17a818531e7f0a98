/*
 * Counts events in memory and writes them out as one text on demand. The recording calls and the
 * public render take the same mutex, so they may come from different threads and in any order.
 * Label values become map keys, so a series first appears in the text after its first event and
 * then stays, its numbers only growing. Gauges are not stored here: the caller reads them and
 * passes them to render.
 */
#include "server/hscore/Metrics.h"

#include <cstdio>

namespace hscore {

namespace {
// Nine significant digits without trailing zeros, so 0.00025 prints as "0.00025" where
// std::to_string would give "0.000250". A sum is rounded the same way: 1234567.891 prints as
// 1234567.89. The longest result stays well under 32 characters.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}
} // namespace

// The counter is split by route and status, the latency by route alone, so one histogram mixes the
// times of all statuses.
void Metrics::request(std::string_view route, int status, double seconds) {
    std::lock_guard lock(mutex_);
    ++requests_[{std::string(route), status}];
    Histogram& h = latency_[std::string(route)];
    // Buckets are cumulative, as the format wants: a time counts in every bucket whose bound it
    // does not exceed. 0.003 s raises the seven from 0.005 to 1.0; 2 s raises none and shows only
    // in the count.
    for (size_t i = 0; i < kBuckets.size(); ++i) {
        if (seconds <= kBuckets[i]) ++h.counts[i];
    }
    ++h.count;
    h.sum += seconds;
}

// Takes no lock itself; the caller holds mutex_. Cumulative like the request buckets: 0.3 s raises
// those of 0.5, 1, 2 and 5.
void Metrics::VerifyHistogram::add(double seconds) {
    for (size_t i = 0; i < kVerifyBuckets.size(); ++i) {
        if (seconds <= kVerifyBuckets[i]) ++counts[i];
    }
    ++count;
    sum += seconds;
}

// Also relies on the caller's lock. The counts are already cumulative, so they are written without
// summing.
void Metrics::VerifyHistogram::render(std::string& out, const std::string& name) const {
    for (size_t i = 0; i < kVerifyBuckets.size(); ++i) {
        out += name + "_bucket{le=\"" + number(kVerifyBuckets[i]) + "\"} " + std::to_string(counts[i]) + "\n";
    }
    out += name + "_bucket{le=\"+Inf\"} " + std::to_string(count) + "\n";
    out += name + "_sum " + number(sum) + "\n";
    out += name + "_count " + std::to_string(count) + "\n";
}

// One lock over all three updates, so a scrape finds the verdict counts adding up to the count of
// each histogram.
void Metrics::verification(std::string_view verdict, double verifySeconds, double queueSeconds) {
    std::lock_guard lock(mutex_);
    ++verdicts_[std::string(verdict)];
    verifyTime_.add(verifySeconds);
    queueWait_.add(queueSeconds);
}

void Metrics::refusal(std::string_view reason) {
    std::lock_guard lock(mutex_);
    ++refusals_[std::string(reason)];
}

std::string Metrics::render(std::int64_t boardSize, std::int64_t openConnections, std::int64_t verifyQueued,
                            std::optional<CatchUpCounts> catchUp) const {
    // Held until the text is complete, so buckets, sums and counts belong to one moment; recording
    // calls wait meanwhile.
    std::lock_guard lock(mutex_);
    std::string out;
    out += "# HELP mirrapel_hscore_requests_total Requests answered, by route and status.\n"
           "# TYPE mirrapel_hscore_requests_total counter\n";
    for (const auto& [key, n] : requests_) {
        out += "mirrapel_hscore_requests_total{route=\"" + key.first + "\",status=\"" +
               std::to_string(key.second) + "\"} " + std::to_string(n) + "\n";
    }
    out += "# HELP mirrapel_hscore_request_duration_seconds Time from a request fully read to its answer.\n"
           "# TYPE mirrapel_hscore_request_duration_seconds histogram\n";
    for (const auto& [route, h] : latency_) {
        const std::string label = "route=\"" + route + "\"";
        for (size_t i = 0; i < kBuckets.size(); ++i) {
            out += "mirrapel_hscore_request_duration_seconds_bucket{" + label + ",le=\"" + number(kBuckets[i]) +
                   "\"} " + std::to_string(h.counts[i]) + "\n";
        }
        // The +Inf bucket has no array slot: it holds every observation, which is the count.
        out += "mirrapel_hscore_request_duration_seconds_bucket{" + label + ",le=\"+Inf\"} " +
               std::to_string(h.count) + "\n";
        out += "mirrapel_hscore_request_duration_seconds_sum{" + label + "} " + number(h.sum) + "\n";
        out += "mirrapel_hscore_request_duration_seconds_count{" + label + "} " + std::to_string(h.count) + "\n";
    }
    out += "# HELP mirrapel_hscore_refusals_total Requests and connections refused, by reason.\n"
           "# TYPE mirrapel_hscore_refusals_total counter\n";
    for (const auto& [reason, n] : refusals_) {
        out += "mirrapel_hscore_refusals_total{reason=\"" + reason + "\"} " + std::to_string(n) + "\n";
    }
    out += "# HELP mirrapel_hscore_verifications_total Replays judged, by verdict.\n"
           "# TYPE mirrapel_hscore_verifications_total counter\n";
    for (const auto& [verdict, n] : verdicts_) {
        out += "mirrapel_hscore_verifications_total{verdict=\"" + verdict + "\"} " + std::to_string(n) + "\n";
    }
    out += "# HELP mirrapel_hscore_verification_seconds Wall time of a verifier process.\n"
           "# TYPE mirrapel_hscore_verification_seconds histogram\n";
    verifyTime_.render(out, "mirrapel_hscore_verification_seconds");
    out += "# HELP mirrapel_hscore_verification_queue_seconds Time a replay waited for a verifier.\n"
           "# TYPE mirrapel_hscore_verification_queue_seconds histogram\n";
    queueWait_.render(out, "mirrapel_hscore_verification_queue_seconds");
    // Zero is a real value, an empty queue, and is written; a negative one drops the whole family,
    // header included.
    if (verifyQueued >= 0) {
        out += "# HELP mirrapel_hscore_verification_queued Replays waiting for a verifier now.\n"
               "# TYPE mirrapel_hscore_verification_queued gauge\n"
               "mirrapel_hscore_verification_queued " +
               std::to_string(verifyQueued) + "\n";
    }
    out += "# HELP mirrapel_hscore_board_devices Devices on the board.\n"
           "# TYPE mirrapel_hscore_board_devices gauge\n";
    // Below zero only the sample is left out; its HELP and TYPE lines remain.
    if (boardSize >= 0) out += "mirrapel_hscore_board_devices " + std::to_string(boardSize) + "\n";
    out += "# HELP mirrapel_hscore_open_connections Connections open now.\n"
           "# TYPE mirrapel_hscore_open_connections gauge\n"
           "mirrapel_hscore_open_connections " +
           std::to_string(openConnections) + "\n";
    if (catchUp) {
        out += "# HELP mirrapel_hscore_catchup_looks_total Looks for the rows other processes committed.\n"
               "# TYPE mirrapel_hscore_catchup_looks_total counter\n"
               "mirrapel_hscore_catchup_looks_total " +
               std::to_string(catchUp->looks) +
               "\n"
               "# HELP mirrapel_hscore_catchup_rows_total Rows those looks read.\n"
               "# TYPE mirrapel_hscore_catchup_rows_total counter\n"
               "mirrapel_hscore_catchup_rows_total " +
               std::to_string(catchUp->rows) + "\n";
    }
    return out;
}

} // namespace hscore
