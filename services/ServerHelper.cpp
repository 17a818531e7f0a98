#include "services/ServerHelper.h"

#include "engine/platform/Http.h"
#include "services/BuildSettings.h"

std::string ServerHelper::getHighScore(const std::string& deviceId, const std::string& gameId, int version, int gr,
                                       int score, const std::string& p) {
    // Only the texts need encoding; a device identifier from another host
    // could hold '&' or '=' and would otherwise split the body.
    const auto enc = eng::HttpClient::percentEncode;
    return "Di=" + enc(deviceId) + "&Gi=" + enc(gameId) + "&Gv=" + std::to_string(version) +
           "&Gr=" + std::to_string(gr) + "&Dt=0&S=" + std::to_string(score) + "&P=" + enc(p);
}

std::string ServerHelper::getStore() { return std::string(settings::StoreServiceUrl) + "?store=0"; }
