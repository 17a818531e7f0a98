#pragma once
// The conditions of `expect` and `until`: a dotted path into the state dump
// (list indexes included), a comparison operator and a JSON value.

#include <rapidjson/document.h>

#include <optional>
#include <string>
#include <string_view>

enum class CompareOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

struct Condition {
    std::string path;
    CompareOp op = CompareOp::Equal;
    rapidjson::Document value; ///< the expected JSON value
};

/// "play.status == 2" -> a condition, or nothing with `error` filled.
std::optional<Condition> parseCondition(std::string_view text, std::string& error);

/// The member the path names; null (a null JSON value) when a step goes
/// through null, an absent member or past a list's end.
const rapidjson::Value& resolvePath(const rapidjson::Value& root, std::string_view path);

/// Whether `actual OP expected` holds. Numbers compare as numbers, texts by
/// their bytes; other kinds only support == and !=.
bool compare(const rapidjson::Value& actual, CompareOp op, const rapidjson::Value& expected);

/// One line of JSON text of a value.
std::string toJson(const rapidjson::Value& value);
