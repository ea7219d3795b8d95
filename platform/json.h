#pragma once
// A JSON reader for plain records (content files, server replies). Values are immutable trees.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Json {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    // Parses a whole document; nullopt (and a message in *error) when it is not valid JSON or
    // nests deeper than 64 levels.
    static std::optional<Json> Parse(std::string_view text, std::string* error = nullptr);

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isBool() const { return type_ == Type::Bool; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isString() const { return type_ == Type::String; }
    bool isArray() const { return type_ == Type::Array; }
    bool isObject() const { return type_ == Type::Object; }

    bool asBool() const { return bool_; }
    double asNumber() const { return number_; }
    const std::string& asString() const { return string_; }

    // Arrays.
    std::size_t size() const { return items_.size(); }
    const Json& operator[](std::size_t i) const { return items_[i]; }
    const std::vector<Json>& items() const { return items_; }
    // Objects: members in document order; Find returns nullptr when absent.
    const Json* Find(std::string_view key) const;
    const std::vector<std::pair<std::string, Json>>& members() const { return members_; }

    // Writers for the few places that build JSON (dumps).
    static Json MakeNull() { return Json(); }
    static Json MakeBool(bool b);
    static Json MakeNumber(double d);
    static Json MakeString(std::string s);
    static Json MakeArray(std::vector<Json> items);
    static Json MakeObject(std::vector<std::pair<std::string, Json>> members);
    std::string Dump() const;

private:
    Type type_ = Type::Null;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<Json> items_;
    std::vector<std::pair<std::string, Json>> members_;
};

// Escapes a text as a JSON string literal, quotes included.
std::string JsonQuote(std::string_view s);

// JsonQuote and a number as Json::Dump writes it (a whole number without a fraction, a
// non-finite one as null), appended to `out`: neither allocates once `out` has room.
void AppendJsonString(std::string& out, std::string_view s);
void AppendJsonNumber(std::string& out, double v);

}  // namespace platform
