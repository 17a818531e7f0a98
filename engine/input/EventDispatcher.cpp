#include "engine/input/EventDispatcher.h"

#include "engine/core/Current.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

#include <algorithm>
#include <unordered_map>

namespace eng {

// Listeners live in shared entries: a dispatch in progress keeps the entries
// it took a snapshot of, so a handler that removes a listener (its own
// included) never destroys the function that is running.
struct EventDispatcher::Impl {
    struct Entry {
        ListenerId id;
        WeakPtr<Node> node; // dead once the node is gone
        TouchListener touch;
        KeyListener key;
        HoverListener hover;
        enum class Kind { Touch, Key, Hover } kind;
        bool removed = false;
    };
    using EntryPtr = std::shared_ptr<Entry>;

    std::vector<EntryPtr> listeners;
    ListenerId nextId = 1;
    std::vector<EntryPtr> claimed; // the listeners of the touch in progress

    static bool live(const EntryPtr& e) { return !e->removed && e->node; }

    // Moves the entries failing `keep` out of `from` into `gone`. Destroying
    // an entry destroys its handlers and what they captured, which may be a
    // node whose destructor comes back here: callers let `gone` die only
    // once the lists are whole again.
    template <class Keep> static void prune(std::vector<EntryPtr>& from, std::vector<EntryPtr>& gone, Keep keep) {
        std::vector<EntryPtr> kept;
        kept.reserve(from.size());
        for (EntryPtr& e : from) (keep(e) ? kept : gone).push_back(std::move(e));
        from.swap(kept);
    }

    template <class Match> void remove(Match match) {
        for (const EntryPtr& e : listeners) {
            if (match(*e)) e->removed = true;
        }
        std::vector<EntryPtr> gone;
        prune(listeners, gone, live);
        prune(claimed, gone, live);
    }

    // Every running key listener hears the key, in the order they were added.
    template <class Call> void eachKeyListener(Call call) {
        const std::vector<EntryPtr> snapshot = listeners;
        for (const EntryPtr& e : snapshot) {
            if (e->kind != Entry::Kind::Key || !live(e) || !e->node->isRunning()) continue;
            RefPtr<Node> keep(e->node.get());
            call(e->key);
        }
    }
};

namespace {

// Numbers the running scene's nodes in drawing order; invisible subtrees are
// not drawn and get no number.
void numberInDrawOrder(Node* node, std::unordered_map<const Node*, std::size_t>& order) {
    if (!node->isVisible()) return;
    const auto& kids = node->children();
    std::size_t i = 0;
    for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i) numberInDrawOrder(kids[i], order);
    order.emplace(node, order.size());
    for (; i < kids.size(); ++i) numberInDrawOrder(kids[i], order);
}

} // namespace

EventDispatcher* currentEventDispatcher() { return Current<EventDispatcher>::get(); }

EventDispatcher::EventDispatcher() : impl_(std::make_unique<Impl>()) {}

EventDispatcher::~EventDispatcher() = default;

EventDispatcher::ListenerId EventDispatcher::addTouchListener(Node* node, TouchListener listener) {
    assert(node);
    auto entry = std::make_shared<Impl::Entry>(
        Impl::Entry{impl_->nextId++, node, std::move(listener), {}, {}, Impl::Entry::Kind::Touch});
    impl_->listeners.push_back(entry);
    return entry->id;
}

EventDispatcher::ListenerId EventDispatcher::addKeyListener(Node* node, KeyListener listener) {
    assert(node);
    auto entry = std::make_shared<Impl::Entry>(
        Impl::Entry{impl_->nextId++, node, {}, std::move(listener), {}, Impl::Entry::Kind::Key});
    impl_->listeners.push_back(entry);
    return entry->id;
}

EventDispatcher::ListenerId EventDispatcher::addHoverListener(Node* node, HoverListener listener) {
    assert(node);
    auto entry = std::make_shared<Impl::Entry>(
        Impl::Entry{impl_->nextId++, node, {}, {}, std::move(listener), Impl::Entry::Kind::Hover});
    impl_->listeners.push_back(entry);
    return entry->id;
}

void EventDispatcher::removeListener(ListenerId id) {
    impl_->remove([id](const Impl::Entry& e) { return e.id == id; });
}

void EventDispatcher::removeListenersForNode(Node* node) {
    impl_->remove([node](const Impl::Entry& e) { return e.node.get() == node; });
}

void EventDispatcher::dispatchTouchBegan(const Touch& touch) {
    if (!enabled_) return;
    // One touch at a time: a new one waits until the claimed one has ended,
    // unless its listeners have all gone meanwhile.
    std::vector<Impl::EntryPtr> gone;
    Impl::prune(impl_->claimed, gone, [](const Impl::EntryPtr& e) { return Impl::live(e) && e->node->isRunning(); });
    if (!impl_->claimed.empty()) return;

    Scene* scene = touchRoot_ ? touchRoot_() : nullptr;
    if (!scene) return;
    std::unordered_map<const Node*, std::size_t> order;
    numberInDrawOrder(scene, order);

    struct Candidate {
        Impl::EntryPtr entry;
        std::size_t rank;
    };
    std::vector<Candidate> candidates;
    for (const Impl::EntryPtr& e : impl_->listeners) {
        Node* node = e->node.get();
        if (e->kind != Impl::Entry::Kind::Touch || !e->touch.onBegan || !node) continue;
        auto it = order.find(node);
        if (it == order.end() || !node->isRunning()) continue;
        candidates.push_back({e, it->second});
    }
    // Topmost first; listeners of one node in the order they were added.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& l, const Candidate& r) { return l.rank > r.rank; });

    std::vector<RefPtr<Node>> keep;
    keep.reserve(candidates.size());
    for (const Candidate& c : candidates) keep.emplace_back(c.entry->node.get());

    for (const Candidate& c : candidates) {
        const Impl::EntryPtr& e = c.entry;
        // An earlier handler may have removed, hidden or detached this one.
        if (!Impl::live(e) || !e->node->isRunning() || !e->node->isVisibleOnScreen()) continue;
        if (!e->touch.onBegan(touch)) continue;
        if (Impl::live(e)) impl_->claimed.push_back(e);
        if (e->touch.swallow) break;
    }
}

void EventDispatcher::dispatchTouchMoved(const Touch& touch) {
    if (!enabled_) return;
    const std::vector<Impl::EntryPtr> claimed = impl_->claimed;
    for (const Impl::EntryPtr& e : claimed) {
        if (!Impl::live(e) || !e->node->isRunning()) continue;
        RefPtr<Node> keep(e->node.get());
        if (e->touch.onMoved) e->touch.onMoved(touch);
    }
}

void EventDispatcher::dispatchTouchEnded(const Touch& touch) {
    if (!enabled_) return;
    std::vector<Impl::EntryPtr> claimed;
    claimed.swap(impl_->claimed);
    for (const Impl::EntryPtr& e : claimed) {
        if (!Impl::live(e) || !e->node->isRunning()) continue;
        RefPtr<Node> keep(e->node.get());
        if (e->touch.onEnded) e->touch.onEnded(touch);
    }
}

void EventDispatcher::cancelTouch() {
    std::vector<Impl::EntryPtr> claimed;
    claimed.swap(impl_->claimed);
    for (const Impl::EntryPtr& e : claimed) {
        if (!Impl::live(e)) continue;
        RefPtr<Node> keep(e->node.get());
        if (e->touch.onCancelled) e->touch.onCancelled({});
    }
}

bool EventDispatcher::dispatchHover(const Pointer& pointer) {
    if (!enabled_) return false;
    const std::vector<Impl::EntryPtr> snapshot = impl_->listeners;
    bool hand = false;
    for (const Impl::EntryPtr& e : snapshot) {
        if (e->kind != Impl::Entry::Kind::Hover || !Impl::live(e) || !e->node->isRunning()) continue;
        RefPtr<Node> keep(e->node.get());
        // Every listener hears it, so each can drop a look it gave before.
        const bool shown = e->node->isVisibleOnScreen();
        Pointer seen = pointer;
        if (!shown) seen.inside = false;
        if (e->hover.onHover && e->hover.onHover(seen) && shown) hand = true;
    }
    return hand;
}

void EventDispatcher::dispatchKeyPressed(KeyCode key) {
    if (!enabled_) return;
    impl_->eachKeyListener([key](const KeyListener& l) {
        if (l.onPressed) l.onPressed(key);
    });
}

void EventDispatcher::dispatchKeyReleased(KeyCode key) {
    if (!enabled_) return;
    impl_->eachKeyListener([key](const KeyListener& l) {
        if (l.onReleased) l.onReleased(key);
    });
}

} // namespace eng
