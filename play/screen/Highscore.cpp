// The finish dialog's submit button: send the best score, then handle the
// answer, which may come after this scene was replaced.

#include "play/screen/PlayScreen.h"

#include "play/ScenePlay.h"

#include "engine/core/Log.h"
#include "services/HighscoreExchange.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"

#include <string>

namespace {

/// The play scene's part of an answer. It touches no node, so it runs the
/// same whether or not the scene that sent the request still exists.
void handleAnswer(const eng::HttpResponse* response) {
    const std::optional<highscore::Answer> answer = highscore::readAnswer(response, DataHolder::inform);
    if (!answer) return;
    // The answer's text, rank and gift are one group in the store, so a
    // crash never leaves the new text beside the old gift. A missing or
    // non-text gift member leaves the stored gift as it was.
    DataHolder::storeAnswer({answer->inform, answer->rank, answer->gift}, [](eng::WriteResult result) {
        if (result == eng::WriteResult::Refused) eng::log::error("play", "the highscore answer was not stored");
    });

    if (answer->page) TradeHelper::openHighscore(*answer->page);
}

} // namespace

void PlayScreen::postHighscoreSubmit() {
    // The answer may come after this scene was replaced; it is read and
    // stored either way, and touches no node of the scene.
    highscore::submit(DataHolder::highscore, [](const eng::HttpResponse* response) { handleAnswer(response); });
}
