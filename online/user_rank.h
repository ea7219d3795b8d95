#pragma once
// One ranking row as the game's server sends it, and the reader of JSON arrays wrapped in an
// object with the member "Items".
#include <string>
#include <vector>

#include "platform/json.h"

namespace slots {

// Field names are the JSON member names, matched exactly.
struct UserRank {
    std::string User;    // the row's device identifier
    std::string Name;
    std::string EXP;
    int Level = 0;
    std::string Rank;    // place as decimal text, "1" the top
    std::string Credit;
    std::string Avatar;  // "-1", a built-in picture's index, or an uploader's device identifier
};

// Reads the listed members of a row object: a missing member (or one of another JSON type)
// leaves its field empty, or 0 for Level; other members are ignored.
void ReadRecord(const platform::Json& object, UserRank& out);
platform::Json WriteRecord(const UserRank& row);

// Reads and writes {"Items": [...]}. A record type T needs ReadRecord/WriteRecord overloads.
class JsonHelper {
public:
    // The rows of the wrapped array. Text that is not a JSON object, or has no "Items" array,
    // gives no rows; array elements that are not objects are skipped.
    template <class T>
    static std::vector<T> FromJson(const std::string& json);
    template <class T>
    static std::string ToJson(const std::vector<T>& array) {
        return ToJson(array, false);
    }
    template <class T>
    static std::string ToJson(const std::vector<T>& array, bool prettyPrint);

private:
    template <class T>
    struct Wrapper {
        std::vector<T> Items;
    };
    static std::string Write(const platform::Json& value, bool prettyPrint);
};

template <class T>
std::vector<T> JsonHelper::FromJson(const std::string& json) {
    Wrapper<T> wrapper;
    const std::optional<platform::Json> doc = platform::Json::Parse(json);
    if (!doc || !doc->isObject()) return wrapper.Items;
    const platform::Json* items = doc->Find("Items");
    if (!items || !items->isArray()) return wrapper.Items;
    for (const platform::Json& element : items->items()) {
        if (!element.isObject()) continue;
        T row;
        ReadRecord(element, row);
        wrapper.Items.push_back(std::move(row));
    }
    return wrapper.Items;
}

template <class T>
std::string JsonHelper::ToJson(const std::vector<T>& array, bool prettyPrint) {
    const Wrapper<T> wrapper{array};
    std::vector<platform::Json> rows;
    for (const T& row : wrapper.Items) rows.push_back(WriteRecord(row));
    return Write(platform::Json::MakeObject({{"Items", platform::Json::MakeArray(std::move(rows))}}), prettyPrint);
}

// A ranking place as an integer: text that is not a decimal integer counts as 0.
int RankNumber(const std::string& rank);
// Parses a whole decimal integer (optional sign) that fits an int.
bool ParseInt(const std::string& text, int& out);

}  // namespace slots
