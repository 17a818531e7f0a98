#include "server/hscore/RankIndex.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <functional>
#include <utility>

namespace hscore {

namespace {

// Negated best first, so that ascending order is the board's order.
using Key = std::pair<std::int64_t, std::int64_t>;
Key keyOf(std::int32_t best, std::int64_t reached) { return {-static_cast<std::int64_t>(best), reached}; }

} // namespace

// A red-black tree whose nodes know their subtree sizes: order_of_key walks
// one root-to-leaf path.
struct RankIndex::Tree {
    __gnu_pbds::tree<Key, __gnu_pbds::null_type, std::less<Key>, __gnu_pbds::rb_tree_tag,
                     __gnu_pbds::tree_order_statistics_node_update>
        set;
};

RankIndex::RankIndex() : tree_(std::make_unique<Tree>()) {}
RankIndex::~RankIndex() = default;
RankIndex::RankIndex(RankIndex&&) noexcept = default;
RankIndex& RankIndex::operator=(RankIndex&&) noexcept = default;

void RankIndex::insert(std::int32_t best, std::int64_t reached) { tree_->set.insert(keyOf(best, reached)); }

void RankIndex::erase(std::int32_t best, std::int64_t reached) { tree_->set.erase(keyOf(best, reached)); }

void RankIndex::clear() { tree_->set.clear(); }

std::int64_t RankIndex::rankOf(std::int32_t best, std::int64_t reached) const {
    return static_cast<std::int64_t>(tree_->set.order_of_key(keyOf(best, reached))) + 1;
}

std::size_t RankIndex::size() const { return tree_->set.size(); }

} // namespace hscore
