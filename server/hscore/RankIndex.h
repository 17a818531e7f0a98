#pragma once
// Ranks in logarithmic time: an order-statistic tree of every device's
// (best, reached) pair, kept in memory beside the database that is the
// record. Ordered as the board is: higher best first, among equal bests the
// earlier reached first. Not thread-safe; its store serialises calls.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace hscore {

class RankIndex {
public:
    RankIndex();
    ~RankIndex();
    RankIndex(RankIndex&&) noexcept;
    RankIndex& operator=(RankIndex&&) noexcept;

    // reached values are unique per device, so a pair is never in twice.
    // owner, when given, names the device (it must outlive its entry) and
    // comes back from first().
    void insert(std::int32_t best, std::int64_t reached, const std::string* owner = nullptr);
    // Does nothing when the pair is not in.
    void erase(std::int32_t best, std::int64_t reached);
    void clear();

    // 1 + the number of entries ordered before (best, reached); the pair
    // itself need not be in.
    [[nodiscard]] std::int64_t rankOf(std::int32_t best, std::int64_t reached) const;
    [[nodiscard]] std::size_t size() const;
    // The owners and bests of the first limit entries, in board order.
    [[nodiscard]] std::vector<std::pair<const std::string*, std::int32_t>> first(std::size_t limit) const;

private:
    struct Tree;
    std::unique_ptr<Tree> tree_;
};

} // namespace hscore
