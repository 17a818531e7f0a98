#pragma once
// Shared by the engine's core, action and input tests: a clean director per
// test, frames without a window, and nodes that record what happens to them.

#include "engine/context/EngineContext.h"
#include "engine/director/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace enginetest {

inline constexpr float kFrame = 1.0f / 60.0f;

/// The first frame (counting from 1) in which elapsed time accumulated in
/// float, frame by frame, reaches `seconds`: when the engine must act.
inline int framesUntil(float seconds, float dt = kFrame) {
    float elapsed = 0;
    int frames = 0;
    do {
        elapsed += dt;
        ++frames;
    } while (elapsed < seconds);
    return frames;
}

/// A node that appends its name to a shared log when drawn, stepped, entered
/// or left, as the test asks.
class RecordingNode : public eng::Node {
public:
    static RecordingNode* create(std::string name, std::shared_ptr<std::vector<std::string>> log) {
        auto* node = eng::makeAutoreleased<RecordingNode>();
        if (!node) return nullptr;
        node->name_ = std::move(name);
        node->log_ = std::move(log);
        return node;
    }
    void draw(eng::Renderer&, const eng::AffineTransform&) override { log_->push_back(name_); }
    void update(float) override {
        ++updates;
        if (logUpdates) log_->push_back("step " + name_);
    }
    void onEnter() override {
        Node::onEnter();
        ++enters;
    }
    void onExit() override {
        Node::onExit();
        ++exits;
    }
    int updates = 0;
    int enters = 0;
    int exits = 0;
    bool logUpdates = false;

protected:
    template <class T, class... A> friend T* eng::makeAutoreleased(A&&...);
    RecordingNode() = default;

private:
    std::string name_;
    std::shared_ptr<std::vector<std::string>> log_;
};

class EngineTest : public ::testing::Test {
protected:
    // A fresh engine per test, made before SetUp and gone after TearDown.
    eng::EngineContext engine;

    static eng::Director& director() { return eng::Director::shared(); }

    /// A running scene, entered at once.
    static eng::Scene* runScene() {
        eng::Scene* scene = eng::Scene::create();
        director().runWithScene(scene);
        return scene;
    }

    static void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) director().runFrame(dt, nullptr);
    }
};

} // namespace enginetest
