// The link effect of a match: the pair spins away and the path that joined
// it shows for a moment as thin bars from cell centre to cell centre. A path
// through the ring would run along the screen's edge or under the header;
// its ring column or row is drawn a few units inside the screen instead, and
// the bars above the header, so the player sees the whole path.

#include "engine/render/NineSlice.h"
#include "play/ScenePlay.h"
#include "play/board/BoardActions.h"

#include <cmath>

namespace {
constexpr float kSpinTime = 0.5f;
constexpr float kBarLife = 0.3f;
constexpr float kBarWidth = 5;
constexpr int kEffectZ = 1;
// Above the header, which shares the order but was added before.
constexpr int kBarZ = 2;
// How far inside the screen's edge a ring column or row is drawn.
constexpr float kRingInset = 6;
} // namespace

Point2 ScenePlay::linkBarPoint(Point2 cell) const {
    Point2 at = convertToPointGame(cell);
    if (cell.x < 0) at.x = kRingInset;
    if (cell.x >= kColumns) at.x = winSize.width - kRingInset;
    if (cell.y < 0) at.y = kRingInset;
    if (cell.y >= kRows) at.y = winSize.height - kRingInset;
    return at;
}

float ScenePlay::getAngleRotateTowVector(Point2 a, Point2 b) {
    // x difference first: an upright bar gets 0 and the angle grows
    // clockwise, as the engine rotates.
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    return static_cast<float>(std::atan2(dx, dy) * 57.29578);
}

void ScenePlay::drawEffectLink() {
    for (Point2 cell : {choosePoint1, choosePoint2}) {
        // The cell sprites are already hidden; their tags still name the kinds.
        const eng::Sprite* tile = cellSprite(cell);
        eng::Sprite* spin =
            eng::Sprite::createWithSpriteFrame(board::frame(itemNames[static_cast<std::size_t>(tile->tag())]));
        if (!spin) continue;
        addChild(spin, kEffectZ);
        spin->setPosition(tile->position());
        spin->runAction(eng::act::sequence({
            eng::act::spawn({
                eng::act::rotateBy(kSpinTime, 360),
                eng::act::easeQuarticOut(eng::act::fadeOut(kSpinTime)),
            }),
            eng::act::removeSelf(),
        }));
    }

    for (int i = 0; i + 1 < pointLinkCount; ++i) {
        const Point2 p = linkBarPoint(pointLink[static_cast<std::size_t>(i)]);
        const Point2 q = linkBarPoint(pointLink[static_cast<std::size_t>(i + 1)]);
        const double dx = static_cast<double>(q.x) - p.x;
        const double dy = static_cast<double>(q.y) - p.y;
        const auto length = static_cast<int>(std::sqrt(dx * dx + dy * dy));
        eng::NineSliceSprite* bar =
            eng::NineSliceSprite::create(board::frame("ic-connect"), {kBarWidth, static_cast<float>(length)});
        if (!bar) continue;
        bar->setRotation(getAngleRotateTowVector(p, q));
        bar->setPosition((p.x + q.x) / 2, (p.y + q.y) / 2);
        addChild(bar, kBarZ);
        bar->runAction(eng::act::sequence({eng::act::delay(kBarLife), eng::act::removeSelf()}));
    }
}
