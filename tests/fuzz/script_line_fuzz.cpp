// The script language: every line of the input is parsed as a script line;
// a condition is then resolved against a real state dump of the play scene
// and against its own value, and compared as `expect` and `until` would.
// A parsed command must hold what its kind promises.

#include "FuzzWorld.h"

#include "app/JsonPath.h"
#include "app/ScriptCommand.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

namespace {

const rapidjson::Document& stateDump() {
    static const rapidjson::Document dump = [] {
        rapidjson::Document d;
        std::ifstream in(MIRRAPEL_FUZZ_DATA_DIR "/state_dump.json", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string json = text.str();
        d.Parse(json.data(), json.size());
        if (d.HasParseError()) {
            std::fprintf(stderr, "fuzz: the state dump fixture is missing or broken\n");
            std::abort();
        }
        return d;
    }();
    return dump;
}

void checkCondition(const Condition& c) {
    for (const rapidjson::Value* root :
         {static_cast<const rapidjson::Value*>(&stateDump()), static_cast<const rapidjson::Value*>(&c.value)}) {
        const rapidjson::Value& actual = resolvePath(*root, c.path);
        const bool holds = compare(actual, c.op, c.value);
        // == and != are each other's negation for every kind of value.
        if (c.op == CompareOp::Equal) FUZZ_CHECK(holds != compare(actual, CompareOp::NotEqual, c.value));
        (void)toJson(actual);
    }
    // A value always equals itself (the parser reads no NaN).
    FUZZ_CHECK(compare(c.value, CompareOp::Equal, c.value));
    FUZZ_CHECK(!compare(c.value, CompareOp::NotEqual, c.value));
    FUZZ_CHECK(compare(c.value, CompareOp::LessEqual, c.value) == (c.value.IsNumber() || c.value.IsString()));
    // The empty path names the root.
    FUZZ_CHECK(&resolvePath(c.value, "") == &c.value);
}

void checkLine(std::string_view line) {
    const ParsedLine parsed = parseScriptLine(line);
    if (const auto* error = std::get_if<ScriptError>(&parsed)) {
        FUZZ_CHECK(!error->message.empty());
        return;
    }
    const auto* c = std::get_if<ScriptCommand>(&parsed);
    if (!c) return;
    using K = ScriptCommand::Kind;
    switch (c->kind) {
    case K::Tap:
    case K::Press:
    case K::Move:
    case K::Release: FUZZ_CHECK(std::isfinite(c->x) && std::isfinite(c->y)); break;
    case K::Cell: FUZZ_CHECK(c->x == std::trunc(c->x) && c->y == std::trunc(c->y)); break;
    case K::Wait:
        // The runner counts it in frames of 1/60 s, as a long.
        FUZZ_CHECK(std::isfinite(c->seconds) && c->seconds >= 0 && c->seconds * 60 < 9.2e18);
        break;
    case K::Frames: FUZZ_CHECK(c->frames >= 0); break;
    case K::Until:
        FUZZ_CHECK(std::isfinite(c->seconds) && c->seconds >= 0 && c->seconds * 60 < 9.2e18);
        FUZZ_CHECK(c->condition.has_value());
        break;
    case K::Expect: FUZZ_CHECK(c->condition.has_value()); break;
    case K::Click:
    case K::Shot:
    case K::Dump: FUZZ_CHECK(!c->text.empty()); break;
    default: break;
    }
    if (c->condition) checkCondition(*c->condition);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest = fuzzworld::text(data, size);
    while (true) {
        const std::size_t end = rest.find('\n');
        checkLine(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return 0;
}
