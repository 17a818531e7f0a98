/*
 * Parses and evaluates conditions on a JSON document. parseCondition() cuts a text into path,
 * operator and value; later resolvePath() finds the member in a dump and compare() sets it against
 * the value. A path that leads nowhere gives a JSON null instead of an error, so the condition is
 * then compared with null. toJson() prints values for messages and dumps.
 */
#include "app/JsonPath.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>

namespace {

// resolvePath() returns a reference, so its null must outlive the call; one static value serves
// every miss.
const rapidjson::Value& nullValue() {
    static const rapidjson::Value kNull;
    return kNull;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::optional<CompareOp> parseOp(std::string_view op) {
    if (op == "==") return CompareOp::Equal;
    if (op == "!=") return CompareOp::NotEqual;
    if (op == "<") return CompareOp::Less;
    if (op == "<=") return CompareOp::LessEqual;
    if (op == ">") return CompareOp::Greater;
    if (op == ">=") return CompareOp::GreaterEqual;
    return std::nullopt;
}

// Comparing and printing a value walk it recursively, so a script's value
// may not nest deeper than any dump does by far.
constexpr int kMaxDepth = 64;

/// How deep arrays and objects nest in JSON text, strings skipped.
int nestingDepth(std::string_view text) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets inside it stay uncounted.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // `[[1],{}]` goes to 1, then 2, back to 1, then 2 again: the result is 2.
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

/// Numbers and texts are ordered; every operator applies to them.
template <class T> bool ordered(const T& a, CompareOp op, const T& e) {
    switch (op) {
    case CompareOp::Equal: return a == e;
    case CompareOp::NotEqual: return a != e;
    case CompareOp::Less: return a < e;
    case CompareOp::LessEqual: return a <= e;
    case CompareOp::Greater: return a > e;
    case CompareOp::GreaterEqual: return a >= e;
    }
    return false;
}

} // namespace

// With `play.status == 2` the first blank ends the path, the next ends the operator and the rest
// is the value, so a value may hold blanks but a path may not.
std::optional<Condition> parseCondition(std::string_view text, std::string& error) {
    text = trim(text);
    const auto pathEnd = text.find_first_of(" \t");
    if (pathEnd == std::string_view::npos) {
        error = "expected PATH OP VALUE";
        return std::nullopt;
    }
    Condition c;
    c.path = std::string(text.substr(0, pathEnd));
    text = trim(text.substr(pathEnd));
    const auto opEnd = text.find_first_of(" \t");
    // The text is trimmed, so a blank after the operator proves that a value follows; `a ==` has
    // none and fails here.
    if (opEnd == std::string_view::npos) {
        error = "expected PATH OP VALUE";
        return std::nullopt;
    }
    const auto op = parseOp(text.substr(0, opEnd));
    if (!op) {
        error = "unknown operator '" + std::string(text.substr(0, opEnd)) + "'";
        return std::nullopt;
    }
    c.op = *op;
    const std::string valueText(trim(text.substr(opEnd)));
    if (nestingDepth(valueText) > kMaxDepth) {
        error = "the value nests deeper than " + std::to_string(kMaxDepth) + " levels";
        return std::nullopt;
    }
    c.value.Parse<rapidjson::kParseIterativeFlag>(valueText.c_str(), valueText.size());
    if (c.value.HasParseError()) {
        error = "the value '" + valueText + "' is not JSON";
        return std::nullopt;
    }
    return c;
}

// Takes one step per dot. In an object the step is a member name, in a list a decimal index:
// `rows.2.x` is the member rows, its third element, that element's x. An empty path gives the root
// itself. A value that is found lies inside `root`, so the reference is valid only as long as that
// document.
const rapidjson::Value& resolvePath(const rapidjson::Value& root, std::string_view path) {
    const rapidjson::Value* v = &root;
    while (!path.empty()) {
        const auto dot = path.find('.');
        const std::string_view step = path.substr(0, dot);
        path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
        if (v->IsObject()) {
            const auto it = v->FindMember(rapidjson::Value(rapidjson::StringRef(step.data(), step.size())));
            if (it == v->MemberEnd()) return nullValue();
            v = &it->value;
        } else if (v->IsArray()) {
            std::size_t index = 0;
            auto [ptr, ec] = std::from_chars(step.data(), step.data() + step.size(), index);
            // The whole step must be a number: `2a`, a negative index or one equal to the size
            // gives null.
            if (ec != std::errc() || ptr != step.data() + step.size() || index >= v->Size()) return nullValue();
            v = &(*v)[static_cast<rapidjson::SizeType>(index)];
        } else {
            return nullValue();
        }
    }
    return *v;
}

// Values of different kinds are unequal and have no order: a missing member makes `!= 2` true, but
// `< 2` and `>= 2` both false.
bool compare(const rapidjson::Value& actual, CompareOp op, const rapidjson::Value& expected) {
    if (actual.IsNumber() && expected.IsNumber()) return ordered(actual.GetDouble(), op, expected.GetDouble());
    if (actual.IsString() && expected.IsString()) {
        return ordered(std::string_view(actual.GetString(), actual.GetStringLength()), op,
                       std::string_view(expected.GetString(), expected.GetStringLength()));
    }
    // rapidjson's equality is deep and compares numbers by value.
    switch (op) {
    case CompareOp::Equal: return actual == expected;
    case CompareOp::NotEqual: return actual != expected;
    default: return false;
    }
}

std::string toJson(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return {buffer.GetString(), buffer.GetSize()};
}
