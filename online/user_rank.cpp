/*
 * Converts ranking rows to and from JSON and parses the numbers that the server sends as text.
 * Reading is lenient: a member of the wrong type is passed over instead of failing the row.
 * JsonHelper's templates call ReadRecord and WriteRecord for each row, and Write then produces
 * compact or indented text.
 */
#include "online/user_rank.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace slots {

using platform::Json;

namespace {

// Leaves `out` untouched when the member is missing or not a string, so the caller must pass a
// fresh record to get empty fields.
void ReadText(const Json& object, const char* name, std::string& out) {
    const Json* v = object.Find(name);
    if (v && v->isString()) out = v->asString();
}

void Indent(std::string& out, int depth) {
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 4, ' ');
}

// Empty arrays and objects take the last branch with the scalars, so they stay on one line instead
// of opening an indented block.
void WritePretty(const Json& v, int depth, std::string& out) {
    if (v.isArray() && v.size() > 0) {
        out += '[';
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i) out += ',';
            Indent(out, depth + 1);
            WritePretty(v[i], depth + 1, out);
        }
        Indent(out, depth);
        out += ']';
    } else if (v.isObject() && !v.members().empty()) {
        out += '{';
        bool first = true;
        for (auto& [key, value] : v.members()) {
            if (!first) out += ',';
            first = false;
            Indent(out, depth + 1);
            out += platform::JsonQuote(key);
            out += ": ";
            WritePretty(value, depth + 1, out);
        }
        Indent(out, depth);
        out += '}';
    } else {
        out += v.Dump();
    }
}

}  // namespace

void ReadRecord(const Json& object, UserRank& out) {
    ReadText(object, "User", out.User);
    ReadText(object, "Name", out.Name);
    ReadText(object, "EXP", out.EXP);
    ReadText(object, "Rank", out.Rank);
    ReadText(object, "Credit", out.Credit);
    ReadText(object, "Avatar", out.Avatar);
    if (const Json* level = object.Find("Level"); level && level->isNumber()) {
        // A 32-bit integer on the wire; anything else is cut to one.
        const double d = level->asNumber();
        // Casting a double outside int's range is undefined, so the value is truncated and clamped
        // first: 3.9 gives 3 and 1e12 gives 2147483647. Infinities and NaN leave Level as it was.
        if (std::isfinite(d))
            out.Level = static_cast<int>(std::clamp(std::trunc(d), static_cast<double>(std::numeric_limits<int>::min()),
                                                    static_cast<double>(std::numeric_limits<int>::max())));
    }
}

Json WriteRecord(const UserRank& r) {
    return Json::MakeObject({{"User", Json::MakeString(r.User)},
                             {"Name", Json::MakeString(r.Name)},
                             {"EXP", Json::MakeString(r.EXP)},
                             {"Level", Json::MakeNumber(r.Level)},
                             {"Rank", Json::MakeString(r.Rank)},
                             {"Credit", Json::MakeString(r.Credit)},
                             {"Avatar", Json::MakeString(r.Avatar)}});
}

std::string JsonHelper::Write(const Json& value, bool prettyPrint) {
    if (!prettyPrint) return value.Dump();
    std::string out;
    WritePretty(value, 0, out);
    return out;
}

// Writes `out` only on success. "+5" gives 5, while "+-5", "12a", a lone "+" and numbers too large
// for an int are refused.
bool ParseInt(const std::string& text, int& out) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes a '-' but not a '+'.
    if (begin != end && *begin == '+' && ++begin != end && *begin == '-') return false;
    if (begin == end) return false;
    int v = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, v);
    if (ec != std::errc{} || ptr != end) return false;
    out = v;
    return true;
}

// The 0 for unreadable text passes UpdateList's upper limit, so such a row is still listed.
int RankNumber(const std::string& rank) {
    int n = 0;
    return ParseInt(rank, n) ? n : 0;
}

}  // namespace slots
