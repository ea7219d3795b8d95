/*
 * Turns JSON text into Json trees and back. Parse has nlohmann build a document, which Convert
 * copies node by node into Json values, so the library's types stay inside this code. Dump walks a
 * tree recursively and shares its string and number writers with callers that append to a buffer
 * of their own.
 */
#include "platform/json.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace platform {
namespace {

constexpr int kMaxDepth = 64;

// Not derived from std::exception, so Parse can tell it from the library's own errors.
struct TooDeep {};

using Doc = nlohmann::ordered_json;

// Recurses once per nesting level; the depth check in Parse is what bounds the stack used here.
Json Convert(const Doc& j) {
    switch (j.type()) {
        case Doc::value_t::null:
        case Doc::value_t::discarded:
        case Doc::value_t::binary: return Json::MakeNull();
        case Doc::value_t::boolean: return Json::MakeBool(j.get<bool>());
        // Integers become doubles too, exact only up to 2^53: 9007199254740993 reads as
        // 9007199254740992.
        case Doc::value_t::number_integer:
        case Doc::value_t::number_unsigned:
        case Doc::value_t::number_float: return Json::MakeNumber(j.get<double>());
        case Doc::value_t::string: return Json::MakeString(j.get<std::string>());
        case Doc::value_t::array: {
            std::vector<Json> items;
            items.reserve(j.size());
            for (auto& e : j) items.push_back(Convert(e));
            return Json::MakeArray(std::move(items));
        }
        case Doc::value_t::object: {
            std::vector<std::pair<std::string, Json>> members;
            for (auto it = j.begin(); it != j.end(); ++it) members.emplace_back(it.key(), Convert(it.value()));
            return Json::MakeObject(std::move(members));
        }
    }
    return Json::MakeNull();
}

}  // namespace

// The callback runs during parsing, so throwing from it stops deep input before the whole document
// is built. *error is written only on failure.
std::optional<Json> Json::Parse(std::string_view text, std::string* error) {
    try {
        Doc::parser_callback_t cb = [](int depth, Doc::parse_event_t, Doc&) {
            if (depth > kMaxDepth) throw TooDeep{};
            return true;
        };
        // ordered_json keeps members in document order.
        auto j = Doc::parse(text.begin(), text.end(), cb, true, false);
        return Convert(j);
    } catch (const TooDeep&) {
        if (error) *error = "nested too deeply";
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    }
    return std::nullopt;
}

// A linear search in which the first of equal keys wins. Values that are not objects have no
// members and give nullptr.
const Json* Json::Find(std::string_view key) const {
    for (auto& [k, v] : members_)
        if (k == key) return &v;
    return nullptr;
}

Json Json::MakeBool(bool b) {
    Json j;
    j.type_ = Type::Bool;
    j.bool_ = b;
    return j;
}
Json Json::MakeNumber(double d) {
    Json j;
    j.type_ = Type::Number;
    j.number_ = d;
    return j;
}
Json Json::MakeString(std::string s) {
    Json j;
    j.type_ = Type::String;
    j.string_ = std::move(s);
    return j;
}
Json Json::MakeArray(std::vector<Json> items) {
    Json j;
    j.type_ = Type::Array;
    j.items_ = std::move(items);
    return j;
}
Json Json::MakeObject(std::vector<std::pair<std::string, Json>> members) {
    Json j;
    j.type_ = Type::Object;
    j.members_ = std::move(members);
    return j;
}

void AppendJsonString(std::string& out, std::string_view s) {
    out += '"';
    // Unsigned, so that bytes of UTF-8 characters are not negative: they would pass the c < 0x20
    // test below and be escaped instead of copied.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

void AppendJsonNumber(std::string& out, double v) {
    // JSON has no way to write infinity or NaN.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[40];
    // Below 1e15 a whole double prints exactly, so 3.0 gives "3". Other values get 17 significant
    // digits, enough to read back the same double: 0.1 gives 0.10000000000000001.
    if (v == std::floor(v) && std::fabs(v) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", v);
    else std::snprintf(buf, sizeof buf, "%.17g", v);
    out += buf;
}

std::string JsonQuote(std::string_view s) {
    std::string out;
    AppendJsonString(out, s);
    return out;
}

// Writes compact JSON without spaces, members in their stored order. The comma goes before every
// element but the first, so empty arrays and objects come out as [] and {}.
std::string Json::Dump() const {
    switch (type_) {
        case Type::Null: return "null";
        case Type::Bool: return bool_ ? "true" : "false";
        case Type::Number: {
            std::string out;
            AppendJsonNumber(out, number_);
            return out;
        }
        case Type::String: return JsonQuote(string_);
        case Type::Array: {
            std::string out = "[";
            for (std::size_t i = 0; i < items_.size(); ++i) out += (i ? "," : "") + items_[i].Dump();
            return out + "]";
        }
        case Type::Object: {
            std::string out = "{";
            for (std::size_t i = 0; i < members_.size(); ++i)
                out += (i ? "," : "") + JsonQuote(members_[i].first) + ":" + members_[i].second.Dump();
            return out + "}";
        }
    }
    return "null";
}

}  // namespace platform
