// Flags and the config file.

#include "ServerFixture.h"

#include "server/hscore/Config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace hscore::testing {
namespace {

// Runs command lines through parseArgs and looks at which alternative of the returned variant
// comes back: a run, a help or a remove request, or an error. The helper puts a program name in
// front, as a real argv has, and passes pointers into the caller's strings, which live until the
// call returns. Tests keep the result in a named variable, because std::get_if gives a pointer
// into it. Between them they cover the defaults, each flag's value or error text, and how a config
// file combines with flags.
ParsedArgs parse(const std::vector<std::string>& args) {
    std::vector<const char*> argv = {"mirrapel-hscore"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return parseArgs(static_cast<int>(argv.size()), argv.data());
}

// A game and a server both started with their defaults on one machine must
// meet: the game's submission address names the server's default address.
TEST(Config, DefaultsMatchTheGameDefaults) {
    const auto parsed = parse({});
    const auto* run = std::get_if<RunRequest>(&parsed);
    ASSERT_NE(run, nullptr);
    const Config& c = run->config;
    // Builds the address from the parsed host and port, so changing a default on one side alone
    // fails here.
    EXPECT_EQ(settings::HighscoreSubmitUrl(), "http://" + c.host + ":" + std::to_string(c.port) + "/hscore4");
    EXPECT_EQ(c.gameIds, std::vector<std::string>{settings::HighscoreGameId});
    EXPECT_EQ(c.newestVersion, settings::GameVersionNumber);
    EXPECT_TRUE(c.publicBase.empty());
}

TEST(Config, FlagsSetTheirSettingOrNameTheirError) {
    struct Case {
        std::vector<std::string> args;
        std::function<bool(const Config&)> check; // null: must be an error
        std::string error;                        // a part of the error text
    };
    // Several rows sit on an edge. Port 65536 is one above the highest possible port, while port 0
    // is accepted. The IPv6 host loses its brackets, and the public base loses its trailing slash.
    // A head timeout of 0 is refused, but a device rate of 0 is accepted. The bytes C3 A9 are a
    // valid UTF-8 letter, whereas FF can never occur in UTF-8. A flag missing its value gives the
    // same error as a malformed one.
    const std::vector<Case> cases = {
        {{"--listen", "0.0.0.0:9000"}, [](const Config& c) { return c.host == "0.0.0.0" && c.port == 9000; }, ""},
        {{"--listen=[::1]:0"}, [](const Config& c) { return c.host == "::1" && c.port == 0; }, ""},
        {{"--listen", "localhost"}, nullptr, "--listen expects HOST:PORT"},
        {{"--listen", "127.0.0.1:65536"}, nullptr, "--listen expects HOST:PORT"},
        {{"--listen", ":80"}, nullptr, "--listen expects HOST:PORT"},
        {{"--listen"}, nullptr, "--listen expects HOST:PORT"},
        {{"--data", "/tmp/x"}, [](const Config& c) { return c.dataDir == "/tmp/x"; }, ""},
        {{"--game-id", "A1", "--game-id", "B2"},
         [](const Config& c) {
             // Repeating the flag collects the ids in the order given.
             return c.gameIds == std::vector<std::string>{"A1", "B2"};
         },
         ""},
        {{"--game-id", "bad id"}, nullptr, "--game-id expects"},
        {{"--version", "26"}, [](const Config& c) { return c.newestVersion == 26; }, ""},
        {{"--version", "-1"}, nullptr, "--version expects a whole number"},
        {{"--version", "25x"}, nullptr, "--version expects a whole number"},
        {{"--gift", "https://x.example/g"}, [](const Config& c) { return c.giftUrl == "https://x.example/g"; }, ""},
        {{"--gift", ""}, [](const Config& c) { return c.giftUrl.empty(); }, ""},
        {{"--gift", "ftp://x.example/g"}, nullptr, "--gift expects an http or https address"},
        {{"--public-base", "https://scores.example.org/"},
         [](const Config& c) { return c.publicBase == "https://scores.example.org"; },
         ""},
        {{"--public-base", "https://"}, nullptr, "--public-base expects"},
        {{"--info", "caf\xC3\xA9 <b>"}, [](const Config& c) { return c.info == "caf\xC3\xA9 <b>"; }, ""},
        {{"--info", "bad \xFF byte"}, nullptr, "--info expects UTF-8 text"},
        {{"--quiet"}, [](const Config& c) { return c.quiet; }, ""},
        {{"--frobnicate"}, nullptr, "unknown option '--frobnicate'"},
        {{"stray"}, nullptr, "unknown option 'stray'"},
        {{"--config", "/nonexistent/hscore.conf"}, nullptr, "cannot read config file"},
        {{"--head-timeout", "2", "--max-connections-per-address=8"},
         [](const Config& c) { return c.headTimeoutSeconds == 2 && c.maxConnectionsPerAddress == 8; },
         ""},
        {{"--head-timeout", "0"}, nullptr, "--head-timeout expects a whole number from 1"},
        {{"--rate-per-device", "0", "--rate-per-address", "5"},
         [](const Config& c) { return c.ratePerDevice == 0 && c.ratePerAddress == 5; },
         ""},
        {{"--rate-per-device", "-3"}, nullptr, "--rate-per-device expects a whole number"},
        {{"--tls-cert", "c.pem", "--tls-key", "k.pem"},
         [](const Config& c) { return c.tlsCertificate == "c.pem" && c.tlsKey == "k.pem"; },
         ""},
        {{"--tls-cert", "c.pem"}, nullptr, "--tls-cert and --tls-key go together"},
        {{"--remove", "xyz"}, nullptr, "--remove expects a token of 24 hex digits"},
    };
    for (const Case& c : cases) {
        const auto parsed = parse(c.args);
        const std::string shown = c.args.empty() ? "" : c.args.front();
        // An empty std::function tests false, which is how a row asks for an error instead of a
        // config.
        if (c.check) {
            const auto* run = std::get_if<RunRequest>(&parsed);
            // The streamed message is evaluated only when the assertion fails, so std::get does
            // not throw on a good result.
            ASSERT_NE(run, nullptr) << shown << ": " << std::get<ConfigError>(parsed).message;
            EXPECT_TRUE(c.check(run->config)) << shown;
        } else {
            const auto* error = std::get_if<ConfigError>(&parsed);
            ASSERT_NE(error, nullptr) << shown;
            // Looks for a part of the message, so the wording around it may change freely.
            EXPECT_NE(error->message.find(c.error), std::string::npos) << error->message;
        }
    }
    // Help is returned even though another option comes before it.
    EXPECT_TRUE(std::holds_alternative<HelpRequest>(parse({"--listen", "x:1", "--help"})));
    // The token has exactly 24 hex digits (16 + 8), and a flag after it still reaches the
    // request's config, so a removal can name its data folder.
    const auto remove = parse({"--remove", "0123456789abcdef01234567", "--data", "/srv/x"});
    const auto* request = std::get_if<RemoveRequest>(&remove);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->token, "0123456789abcdef01234567");
    EXPECT_EQ(request->config.dataDir, "/srv/x");
}

TEST(Config, TheFileIsReadFirstAndFlagsWin) {
    TempDir dir;
    const std::string path = dir.file("hscore.conf");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before parse() reads it.
    std::ofstream(path) << "# community server\n"
                           "listen = 0.0.0.0:9100\n"
                           "  info =  Welcome back!  \n"
                           "\n"
                           "game-id = 1111\n"
                           "game-id = 2222\n"
                           "version = 30\n";
    const auto fromFile = parse({"--config", path});
    const auto* run = std::get_if<RunRequest>(&fromFile);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->config.port, 9100);
    // Blanks around the value are trimmed, but the one between its words stays.
    EXPECT_EQ(run->config.info, "Welcome back!");
    EXPECT_EQ(run->config.gameIds, (std::vector<std::string>{"1111", "2222"}));

    // The config flag comes last on purpose: the flags before it must still win, so the order on
    // the command line does not decide.
    const auto overridden = parse({"--version", "31", "--game-id", "3333", "--config", path});
    run = std::get_if<RunRequest>(&overridden);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->config.newestVersion, 31);
    // An id given as a flag replaces the file's whole list, 1111 and 2222, instead of adding to
    // it.
    EXPECT_EQ(run->config.gameIds, std::vector<std::string>{"3333"});
    // No flag touched the address, so the file's value remains.
    EXPECT_EQ(run->config.host, "0.0.0.0");

    // Opening the stream again empties the file first, so the unknown setting stands on its second
    // line, the number the error has to report.
    std::ofstream(path) << "listen = 0.0.0.0:9100\nport = 1\n";
    const auto bad = parse({"--config", path});
    const auto* error = std::get_if<ConfigError>(&bad);
    ASSERT_NE(error, nullptr);
    // The text begins at the file's name because the temporary folder in front of it differs
    // between runs.
    EXPECT_NE(error->message.find("hscore.conf:2: unknown setting 'port'"), std::string::npos) << error->message;
}

} // namespace
} // namespace hscore::testing
