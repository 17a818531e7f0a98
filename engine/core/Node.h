#pragma once
// The scene-graph node: a transform, a colour, children ordered by z, actions
// and a per-frame step. Parents hold their children (a reference each);
// `parent()` is a plain back pointer.
//
// Transform: position is where the anchor point sits in the parent's space;
// the anchor is a fraction of the content size; rotation is in degrees,
// clockwise; scale applies around the anchor.

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace eng {

class Action;
class Renderer;
class Scene;

class Node;

/// A node's children in drawing order, read as plain pointers (the node owns
/// them). Valid until the node's children change.
class NodeList {
public:
    using Storage = std::vector<RefPtr<Node>>;

    class iterator {
    public:
        using iterator_concept = std::bidirectional_iterator_tag;
        using iterator_category = std::input_iterator_tag; // it yields values, not references
        using value_type = Node*;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Node*;
        iterator() = default;
        explicit iterator(Storage::const_iterator at) : at_(at) {}
        Node* operator*() const { return at_->get(); }
        iterator& operator++() {
            ++at_;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++at_;
            return before;
        }
        iterator& operator--() {
            --at_;
            return *this;
        }
        iterator operator--(int) {
            iterator before = *this;
            --at_;
            return before;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

    private:
        Storage::const_iterator at_;
    };

    explicit NodeList(const Storage& children) : children_(&children) {}
    [[nodiscard]] iterator begin() const { return iterator(children_->begin()); }
    [[nodiscard]] iterator end() const { return iterator(children_->end()); }
    [[nodiscard]] std::reverse_iterator<iterator> rbegin() const { return std::reverse_iterator(end()); }
    [[nodiscard]] std::reverse_iterator<iterator> rend() const { return std::reverse_iterator(begin()); }
    [[nodiscard]] std::size_t size() const { return children_->size(); }
    [[nodiscard]] bool empty() const { return children_->empty(); }
    [[nodiscard]] Node* operator[](std::size_t i) const { return (*children_)[i].get(); }
    [[nodiscard]] Node* front() const { return children_->front().get(); }
    [[nodiscard]] Node* back() const { return children_->back().get(); }

private:
    const Storage* children_;
};

class Node : public Ref {
public:
    static Node* create();
    /// Second construction step of `makeAutoreleased`; false aborts creation.
    virtual bool init() { return true; }

    // --- tree -------------------------------------------------------------
    /// Adds `child` (the parent holds it) above the children of lower or equal z.
    void addChild(Node* child, int localZOrder = 0);
    void addChild(Node* child, int localZOrder, int tag);
    /// Removes `child` and lets go of it; with `cleanup` its actions and steps
    /// (and those of its subtree) are stopped.
    void removeChild(Node* child, bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    [[nodiscard]] Node* parent() const { return parent_; }
    /// Children in drawing order (z, then order of adding).
    [[nodiscard]] NodeList children() const;
    [[nodiscard]] Node* childByTag(int tag) const;
    [[nodiscard]] int localZOrder() const { return z_; }
    /// Also moves the node on top of the siblings of its new z.
    void setLocalZOrder(int z);
    /// The scene this node is in, or null while detached.
    [[nodiscard]] Scene* scene() const;

    // --- transform ----------------------------------------------------------
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition({x, y}); }
    [[nodiscard]] Vec2 position() const { return position_; }
    void setPositionX(float x) { setPosition({x, position_.y}); }
    void setPositionY(float y) { setPosition({position_.x, y}); }
    void setAnchorPoint(Vec2 a);
    [[nodiscard]] Vec2 anchorPoint() const { return anchor_; }
    virtual void setContentSize(Size s);
    [[nodiscard]] Size contentSize() const { return size_; }
    void setScale(float s) { setScale(s, s); }
    void setScale(float sx, float sy);
    void setScaleX(float sx) { setScale(sx, scaleY_); }
    void setScaleY(float sy) { setScale(scaleX_, sy); }
    [[nodiscard]] float scaleX() const { return scaleX_; }
    [[nodiscard]] float scaleY() const { return scaleY_; }
    void setRotation(float degreesClockwise);
    [[nodiscard]] float rotation() const { return rotation_; }

    /// Local to parent space.
    [[nodiscard]] AffineTransform nodeToParentTransform() const;
    /// Local to world (scene) space.
    [[nodiscard]] AffineTransform nodeToWorldTransform() const;
    [[nodiscard]] Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    [[nodiscard]] Vec2 convertToWorldSpace(Vec2 localPoint) const;
    /// The content rectangle transformed into the parent's space (axis-aligned hull).
    [[nodiscard]] Rect boundingBox() const;

    // --- look ---------------------------------------------------------------
    void setVisible(bool v) { visible_ = v; }
    [[nodiscard]] bool isVisible() const { return visible_; }
    /// Visible itself and every ancestor visible.
    [[nodiscard]] bool isVisibleOnScreen() const;
    void setTag(int t) { tag_ = t; }
    [[nodiscard]] int tag() const { return tag_; }
    void setName(std::string n) { name_ = std::move(n); }
    [[nodiscard]] const std::string& name() const { return name_; }
    virtual void setColor(Color3B c) { color_ = c; }
    [[nodiscard]] Color3B color() const { return color_; }
    virtual void setOpacity(std::uint8_t o) { opacity_ = o; }
    [[nodiscard]] std::uint8_t opacity() const { return opacity_; }
    /// When on, children multiply this node's displayed opacity/colour into theirs.
    void setCascadeOpacity(bool on) { cascadeOpacity_ = on; }
    void setCascadeColor(bool on) { cascadeColor_ = on; }
    [[nodiscard]] std::uint8_t displayedOpacity() const;
    [[nodiscard]] Color3B displayedColor() const;

    // --- actions ------------------------------------------------------------
    /// Starts `action` on this node (retained by the action manager). Returns it.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionsByTag(int tag);
    [[nodiscard]] std::size_t numberOfRunningActions() const;

    // --- per-frame step -----------------------------------------------------
    /// From now on `update(dt)` runs every frame while the node is running.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float /*dt*/) {}
    /// Runs `fn` once after `delaySeconds` of frames (0 = next frame's step).
    void scheduleOnce(std::function<void()> fn, float delaySeconds);

    // --- lifecycle ------------------------------------------------------------
    /// Called when the node's scene becomes the running scene (or the node is
    /// added to a running tree). Overrides must call the base.
    virtual void onEnter();
    /// Called when it leaves. Overrides must call the base.
    virtual void onExit();
    [[nodiscard]] bool isRunning() const { return running_; }
    /// Stops actions and steps of this node and its subtree.
    virtual void cleanup();

    // --- drawing ------------------------------------------------------------
    /// Draws the subtree: children below z 0, itself, the rest.
    virtual void visit(Renderer& renderer, const AffineTransform& parentToWorld);
    /// Draws this node alone; plain nodes draw nothing.
    virtual void draw(Renderer& /*renderer*/, const AffineTransform& /*toWorld*/) {}

    /// Layers and scenes: `position` is the lower-left corner rather than the
    /// anchor's place; rotation and scale still pivot on the anchor.
    void setIgnoreAnchorPointForPosition(bool on) { ignoreAnchor_ = on; }
    [[nodiscard]] bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

protected:
    // Construction goes through create() / makeAutoreleased; subclasses keep
    // their constructors protected and befriend makeAutoreleased likewise.
    template <class T, class... A> friend T* makeAutoreleased(A&&...);
    Node();
    ~Node() override;

private:
    void sortChildren() const;
    [[nodiscard]] std::vector<RefPtr<Node>> childSnapshot() const;

    Node* parent_ = nullptr;
    mutable std::vector<RefPtr<Node>> children_;
    mutable bool childrenDirty_ = false;
    unsigned long arrival_ = 0; // order of adding, breaks z ties
    unsigned long nextArrival_ = 0;
    int z_ = 0;
    int tag_ = -1;
    std::string name_;
    Vec2 position_;
    Vec2 anchor_;
    Size size_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool visible_ = true;
    bool running_ = false;
    bool cascadeOpacity_ = false;
    bool cascadeColor_ = false;
    bool updateScheduled_ = false;
    bool ignoreAnchor_ = false;
    Color3B color_;
    std::uint8_t opacity_ = 255;
};

} // namespace eng
