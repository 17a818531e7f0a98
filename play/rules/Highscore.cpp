// The finish dialog's submit button: send the best score, then handle the
// answer, which may come after this scene was replaced.

#include "play/ScenePlay.h"

#include "engine/platform/Settings.h"
#include "services/HighscoreExchange.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"

#include <string>

namespace {

/// The play scene's part of an answer. It touches no node, so it runs the
/// same whether or not the scene that sent the request still exists.
void handleAnswer(const eng::HttpResponse* response) {
    // The answer's text, rank and gift are one group in the store, so a
    // crash never leaves the new text beside the old gift.
    eng::Settings& store = eng::Settings::shared();
    eng::Settings::Transaction group(store);
    const std::optional<highscore::Answer> answer = highscore::readAnswer(response);
    if (!answer) return;

    // A missing or non-text gift member leaves the stored gift as it was.
    if (answer->gift) {
        const std::string& gift = *answer->gift;
        if (gift.empty()) {
            DataHolder::hasGift = false;
            store.setBool(keys::kHasGift, false);
            DataHolder::gift_url.clear();
            store.setString(keys::kGift, "");
        } else if (gift != DataHolder::gift_url) {
            DataHolder::hasGift = true;
            store.setBool(keys::kHasGift, true);
            DataHolder::gift_url = gift;
            store.setString(keys::kGift, gift);
        }
        // The same link again changes nothing: a cleared flag stays cleared.
    }
    group.commit();

    if (answer->page) TradeHelper::openHighscore(*answer->page);
}

} // namespace

void ScenePlay::postHighscoreSubmit() {
    // The answer may come after this scene was replaced: the handle says
    // whether the scene is still there, and the answer is read and stored
    // either way.
    eng::WeakPtr<ScenePlay> self(this);
    highscore::submit([self](const eng::HttpResponse* response) {
        if (ScenePlay* scene = self.get()) {
            scene->onHighscoreSubmit(response);
        } else {
            handleAnswer(response);
        }
    });
}

void ScenePlay::onHighscoreSubmit(const eng::HttpResponse* answer) { handleAnswer(answer); }
