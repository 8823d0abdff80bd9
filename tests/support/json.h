// A JSON reader for the tests of what programs write for scripts: one value
// parsed whole (objects keep their keys in order), or a failure with the place.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kvtest {

struct Json {
    enum class Type { null, boolean, number, string, array, object };
    Type type = Type::null;
    bool boolean = false;
    double number = 0;
    std::string text;                                    // a string
    std::vector<Json> items;                             // an array
    std::vector<std::pair<std::string, Json>> members;  // an object, in order

    // The member of that key; null for none (or when this is no object).
    const Json& operator[](const std::string& key) const;
    bool has(const std::string& key) const;
    std::vector<std::string> keys() const;
    bool isNull() const { return type == Type::null; }
    // The type's name as man pages give it: "string", "number", "boolean", "array",
    // "object" or "null".
    std::string typeName() const;
};

// Parses text, which must hold one value and nothing else but white space. False
// with error set to what is wrong and where.
bool parseJson(const std::string& text, Json& out, std::string& error);

// Each line of text as one value; false with error naming the line.
bool parseJsonLines(const std::string& text, std::vector<Json>& out, std::string& error);

}  // namespace kvtest
