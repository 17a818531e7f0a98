// The link effect of a match: the pair spins away and the path that joined
// it shows for a moment as thin bars from cell centre to cell centre. A path
// through the ring would run along the screen's edge or under the header;
// its ring column or row is drawn a few units inside the screen instead, and
// the bars above the header, so the player sees the whole path.

#include "play/view/LinkEffect.h"

#include "engine/actions/Actions.h"
#include "engine/render/NineSlice.h"
#include "play/view/BoardView.h"
#include "play/view/TileActions.h"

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

eng::Vec2 linkBarPoint(const BoardView& view, board::Cell cell, eng::Size screen) {
    eng::Vec2 at = view.centreOf(cell);
    if (cell.column < 0) at.x = kRingInset;
    if (cell.column >= board::kColumns) at.x = screen.width - kRingInset;
    if (cell.row < 0) at.y = kRingInset;
    if (cell.row >= board::kRows) at.y = screen.height - kRingInset;
    return at;
}

float barRotation(eng::Vec2 a, eng::Vec2 b) {
    // x difference first: an upright bar gets 0 and the angle grows
    // clockwise, as the engine rotates.
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    return static_cast<float>(std::atan2(dx, dy) * 57.29578);
}

void drawLinkEffect(eng::Node& layer, const BoardView& view, const board::Board& board, board::Cell first,
                    board::Cell second, const std::optional<board::LinkPath>& link, eng::Size screen) {
    for (board::Cell cell : {first, second}) {
        // The pair is already off the board; its cells still hold its kind.
        eng::Sprite* spin = eng::Sprite::createWithSpriteFrame(tiles::frame(faceName(board.kind(cell))));
        if (!spin) continue;
        layer.addChild(spin, kEffectZ);
        spin->setPosition(view.sprite(cell)->position());
        spin->runAction(eng::act::sequence({
            eng::act::spawn({
                eng::act::rotateBy(kSpinTime, 360),
                eng::act::easeQuarticOut(eng::act::fadeOut(kSpinTime)),
            }),
            eng::act::removeSelf(),
        }));
    }

    if (!link) return;
    const board::LinkPath& path = *link;
    for (int i = 0; i + 1 < path.count; ++i) {
        const eng::Vec2 p = linkBarPoint(view, path.points[static_cast<std::size_t>(i)], screen);
        const eng::Vec2 q = linkBarPoint(view, path.points[static_cast<std::size_t>(i + 1)], screen);
        const double dx = static_cast<double>(q.x) - p.x;
        const double dy = static_cast<double>(q.y) - p.y;
        const auto length = static_cast<int>(std::sqrt(dx * dx + dy * dy));
        eng::NineSliceSprite* bar =
            eng::NineSliceSprite::create(tiles::frame("ic-connect"), {kBarWidth, static_cast<float>(length)});
        if (!bar) continue;
        bar->setRotation(barRotation(p, q));
        bar->setPosition((p.x + q.x) / 2, (p.y + q.y) / 2);
        layer.addChild(bar, kBarZ);
        bar->runAction(eng::act::sequence({eng::act::delay(kBarLife), eng::act::removeSelf()}));
    }
}
