/*
 * Answers rank queries by counting how many keys sort before a given one in a balanced tree.
 * insert, erase and rankOf build their key through keyOf, so the same pair means the same entry in
 * each, and first walks that order and negates the bests back. The owner pointer is only carried
 * along and plays no part in the order.
 */
#include "server/hscore/RankIndex.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <functional>
#include <utility>

namespace hscore {

namespace {

// Negated best first, so that ascending order is the board's order.
using Key = std::pair<std::int64_t, std::int64_t>;
// Widened before negating, since the lowest 32-bit value has no 32-bit negation.
Key keyOf(std::int32_t best, std::int64_t reached) { return {-static_cast<std::int64_t>(best), reached}; }

} // namespace

// A red-black tree whose nodes know their subtree sizes: order_of_key walks
// one root-to-leaf path.
struct RankIndex::Tree {
    __gnu_pbds::tree<Key, const std::string*, std::less<Key>, __gnu_pbds::rb_tree_tag,
                     __gnu_pbds::tree_order_statistics_node_update>
        set;
};

RankIndex::RankIndex() : tree_(std::make_unique<Tree>()) {}
// Defined here, where Tree is complete, as unique_ptr needs for deleting it.
RankIndex::~RankIndex() = default;
RankIndex::RankIndex(RankIndex&&) noexcept = default;
RankIndex& RankIndex::operator=(RankIndex&&) noexcept = default;

void RankIndex::insert(std::int32_t best, std::int64_t reached, const std::string* owner) {
    tree_->set.insert({keyOf(best, reached), owner});
}

void RankIndex::erase(std::int32_t best, std::int64_t reached) { tree_->set.erase(keyOf(best, reached)); }

void RankIndex::clear() { tree_->set.clear(); }

std::int64_t RankIndex::rankOf(std::int32_t best, std::int64_t reached) const {
    // With (500, 1), (500, 4) and (300, 2) in, the key of (500, 4) has one key before it, so its
    // rank is 2.
    return static_cast<std::int64_t>(tree_->set.order_of_key(keyOf(best, reached))) + 1;
}

std::size_t RankIndex::size() const { return tree_->set.size(); }

std::vector<std::pair<const std::string*, std::int32_t>> RankIndex::first(std::size_t limit) const {
    std::vector<std::pair<const std::string*, std::int32_t>> out;
    for (auto it = tree_->set.begin(); it != tree_->set.end() && out.size() < limit; ++it) {
        out.emplace_back(it->second, static_cast<std::int32_t>(-it->first.first));
    }
    return out;
}

} // namespace hscore
