/*
 * Turns one line of script text into a command, a skip or an error message, without carrying
 * anything out. The first word picks the branch, which splits the line again with its own word
 * limit and fills just the fields its kind uses. Where the number of words is fixed, that limit is
 * one more than the words wanted, so a surplus word shows up as a wrong count. Words are views
 * into the caller's line; text that has to outlive it is copied into the command.
 */
#include "app/ScriptCommand.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Splits at blanks into at most maxWords words, the last taking whatever is left: 'until 5
// play.status == 2' with a limit of 3 gives 'until', '5' and 'play.status == 2'. The views are
// valid only as long as the text behind s.
std::vector<std::string_view> splitWords(std::string_view s, std::size_t maxWords) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
        if (i >= s.size()) break;
        if (words.size() + 1 == maxWords) {
            // The last word keeps the rest of the line (a JSON value may hold spaces).
            std::string_view rest = s.substr(i);
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
                rest.remove_suffix(1);
            words.push_back(rest);
            break;
        }
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\r') ++j;
        words.push_back(s.substr(i, j - i));
        i = j;
    }
    return words;
}

// from_chars also reads 'inf' and 'nan', hence the test for a finite value; '1.5s' fails because
// the end is not reached.
bool toDouble(std::string_view w, double& out) {
    auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    return ec == std::errc() && p == w.data() + w.size() && std::isfinite(out);
}

// Refuses '3.0' and numbers outside long, but lets negative ones through: a caller that cannot use
// them has to test the sign.
bool toLong(std::string_view w, long& out) {
    auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    return ec == std::errc() && p == w.data() + w.size();
}

// A wait is counted in frames of 1/60 s as a long; a billion seconds is far
// beyond any run and far inside what that count can hold.
constexpr double kMaxSeconds = 1e9;

bool toSeconds(std::string_view w, double& out) { return toDouble(w, out) && out >= 0 && out <= kMaxSeconds; }

ScriptError error(std::string message) { return ScriptError{std::move(message)}; }

// Needs w split with a limit of 4: with 3, 'tap 1 2 9' would arrive as three words and be reported
// as a bad number, not as a wrong count.
ParsedLine parsePoint(ScriptCommand::Kind kind, const std::vector<std::string_view>& w) {
    double x = 0, y = 0;
    if (w.size() != 3) return error(std::string(w[0]) + " needs X and Y");
    // Points are floats: a number beyond their range would become infinite.
    constexpr double kMaxCoordinate = std::numeric_limits<float>::max();
    if (!toDouble(w[1], x) || !toDouble(w[2], y) || std::abs(x) > kMaxCoordinate || std::abs(y) > kMaxCoordinate)
        return error("bad number in '" + std::string(w[1]) + " " + std::string(w[2]) + "'");
    ScriptCommand c;
    c.kind = kind;
    c.x = static_cast<float>(x);
    c.y = static_cast<float>(y);
    return c;
}

struct NamedKey {
    std::string_view name;
    eng::KeyCode code;
};
// Names match exactly, in lower case, and several may share a code. The message for an unknown key
// in parseScriptLine spells out names by hand, so a new row needs a change there too.
constexpr NamedKey kKeys[] = {
    {"back", eng::KeyCode::Back},
    {"escape", eng::KeyCode::Escape},
    {"enter", eng::KeyCode::Enter},
    {"space", eng::KeyCode::Space},
    {"left", eng::KeyCode::Left},
    {"right", eng::KeyCode::Right},
    {"up", eng::KeyCode::Up},
    {"down", eng::KeyCode::Down},
    {"p", eng::KeyCode::P},
    {"h", eng::KeyCode::H},
    {"f1", eng::KeyCode::F1},
    {"?", eng::KeyCode::Question},
    {"question", eng::KeyCode::Question},
    {"r", eng::KeyCode::R},
    {"tab", eng::KeyCode::Tab},
    {"shift+tab", eng::KeyCode::BackTab},
};

// Kept apart from kKeys because names such as 'back' and 'up' occur in both with different codes.
constexpr NamedKey kPadButtons[] = {
    {"a", eng::KeyCode::PadA},         {"b", eng::KeyCode::PadB},         {"x", eng::KeyCode::PadX},
    {"y", eng::KeyCode::PadY},         {"start", eng::KeyCode::PadStart}, {"back", eng::KeyCode::PadBack},
    {"up", eng::KeyCode::PadUp},       {"down", eng::KeyCode::PadDown},   {"left", eng::KeyCode::PadLeft},
    {"right", eng::KeyCode::PadRight},
};

// Commands that take no argument.
struct BareWord {
    std::string_view name;
    ScriptCommand::Kind kind;
};
constexpr BareWord kBareWords[] = {
    {"background", ScriptCommand::Kind::Background},
    {"foreground", ScriptCommand::Kind::Foreground},
    {"quit", ScriptCommand::Kind::Quit},
    {"close", ScriptCommand::Kind::Close},
};

} // namespace

// None stands for not found, so no row of the table may map to it.
eng::KeyCode keyNamed(std::string_view name) {
    for (const NamedKey& k : kKeys) {
        if (k.name == name) return k.code;
    }
    return eng::KeyCode::None;
}

eng::KeyCode padButtonNamed(std::string_view name) {
    for (const NamedKey& k : kPadButtons) {
        if (k.name == name) return k.code;
    }
    return eng::KeyCode::None;
}

ParsedLine parseScriptLine(std::string_view line) {
    // '#' starts a comment only as the first character that is not blank; further on it belongs to
    // an argument.
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || line[first] == '#') return ScriptSkip{};
    line.remove_prefix(first);

    // The line now starts with a non-blank character, so head[0] exists; head[1], when there is
    // one, is all the text after the name.
    const auto head = splitWords(line, 2);
    const std::string_view name = head[0];
    using K = ScriptCommand::Kind;
    ScriptCommand c;

    if (name == "tap") return parsePoint(K::Tap, splitWords(line, 4));
    if (name == "press") return parsePoint(K::Press, splitWords(line, 4));
    if (name == "move") return parsePoint(K::Move, splitWords(line, 4));
    if (name == "release") return parsePoint(K::Release, splitWords(line, 4));
    if (name == "cell") {
        const auto w = splitWords(line, 4);
        long col = 0, row = 0;
        // No range is tested here beyond that of long, so negative cells pass the parser.
        if (w.size() != 3 || !toLong(w[1], col) || !toLong(w[2], row))
            return error("cell needs a whole column and row");
        c.kind = K::Cell;
        c.x = static_cast<float>(col);
        c.y = static_cast<float>(row);
        return c;
    }
    if (name == "click" || name == "shot" || name == "dump") {
        // A second argument makes a third word and is refused, so a file name cannot contain
        // blanks.
        const auto w = splitWords(line, 3);
        if (w.size() != 2) return error(std::string(name) + " needs one argument");
        c.kind = name == "click" ? K::Click : name == "shot" ? K::Shot : K::Dump;
        c.text = std::string(w[1]);
        return c;
    }
    if (name == "key") {
        const auto w = splitWords(line, 3);
        if (w.size() != 2) return error("key needs one key name");
        c.key = keyNamed(w[1]);
        if (c.key == eng::KeyCode::None)
            return error("key does not know '" + std::string(w[1]) +
                         "' (back, escape, enter, space, left, right, up, down, p, h, f1, ?, r, tab, shift+tab)");
        c.kind = K::Key;
        return c;
    }
    if (name == "pad") {
        const auto w = splitWords(line, 3);
        if (w.size() != 2) return error("pad needs one button name");
        c.kind = K::Pad;
        // The runner looks for these two words in text; key stays None.
        if (w[1] == "plug" || w[1] == "unplug") {
            c.text = std::string(w[1]);
            return c;
        }
        c.key = padButtonNamed(w[1]);
        if (c.key == eng::KeyCode::None)
            return error("pad does not know '" + std::string(w[1]) +
                         "' (a, b, x, y, start, back, up, down, left, right, plug, unplug)");
        return c;
    }
    if (name == "focus") {
        const auto w = splitWords(line, 3);
        if (w.size() != 2 || w[1] != "out") return error("focus knows only 'out'");
        c.kind = K::FocusOut;
        return c;
    }
    if (name == "wait") {
        const auto w = splitWords(line, 3);
        if (w.size() != 2 || !toSeconds(w[1], c.seconds)) return error("wait needs a number of seconds");
        c.kind = K::Wait;
        return c;
    }
    if (name == "frames") {
        const auto w = splitWords(line, 3);
        if (w.size() != 2 || !toLong(w[1], c.frames) || c.frames < 0) return error("frames needs a whole number");
        c.kind = K::Frames;
        return c;
    }
    if (name == "until") {
        // A limit of exactly 3 keeps the path, operator and value together as one piece for
        // parseCondition.
        const auto w = splitWords(line, 3);
        if (w.size() != 3 || !toSeconds(w[1], c.seconds)) return error("until needs SECONDS PATH OP VALUE");
        std::string why;
        c.condition = parseCondition(w[2], why);
        if (!c.condition) return error("until: " + why);
        c.kind = K::Until;
        return c;
    }
    if (name == "expect") {
        // head already holds the whole condition as its second word.
        if (head.size() != 2) return error("expect needs PATH OP VALUE");
        std::string why;
        c.condition = parseCondition(head[1], why);
        if (!c.condition) return error("expect: " + why);
        c.kind = K::Expect;
        return c;
    }
    // With an argument, as in 'quit now', these words fall through to the unknown command message.
    if (head.size() == 1) {
        for (const BareWord& b : kBareWords) {
            if (b.name == name) {
                c.kind = b.kind;
                return c;
            }
        }
    }
    return error("unknown command '" + std::string(name) + "'");
}
