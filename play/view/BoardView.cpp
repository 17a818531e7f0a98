/*
 * Shows the board through a fixed set of sprites, where a sprite's place in sprites_ is its cell's
 * index. Changes to the board appear as a new frame, a visibility switch or an action on a sprite,
 * and sprites are never swapped between cells. setBoardY() has to come before build(), which
 * computes the positions, and build() before the calls that touch sprites. The board is passed in
 * and only read, so callers change it themselves and then call here.
 */
#include "play/view/BoardView.h"

#include "engine/actions/Actions.h"
#include "engine/core/Node.h"
#include "engine/render/Sprite.h"
#include "play/view/TileActions.h"

#include <cassert>

namespace {
constexpr float kFirstCentreX = 68;
constexpr float kPitch = 76;
constexpr float kTouchLead = 40;
// The slide waits until the pair's spin is under way, then glides.
constexpr float kSlideWait = 0.3f;
// Together with the wait this makes 0.5 s, as long as the pair's spin in LinkEffect.cpp.
constexpr float kSlideTime = 0.2f;
constexpr eng::Color3B kHintGrey{166, 166, 166};
constexpr int kTileOrder = 1;
} // namespace

// The returned reference is to a static table, so it stays valid for callers to keep. The table
// has one slot beyond the kinds for the back.
const std::string& faceName(int kind) {
    // Made once: a reshuffle names a face for every tile it flips.
    static const std::array<std::string, board::kKinds + 1> names = [] {
        std::array<std::string, board::kKinds + 1> n;
        for (int k = 0; k < board::kKinds; ++k) n[static_cast<std::size_t>(k)] = "item-" + std::to_string(k + 1);
        n[board::kKinds] = "item";
        return n;
    }();
    if (kind < 0 || kind >= board::kKinds) return names[board::kKinds];
    return names[static_cast<std::size_t>(kind)];
}

eng::Vec2 BoardView::centreOf(board::Cell cell) const {
    return centreOf(static_cast<float>(cell.column), static_cast<float>(cell.row));
}

// Column 2 is centred at 68 + 152 = 220. Ring column -1 comes out at -8, left of the screen, which
// is why linkBarPoint() moves ring cells inward.
eng::Vec2 BoardView::centreOf(float column, float row) const {
    return {kFirstCentreX + kPitch * column, boardY_ + kPitch * row};
}

// For x = 104, (104 - 68 + 40) / 76 is exactly 1, so column 1 begins there; x = -40 gives -0.89,
// which is cut to column 0. The result can be off the grid and has to be checked before it goes to
// sprite().
board::Cell BoardView::cellUnder(eng::Vec2 location) const {
    // Truncation toward zero, not floor: touches up to 116 units before
    // column 0 (row 0) still land in it, as players of the game are used to.
    return {static_cast<int>((location.x - kFirstCentreX + kTouchLead) / kPitch),
            static_cast<int>((location.y - boardY_ + kTouchLead) / kPitch)};
}

// Empty cells get a sprite too, only hidden, so a later slide has one to use as its target. The
// layer holds the sprites and this class just points at them, so it must not outlive them.
void BoardView::build(eng::Node& layer, const board::Board& board) {
    for (int i = 0; i < board::kCells; ++i) {
        const board::Cell c = board::cellAt(i);
        eng::Sprite* tile = eng::Sprite::createWithSpriteFrame(tiles::frame("item"));
        assert(tile);
        layer.addChild(tile, kTileOrder);
        tile->setPosition(centreOf(c));
        tile->setVisible(board.hasTile(c));
        sprites_[static_cast<std::size_t>(i)] = tile;
    }
}

eng::Sprite* BoardView::sprite(board::Cell cell) const {
    assert(board::onGrid(cell));
    return sprites_[static_cast<std::size_t>(board::indexOf(cell))];
}

// The face changes halfway through the flip, 0.25 s after `delay` has passed. Visibility is left
// alone, so a hidden tile flips unseen.
void BoardView::flipTo(board::Cell cell, int kind, float delay) const {
    eng::Sprite* tile = sprite(cell);
    eng::ActionInterval* flip = tiles::tileFlip(tile, faceName(kind));
    if (delay > 0) {
        tile->runAction(eng::act::sequence({eng::act::delay(delay), flip}));
    } else {
        tile->runAction(flip);
    }
}

// Sets visibility both ways but leaves faces, positions and running actions as they are.
void BoardView::showTiles(const board::Board& board) const {
    for (int i = 0; i < board::kCells; ++i) {
        sprites_[static_cast<std::size_t>(i)]->setVisible(board.hasTile(board::cellAt(i)));
    }
}

void BoardView::hide(board::Cell cell) const { sprite(cell)->setVisible(false); }

void BoardView::slide(board::Slide slide, int kind) const {
    eng::Sprite* source = sprite(slide.from);
    eng::Sprite* target = sprite(slide.to);
    if (eng::SpriteFrame* face = tiles::frame(faceName(kind))) target->setSpriteFrame(face);
    target->setVisible(true);
    // The target starts on the source's cell with the source's face, so the swap of sprites cannot
    // be seen; the move then brings it back to its own centre.
    target->setPosition(centreOf(slide.from));
    target->runAction(eng::act::sequence({
        eng::act::delay(kSlideWait),
        eng::act::moveTo(kSlideTime, centreOf(slide.to)),
    }));
    // In a row of slides the order matters: with B to A and then C to B, B is hidden here and
    // shown again by the second call. The other way round, B would end up hidden with a tile on
    // it.
    source->setVisible(false);
}

void BoardView::showBacks(const board::Board& board) const {
    for (int i = 0; i < board::kCells; ++i) {
        if (board.hasTile(board::cellAt(i))) {
            eng::Sprite* tile = sprites_[static_cast<std::size_t>(i)];
            tile->runAction(tiles::tileFlip(tile, "item"));
        }
    }
}

// Faces come from the board, not from what the sprites showed before, so kinds that changed while
// face down turn up correctly.
void BoardView::showFaces(const board::Board& board) const {
    for (int i = 0; i < board::kCells; ++i) {
        const board::Cell c = board::cellAt(i);
        if (board.hasTile(c)) flipTo(c, board.kind(c));
    }
}

void BoardView::blink(board::Cell a, board::Cell b) const {
    for (board::Cell c : {a, b}) {
        eng::Action* blink = eng::act::repeatForever(eng::act::sequence({
            eng::act::tintTo(0.5f, kHintGrey),
            eng::act::delay(1.0f),
            eng::act::tintTo(0.5f, eng::Color3B::WHITE),
        }));
        // The tag goes on the outer repeating action, the one the sprite runs, so stopBlink() can
        // end it without stopping a flip.
        blink->setTag(tiles::kHintBlinkTag);
        sprite(c)->runAction(blink);
    }
}

void BoardView::stopBlink(board::Cell a, board::Cell b) const {
    for (board::Cell c : {a, b}) {
        eng::Sprite* tile = sprite(c);
        tile->stopActionsByTag(tiles::kHintBlinkTag);
        // Stopping leaves the tint wherever it was, between grey 166 and white 255, so the colour
        // is reset by hand.
        tile->setColor(eng::Color3B::WHITE);
    }
}

// Resets the colour only; a blink still running would tint its tile again, so it has to be ended
// with stopBlink().
void BoardView::whiten(const board::Board& board) const {
    for (int i = 0; i < board::kCells; ++i) {
        if (board.hasTile(board::cellAt(i))) sprites_[static_cast<std::size_t>(i)]->setColor(eng::Color3B::WHITE);
    }
}
