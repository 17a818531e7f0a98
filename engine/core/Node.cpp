/*
 * Implements the node tree and what depends on a node's place in it: draw order, transforms,
 * inherited colour and the enter/exit lifecycle. Children stay unsorted after a change that may
 * break their order, and the next ordered read sorts them. Enter, exit and cleanup walk a retained
 * snapshot, because overrides may edit the tree meanwhile. Transforms and displayed colours are
 * computed from the parent chain on each call, with nothing cached. Actions and scheduled steps
 * are forwarded to the current NodeServices and dropped when there is none.
 */
#include "engine/core/Node.h"

#include "engine/core/NodeServices.h"
#include "engine/core/Scene.h"

#include <algorithm>
#include <array>
#include <numbers>

namespace eng {

Node::Node() = default;

Node::~Node() {
    // A node that goes away takes its actions, steps and listeners with it, so
    // nothing is left holding a dangling target.
    if (NodeServices* services = nodeServices()) services->forget(*this);
    // Let go of the children only once none points back here any more.
    std::vector<RefPtr<Node>> children = std::move(children_);
    // A child that someone else still holds outlives this node, so its back pointer must not be
    // left dangling.
    for (const RefPtr<Node>& child : children) child->parent_ = nullptr;
}

Node* Node::create() { return makeAutoreleased<Node>(); }

// --- tree -----------------------------------------------------------------

void Node::addChild(Node* child, int localZOrder) {
    assert(child && "addChild of null");
    assert(!child->parent_ && "child already has a parent");
    assert(child != this);
    child->parent_ = this;
    child->z_ = localZOrder;
    child->arrival_ = nextArrival_++;
    // Adding on top of the highest z keeps the order; anything else sorts later.
    if (!children_.empty() && children_.back()->z_ > localZOrder) childrenDirty_ = true;
    children_.push_back(child);
    // Runs last, so that an onEnter override already finds the child linked and listed under its
    // parent.
    if (running_) child->onEnter();
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    assert(child);
    // The tag is set before the child is added, so its onEnter can already rely on it.
    child->tag_ = tag;
    addChild(child, localZOrder);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    // The child may be destroyed by the final release; hold it until done.
    RefPtr<Node> keep(child);
    // onExit and cleanup run while parent_ is still set, so overrides can still reach the parent.
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    // onExit overrides may have changed the list; search again.
    auto it = std::find_if(children_.rbegin(), children_.rend(),
                           [child](const RefPtr<Node>& c) { return c.get() == child; });
    // An onExit or cleanup override has already taken the child out, so there is nothing left to
    // unlink.
    if (it == children_.rend()) return;
    child->parent_ = nullptr;
    // A reverse iterator's base() is one past its element; stepping on by one first gives the
    // forward iterator to the child itself.
    children_.erase(std::next(it).base());
}

void Node::removeFromParent(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    while (!children_.empty()) removeChild(children_.back().get(), cleanup);
}

NodeList Node::children() const {
    if (childrenDirty_) sortChildren();
    return NodeList(children_);
}

void Node::sortChildren() const {
    // Each add or z change takes a fresh arrival number from the parent, so no two siblings
    // compare equal and an unstable sort still gives one definite order.
    std::sort(children_.begin(), children_.end(), [](const RefPtr<Node>& l, const RefPtr<Node>& r) {
        return l->z_ != r->z_ ? l->z_ < r->z_ : l->arrival_ < r->arrival_;
    });
    childrenDirty_ = false;
}

// Copies the references as well as the order, so a walk over the result survives edits to the list
// and keeps each child alive until it ends.
std::vector<RefPtr<Node>> Node::childSnapshot() const {
    if (childrenDirty_) sortChildren();
    return children_;
}

// Searches direct children only and does not sort first, so with duplicate tags the match depends
// on the current storage order.
Node* Node::childByTag(int tag) const {
    for (const RefPtr<Node>& child : children_) {
        if (child->tag_ == tag) return child.get();
    }
    return nullptr;
}

void Node::setLocalZOrder(int z) {
    z_ = z;
    // A reordered node goes on top of its new z group, as if added again.
    if (parent_) {
        arrival_ = parent_->nextArrival_++;
        parent_->childrenDirty_ = true;
    }
}

Scene* Node::scene() const {
    const Node* root = this;
    while (root->parent_) root = root->parent_;
    // The topmost ancestor decides: a detached subtree has a plain node as its root, and the cast
    // then gives null.
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

// --- transform ---------------------------------------------------------------

void Node::setPosition(Vec2 p) { position_ = p; }
void Node::setAnchorPoint(Vec2 a) { anchor_ = a; }
void Node::setContentSize(Size s) { size_ = s; }
void Node::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
}
void Node::setRotation(float degreesClockwise) { rotation_ = degreesClockwise; }

AffineTransform Node::nodeToParentTransform() const {
    AffineTransform t;
    if (rotation_ == 0) {
        t.a = scaleX_;
        t.d = scaleY_;
    } else {
        // Clockwise on a y-up screen is a negative mathematical angle.
        const float radians = rotation_ * std::numbers::pi_v<float> / 180.0f;
        const float cs = std::cos(radians);
        const float sn = std::sin(radians);
        t.a = scaleX_ * cs;
        t.b = -scaleX_ * sn;
        t.c = scaleY_ * sn;
        t.d = scaleY_ * cs;
    }
    // The translation is chosen so that the anchor lands on the pivot whatever the scale or
    // rotation. For size 100x50, anchor (0.5, 0.5), position (200, 100) and scale 2, the anchor is
    // (50, 25) and the translation (100, 50). With ignoreAnchor_ the pivot becomes (250, 125), so
    // at scale 1 the lower-left corner sits exactly at the position.
    const Vec2 anchorInPoints{anchor_.x * size_.width, anchor_.y * size_.height};
    const Vec2 pivot = ignoreAnchor_ ? position_ + anchorInPoints : position_;
    t.tx = pivot.x - (t.a * anchorInPoints.x + t.c * anchorInPoints.y);
    t.ty = pivot.y - (t.b * anchorInPoints.x + t.d * anchorInPoints.y);
    return t;
}

AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    // Each ancestor goes on the outside, since a point passes through the nearest parent first.
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform().concat(t);
    return t;
}

// If this node or an ancestor has a zero scale, the inverse is all zeros and the answer is (0, 0)
// for any point.
Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const {
    return nodeToWorldTransform().inverted().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(Vec2 localPoint) const { return nodeToWorldTransform().apply(localPoint); }

Rect Node::boundingBox() const {
    const AffineTransform t = nodeToParentTransform();
    // All four corners are needed because rotation or negative scale can make any of them the
    // extreme. A 100x50 node turned 90 degrees about a zero anchor at the origin spans x 0 to 50
    // and y -100 to 0.
    const std::array<Vec2, 4> corners{t.apply({0, 0}), t.apply({size_.width, 0}),
                                      t.apply({size_.width, size_.height}), t.apply({0, size_.height})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// --- look --------------------------------------------------------------------

bool Node::isVisibleOnScreen() const {
    for (const Node* n = this; n; n = n->parent_) {
        if (!n->visible_) return false;
    }
    return true;
}

namespace {
std::uint8_t multiply(std::uint8_t a, std::uint8_t b) {
    // Adding 127 rounds to nearest and keeps 255 neutral: 255 with b gives b, and 128 with 128
    // gives 64.
    return static_cast<std::uint8_t>((static_cast<unsigned>(a) * b + 127) / 255);
}
} // namespace

std::uint8_t Node::displayedOpacity() const {
    // The flag is read on the parent, not on this node, and the recursion stops at the first
    // parent that has it off.
    if (parent_ && parent_->cascadeOpacity_) return multiply(opacity_, parent_->displayedOpacity());
    return opacity_;
}

Color3B Node::displayedColor() const {
    if (parent_ && parent_->cascadeColor_) {
        const Color3B p = parent_->displayedColor();
        return {multiply(color_.r, p.r), multiply(color_.g, p.g), multiply(color_.b, p.b)};
    }
    return color_;
}

// --- actions -----------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // Without services the action is not started, yet the caller still gets its pointer back.
    if (NodeServices* services = nodeServices()) services->runAction(*this, *action);
    return action;
}

void Node::stopAllActions() {
    if (NodeServices* services = nodeServices()) services->stopAllActions(*this);
}

void Node::stopAction(Action* action) {
    if (NodeServices* services = nodeServices(); services && action) services->stopAction(*this, *action);
}

void Node::stopActionsByTag(int tag) {
    if (NodeServices* services = nodeServices()) services->stopActionsByTag(*this, tag);
}

std::size_t Node::numberOfRunningActions() const {
    const NodeServices* services = nodeServices();
    return services ? services->runningActions(*this) : 0;
}

// --- per-frame step --------------------------------------------------------------

void Node::scheduleUpdate() {
    if (NodeServices* services = nodeServices()) services->scheduleUpdate(*this);
    updateScheduled_ = true;
}

void Node::unscheduleUpdate() {
    if (!updateScheduled_) return;
    if (NodeServices* services = nodeServices()) services->unscheduleUpdate(*this);
    updateScheduled_ = false;
}

void Node::scheduleOnce(std::function<void()> fn, float delaySeconds) {
    if (NodeServices* services = nodeServices()) services->scheduleOnce(*this, std::move(fn), delaySeconds);
}

// --- lifecycle ---------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children are walked, so a child added from within an onEnter call is entered
    // at once by addChild.
    running_ = true;
    // A child's onEnter may add or remove siblings; walk a retained copy and
    // skip whoever has left or was already entered by addChild.
    for (const RefPtr<Node>& child : childSnapshot()) {
        if (child->parent_ == this && !child->running_) child->onEnter();
    }
}

void Node::onExit() {
    for (const RefPtr<Node>& child : childSnapshot()) {
        if (child->parent_ == this && child->running_) child->onExit();
    }
    // Cleared only after the children have left, so their onExit still sees a running parent.
    running_ = false;
}

void Node::cleanup() {
    stopAllActions();
    // This also drops the per-frame update, hence the flag reset below.
    if (NodeServices* services = nodeServices()) services->unscheduleAll(*this);
    updateScheduled_ = false;
    for (const RefPtr<Node>& child : childSnapshot()) child->cleanup();
}

// --- drawing -------------------------------------------------------------------------

void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld) {
    if (!visible_) return;
    const AffineTransform toWorld = parentToWorld.concat(nodeToParentTransform());
    const auto& kids = children();
    std::size_t i = 0;
    // The list is sorted by z, so one index splits it: with z of -1, 0 and 2, the order is -1,
    // this node, 0, 2.
    for (; i < kids.size() && kids[i]->z_ < 0; ++i) kids[i]->visit(renderer, toWorld);
    draw(renderer, toWorld);
    for (; i < kids.size(); ++i) kids[i]->visit(renderer, toWorld);
}

} // namespace eng
