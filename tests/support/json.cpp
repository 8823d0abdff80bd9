/*
 * Turns JSON text into a tree of Json values by recursive descent. parseJson() empties the result
 * and hands it to a Reader, whose value() picks a method by the next byte; array() and object()
 * call value() again for what they hold. The methods share one position, which moves forward only,
 * and one failure text. The first false passes straight up to document(), which adds the byte
 * where reading stopped. parseJsonLines() repeats this for each line, and the lookups then walk
 * the members in text order.
 */
#include "tests/support/json.h"

#include <cstdlib>

namespace kvtest {

namespace {

// Holds a reference to the text, not a copy, so the text must outlive the Reader. After a failure
// the output may be partly filled.
class Reader {
public:
    explicit Reader(const std::string& t) : s(t) {}

    bool document(Json& out, std::string& error) {
        // The comma expression skips white space after the value, then tests for the end. An empty
        // why means that the value itself was read: "1 x" stops at byte 2 with "text after the
        // value".
        if (!value(out) || (space(), pos != s.size())) {
            error = (why.empty() ? "text after the value" : why) + " at byte " + std::to_string(pos);
            return false;
        }
        return true;
    }

private:
    void space() {
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r')) ++pos;
    }
    // Leaves pos alone, because document() reports it as the place of the error.
    bool fail(const char* what) {
        why = what;
        return false;
    }
    bool literal(const char* word) {
        const std::string w = word;
        // Near the end of the text compare() sees fewer bytes than the word has, so "tru" is
        // unequal and nothing is read past the end.
        if (s.compare(pos, w.size(), w) != 0) return fail("an unknown word");
        pos += w.size();
        return true;
    }
    bool value(Json& out) {
        space();
        if (pos >= s.size()) return fail("the end instead of a value");
        switch (s[pos]) {
            case '{': return object(out);
            case '[': return array(out);
            case '"': out.type = Json::Type::string; return string(out.text);
            case 't': out.type = Json::Type::boolean; out.boolean = true; return literal("true");
            // Relies on out being fresh, with boolean still false; parseJson() resets it, and
            // array() and object() append new elements.
            case 'f': out.type = Json::Type::boolean; return literal("false");
            case 'n': out.type = Json::Type::null; return literal("null");
            default: return number(out);
        }
    }
    // Takes every start that value() does not know. strtod() converting nothing is how a stray
    // byte is found: "[1,]" fails here with "no value at byte 3".
    bool number(Json& out) {
        const char* start = s.c_str() + pos;
        char* end = nullptr;
        out.number = std::strtod(start, &end);
        if (end == start) return fail("no value");
        out.type = Json::Type::number;
        pos += static_cast<std::size_t>(end - start);
        return true;
    }
    // Writes c in one, two or three bytes, six low bits to each trailing byte: 0xE9 becomes C3 A9,
    // and 0x20AC becomes E2 82 AC.
    static void appendUtf8(std::string& out, unsigned c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // Pre: pos is on the opening quote, which the callers have checked. On success pos is just
    // after the closing one.
    bool string(std::string& out) {
        ++pos;
        out.clear();
        while (pos < s.size() && s[pos] != '"') {
            const char c = s[pos++];
            // The cast matters where char is signed: bytes from 0x80 up would be negative there
            // and be refused, though they are copied as they stand.
            if (static_cast<unsigned char>(c) < 0x20) return fail("a control byte in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            // Leaves the loop, not a switch, so a backslash as the last byte ends as "a string
            // without its end".
            if (pos >= s.size()) break;
            const char e = s[pos++];
            switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u':
                    if (pos + 4 > s.size()) return fail("a short \\u escape");
                    appendUtf8(out, static_cast<unsigned>(std::strtoul(s.substr(pos, 4).c_str(), nullptr, 16)));
                    pos += 4;
                    break;
                default: return fail("an unknown escape");
            }
        }
        if (pos >= s.size()) return fail("a string without its end");
        ++pos;
        return true;
    }
    bool array(Json& out) {
        out.type = Json::Type::array;
        ++pos;
        space();
        // An empty array is settled before the loop, since the loop demands a value after the
        // bracket and after each comma.
        if (pos < s.size() && s[pos] == ']') return ++pos, true;
        for (;;) {
            out.items.emplace_back();
            // The reference to the last item stays good during the nested call, which grows only
            // that item's own lists.
            if (!value(out.items.back())) return false;
            space();
            if (pos < s.size() && s[pos] == ',') {
                ++pos;
                continue;
            }
            if (pos < s.size() && s[pos] == ']') return ++pos, true;
            return fail("no ',' or ']' in an array");
        }
    }
    bool object(Json& out) {
        out.type = Json::Type::object;
        ++pos;
        space();
        if (pos < s.size() && s[pos] == '}') return ++pos, true;
        for (;;) {
            space();
            std::string key;
            if (pos >= s.size() || s[pos] != '"' || !string(key)) return fail("no key in an object");
            space();
            if (pos >= s.size() || s[pos] != ':') return fail("no ':' after a key");
            ++pos;
            // Equal keys are all kept: {"a":1,"a":2} gives two members, keys() lists both, and
            // operator[] finds the 1.
            out.members.emplace_back(key, Json());
            if (!value(out.members.back().second)) return false;
            space();
            if (pos < s.size() && s[pos] == ',') {
                ++pos;
                continue;
            }
            if (pos < s.size() && s[pos] == '}') return ++pos, true;
            return fail("no ',' or '}' in an object");
        }
    }

    const std::string& s;
    std::size_t pos = 0;
    std::string why;
};

}  // namespace

const Json& Json::operator[](const std::string& key) const {
    // One shared null value serves all misses, so the returned reference stays valid and lookups
    // can be chained through absent keys. Only has() tells an absent key from a member that is
    // null.
    static const Json none;
    for (const auto& m : members) {
        if (m.first == key) return m.second;
    }
    return none;
}

bool Json::has(const std::string& key) const {
    for (const auto& m : members) {
        if (m.first == key) return true;
    }
    return false;
}

std::vector<std::string> Json::keys() const {
    std::vector<std::string> k;
    for (const auto& m : members) k.push_back(m.first);
    return k;
}

std::string Json::typeName() const {
    switch (type) {
        case Type::null: return "null";
        case Type::boolean: return "boolean";
        case Type::number: return "number";
        case Type::string: return "string";
        case Type::array: return "array";
        case Type::object: return "object";
    }
    return "null";
}

bool parseJson(const std::string& text, Json& out, std::string& error) {
    out = Json();
    return Reader(text).document(out, error);
}

bool parseJsonLines(const std::string& text, std::vector<Json>& out, std::string& error) {
    out.clear();
    std::size_t start = 0, line = 1;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.emplace_back();
        if (!parseJson(text.substr(start, end - start), out.back(), error)) {
            // The byte that parseJson() names counts from the start of this line. out keeps the
            // values read so far and the failed one last.
            error = "line " + std::to_string(line) + ": " + error;
            return false;
        }
        start = end + 1;
        ++line;
    }
    return true;
}

}  // namespace kvtest
