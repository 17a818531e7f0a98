#pragma once
// Builds the highscore request texts.

#include <string>

class ServerHelper {
public:
    /// "Di=..&Gi=..&Gv=..&Gr=..&Dt=0&S=..&P=.." with every value
    /// percent-encoded (letters and digits pass unchanged).
    static std::string getHighScore(const std::string& deviceId, const std::string& gameId, int version, int gr,
                                    int score, const std::string& p);
    /// StoreServiceUrl + "?store=0".
    static std::string getStore();
};
