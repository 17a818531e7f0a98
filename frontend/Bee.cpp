#include "frontend/Bee.h"

#include "engine/actions/Actions.h"

#include <cstdlib>
#include <vector>

Bee* Bee::create(eng::SpriteFrame* frame) {
    Bee* bee = eng::makeAutoreleased<Bee>();
    if (!bee) return nullptr;
    if (frame) bee->setSpriteFrame(frame);
    bee->fly();
    return bee;
}

namespace {

// The two path shapes: each point is x = base + sign * rand() % 50 and
// y = rand() % spread + floor. The first wanders higher, the second stays low.
struct PathPoint {
    int xBase;
    int xSign;
    int yFloor;
};

constexpr PathPoint kHighPath[5] = {{1280, 1, 600}, {800, 1, 600}, {600, 1, 600}, {400, 1, 660}, {-200, 1, 600}};
constexpr PathPoint kLowPath[5] = {{1350, -1, 600}, {800, -1, 600}, {600, -1, 600}, {400, -1, 600}, {-200, 1, 600}};

} // namespace

void Bee::fly() {
    std::vector<eng::Vec2> points;
    points.reserve(5);
    const int choice = std::rand() % 100;
    const bool high = choice < 50;
    // Each draw into its own value, x before y: argument order is unspecified.
    const int startX = std::rand() % 100 + 1280;
    const int startY = std::rand() % 50 + 650;
    setPosition(static_cast<float>(startX), static_cast<float>(startY));
    const PathPoint* path = high ? kHighPath : kLowPath;
    const int ySpread = high ? 100 : 50;
    for (int i = 0; i < 5; ++i) {
        const int dx = std::rand() % 50;
        const int dy = std::rand() % ySpread;
        points.emplace_back(static_cast<float>(path[i].xBase + path[i].xSign * dx),
                            static_cast<float>(dy + path[i].yFloor));
    }
    const int seconds = std::rand() % 5 + 10;
    runAction(eng::act::sequence({
        eng::act::catmullRomTo(static_cast<float>(seconds), std::move(points)),
        eng::act::callFunc([this] { fly(); }),
    }));
}
