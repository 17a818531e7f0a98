#pragma once
// Every device of a board in one compact table, for a store that keeps the
// whole board in memory beside the database that is the record (each
// PostgreSQL server process does). A device is one 40-byte record (its
// token's 12 bytes, its best and reached, and the links of an
// order-statistic treap over the board's order) and one 4-byte slot of an
// open-addressing map from token to record: some 50 bytes a device, where a
// hash map of strings beside a node-based tree took some 170.
//
// Ordered as the board is: higher best first, among equal bests the earlier
// reached first. Not thread-safe; its store serialises calls.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace hscore {

class DeviceBoard {
public:
    using Token = std::array<unsigned char, 12>;
    struct Best {
        std::int32_t best = 0;
        std::int64_t reached = 0;
    };

    [[nodiscard]] std::optional<Best> find(const Token& token) const;
    // Puts the device on the board or raises its best; a best at or below
    // the one held changes nothing, since bests only rise and a look may
    // bring an older view of a row. True when something changed.
    bool raise(const Token& token, std::int32_t best, std::int64_t reached);
    // False when the device was not on the board.
    bool erase(const Token& token);
    void clear();
    // Room for this many devices without moving the table, taken from the
    // system only as it is used.
    void reserve(std::size_t devices);

    // 1 + the number of devices ordered before (best, reached); the pair
    // itself need not be on the board.
    [[nodiscard]] std::int64_t rankOf(std::int32_t best, std::int64_t reached) const;
    [[nodiscard]] std::size_t size() const { return size_; }
    // The tokens and bests of the first limit devices, in board order.
    [[nodiscard]] std::vector<std::pair<Token, std::int32_t>> first(std::size_t limit) const;

private:
    static constexpr std::uint32_t kNil = 0xffffffffU;
    struct Node {
        Token token;
        std::int32_t best;
        std::int64_t reached;
        std::uint32_t left;
        std::uint32_t right;
        std::uint32_t size; // of the subtree
        std::uint32_t priority;
    };

    [[nodiscard]] bool before(std::uint32_t a, std::int32_t best, std::int64_t reached) const;
    [[nodiscard]] std::uint32_t sizeOf(std::uint32_t n) const { return n == kNil ? 0 : nodes_[n].size; }
    void update(std::uint32_t n);
    // The treap t split into the nodes ordered before (best, reached) and
    // the rest.
    void split(std::uint32_t t, std::int32_t best, std::int64_t reached, std::uint32_t& l, std::uint32_t& r);
    // Every node of l is ordered before every node of r.
    [[nodiscard]] std::uint32_t merge(std::uint32_t l, std::uint32_t r);
    void link(std::uint32_t n);
    [[nodiscard]] std::uint32_t unlink(std::uint32_t t, std::uint32_t n);

    [[nodiscard]] std::size_t home(const Token& token) const;
    [[nodiscard]] std::size_t slotOf(const Token& token) const; // its slot, or an empty one where it would go
    void growSlots(std::size_t capacity);

    std::vector<Node> nodes_;
    std::vector<std::uint32_t> free_; // records of erased devices, for reuse
    std::vector<std::uint32_t> slots_;
    std::size_t size_ = 0;
    std::uint32_t root_ = kNil;
    std::uint64_t random_ = 0x9e3779b97f4a7c15ULL;
};

} // namespace hscore
