// The menu's highscore button: submit the best score, then show what the
// server answered on the badge and the ticker.

#include "frontend/SceneMenu.h"

#include "engine/core/Log.h"
#include "engine/render/Label.h"
#include "services/HighscoreExchange.h"
#include "services/TradeHelper.h"
#include "state/DataHolder.h"

void SceneMenu::postHighscoreSubmit() {
    // The answer can come after this menu was replaced: hold it weakly.
    eng::WeakPtr<SceneMenu> self(this);
    highscore::submit(DataHolder::highscore,
                      [self](const eng::HttpResponse* answer) { onHighscoreSubmit(self, answer); });
}

void SceneMenu::onHighscoreSubmit(const eng::WeakPtr<SceneMenu>& menu, const eng::HttpResponse* answer) {
    const std::optional<highscore::Answer> read = highscore::readAnswer(answer, DataHolder::inform);
    if (!read) return;
    // The menu shows what the answer says even when the store refuses it: it
    // is the server's news, not the player's progress.
    DataHolder::storeAnswer({read->inform, read->rank, std::nullopt}, [](eng::WriteResult result) {
        if (result == eng::WriteResult::Refused) eng::log::error("menu", "the highscore answer was not stored");
    });
    if (SceneMenu* live = menu.get()) {
        if (read->inform && live->informLabel) live->informLabel->setString(*read->inform);
        live->updateRankBadge(read->rank);
    }
    if (read->page) TradeHelper::openHighscore(*read->page);
}
