/*
 * Records live in one vector and are named by index, reached by token through the slot map and by
 * rank through the treap. raise() and erase() look up the slot first, then relink the record with
 * split() and merge(), which keep the subtree sizes that rankOf() counts with. Both structures
 * must change together: a record in use sits in one slot and at one place in the treap, and an
 * erased one waits in free_. Random priorities keep the expected depth logarithmic, which also
 * bounds the recursion.
 */
#include "server/hscore/DeviceBoard.h"

#include <algorithm>
#include <cstring>

namespace hscore {

bool DeviceBoard::before(std::uint32_t a, std::int32_t best, std::int64_t reached) const {
    const Node& n = nodes_[a];
    return n.best > best || (n.best == best && n.reached < reached);
}

// Needs the children's sizes to be right already, so relinking calls it from the bottom up.
void DeviceBoard::update(std::uint32_t n) {
    nodes_[n].size = 1 + sizeOf(nodes_[n].left) + sizeOf(nodes_[n].right);
}

void DeviceBoard::split(std::uint32_t t, std::int32_t best, std::int64_t reached, std::uint32_t& l,
                        std::uint32_t& r) {
    if (t == kNil) {
        l = r = kNil;
        return;
    }
    // The vector is not resized while the treap is relinked, so references
    // into it stay good.
    if (before(t, best, reached)) {
        // The child's index is passed by value, so the same link can serve as the output that
        // receives the trimmed subtree.
        split(nodes_[t].right, best, reached, nodes_[t].right, r);
        l = t;
    } else {
        split(nodes_[t].left, best, reached, l, nodes_[t].left);
        r = t;
    }
    update(t);
}

std::uint32_t DeviceBoard::merge(std::uint32_t l, std::uint32_t r) {
    if (l == kNil) return r;
    if (r == kNil) return l;
    // The higher priority becomes the root, which keeps the heap order; on a tie r goes on top.
    if (nodes_[l].priority > nodes_[r].priority) {
        nodes_[l].right = merge(nodes_[l].right, r);
        update(l);
        return l;
    }
    nodes_[r].left = merge(l, nodes_[r].left);
    update(r);
    return r;
}

// Old links are dropped first, so n must be out of the treap before this call.
void DeviceBoard::link(std::uint32_t n) {
    Node& node = nodes_[n];
    node.left = node.right = kNil;
    node.size = 1;
    std::uint32_t l = kNil;
    std::uint32_t r = kNil;
    split(root_, node.best, node.reached, l, r);
    root_ = merge(merge(l, n), r);
}

std::uint32_t DeviceBoard::unlink(std::uint32_t t, std::uint32_t n) {
    if (t == kNil) return kNil;
    if (t == n) return merge(nodes_[t].left, nodes_[t].right);
    // (best, reached) is unique on a board, so n's place decides the side.
    if (before(n, nodes_[t].best, nodes_[t].reached)) nodes_[t].left = unlink(nodes_[t].left, n);
    else nodes_[t].right = unlink(nodes_[t].right, n);
    update(t);
    return t;
}

// The mask works as a modulo only for a power of two, and the table must not be empty. Tokens that
// share their first 8 bytes share a home; slotOf() tells them apart by the full token.
std::size_t DeviceBoard::home(const Token& token) const {
    // Tokens are keyed hashes already; the multiply only spreads the bits
    // that index a table of this size.
    std::uint64_t word = 0;
    std::memcpy(&word, token.data(), sizeof word);
    return static_cast<std::size_t>((word * 0x9e3779b97f4a7c15ULL) >> 32) & (slots_.size() - 1);
}

// Ends because raise() keeps some slots empty.
std::size_t DeviceBoard::slotOf(const Token& token) const {
    std::size_t i = home(token);
    while (slots_[i] != kNil && nodes_[slots_[i]].token != token) i = (i + 1) & (slots_.size() - 1);
    return i;
}

void DeviceBoard::growSlots(std::size_t capacity) {
    // After the swap slots_ is the new, empty table, so slotOf() probes with the new mask. Records
    // stay where they are; just their indices are placed again.
    std::vector<std::uint32_t> old(capacity, kNil);
    old.swap(slots_);
    for (const std::uint32_t n : old) {
        if (n != kNil) slots_[slotOf(nodes_[n].token)] = n;
    }
}

std::optional<DeviceBoard::Best> DeviceBoard::find(const Token& token) const {
    if (slots_.empty()) return std::nullopt;
    const std::uint32_t n = slots_[slotOf(token)];
    if (n == kNil) return std::nullopt;
    return Best{nodes_[n].best, nodes_[n].reached};
}

bool DeviceBoard::raise(const Token& token, std::int32_t best, std::int64_t reached) {
    // At most three quarters of the slots taken, so that probes stay short.
    if ((size_ + 1) * 4 > slots_.size() * 3) growSlots(std::max<std::size_t>(16, slots_.size() * 2));
    // Looked up after the growth, which would have moved the slot. With 16 slots the 13th device
    // triggers it: 13 * 4 = 52 > 48.
    const std::size_t slot = slotOf(token);
    std::uint32_t n = slots_[slot];
    if (n != kNil) {
        if (best <= nodes_[n].best) return false;
        // Must come before best and reached change: unlink() finds its way down by the old values.
        root_ = unlink(root_, n);
    } else {
        if (!free_.empty()) {
            n = free_.back();
            free_.pop_back();
        } else {
            n = static_cast<std::uint32_t>(nodes_.size());
            nodes_.emplace_back();
        }
        // A xorshift step: a nonzero state never becomes zero, so the priorities keep varying.
        random_ ^= random_ << 13;
        random_ ^= random_ >> 7;
        random_ ^= random_ << 17;
        nodes_[n].token = token;
        nodes_[n].priority = static_cast<std::uint32_t>(random_ >> 32);
        slots_[slot] = n;
        ++size_;
    }
    nodes_[n].best = best;
    nodes_[n].reached = reached;
    link(n);
    return true;
}

bool DeviceBoard::erase(const Token& token) {
    if (slots_.empty()) return false;
    std::size_t i = slotOf(token);
    const std::uint32_t n = slots_[i];
    if (n == kNil) return false;
    root_ = unlink(root_, n);
    free_.push_back(n);
    --size_;
    // Linear probing without markers of the dead: the slots after it that
    // would no longer be reached from their home move back into the hole.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t j = (i + 1) & mask; slots_[j] != kNil; j = (j + 1) & mask) {
        const std::size_t k = home(nodes_[slots_[j]].token);
        // True when the home k lies cyclically after the hole i and up to j, so probing never
        // crosses the hole. With 16 slots, i = 15 and j = 0, an entry with home 0 stays and one
        // with home 15 moves.
        const bool reachable = i < j ? (k > i && k <= j) : (k > i || k <= j);
        if (reachable) continue;
        slots_[i] = slots_[j];
        i = j;
    }
    slots_[i] = kNil;
    return true;
}

void DeviceBoard::clear() {
    nodes_.clear();
    free_.clear();
    // The table keeps its capacity, but its indices would point into the emptied nodes_.
    std::fill(slots_.begin(), slots_.end(), kNil);
    size_ = 0;
    root_ = kNil;
}

void DeviceBoard::reserve(std::size_t devices) {
    nodes_.reserve(devices);
    // Doubling from 16 keeps a power of two: 100 devices need 256 slots, since 400 > 128 * 3.
    std::size_t capacity = std::max<std::size_t>(16, slots_.size());
    while (devices * 4 > capacity * 3) capacity *= 2;
    if (capacity > slots_.size()) growSlots(capacity);
}

std::int64_t DeviceBoard::rankOf(std::int32_t best, std::int64_t reached) const {
    std::int64_t above = 0;
    for (std::uint32_t t = root_; t != kNil;) {
        if (before(t, best, reached)) {
            // t and its whole left subtree come before the pair, so they are counted without a
            // visit. An equal pair goes left uncounted: with (50, 1), (40, 5) and (40, 9) on the
            // board, rankOf(40, 9) is 3.
            above += sizeOf(nodes_[t].left) + 1;
            t = nodes_[t].right;
        } else {
            t = nodes_[t].left;
        }
    }
    return above + 1;
}

// An in-order walk with path as its stack, holding the nodes whose left side is being visited. It
// stops at limit, so a short list from a large board does not walk the whole treap.
std::vector<std::pair<DeviceBoard::Token, std::int32_t>> DeviceBoard::first(std::size_t limit) const {
    std::vector<std::pair<Token, std::int32_t>> out;
    std::vector<std::uint32_t> path;
    std::uint32_t t = root_;
    while (out.size() < limit && (t != kNil || !path.empty())) {
        for (; t != kNil; t = nodes_[t].left) path.push_back(t);
        t = path.back();
        path.pop_back();
        out.emplace_back(nodes_[t].token, nodes_[t].best);
        t = nodes_[t].right;
    }
    return out;
}

} // namespace hscore
