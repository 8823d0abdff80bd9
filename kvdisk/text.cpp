/*
 * Turns stored bytes into UTF-8 and UTF-8 into JSON strings. Names from a disk go through
 * fieldText, which uses screenText, before jsonString, because jsonString decodes its input as
 * UTF-8 and could take raw screen codes above 0x7F for malformed characters.
 */
#include "kvdisk/text.h"

#include <cstdio>

#include "tv/codepage.h"
#include "tv/utf8.h"

namespace {

constexpr unsigned char firstPcCode = 0x80;
constexpr char32_t replacement = 0xFFFD;

}  // namespace

std::string screenText(std::string_view codes) {
    std::string out;
    out.reserve(codes.size());
    for (char ch : codes) {
        auto c = static_cast<unsigned char>(ch);
        out += utf8::encode(c < firstPcCode ? codepage::atascii(c) : codepage::cp437(c));
    }
    return out;
}

std::string fieldText(const char* field) {
    std::string s = field != nullptr ? field : "";
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return screenText(s);
}

std::string jsonString(std::string_view s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : utf8::decode(s, i, c);
        // Steps over one byte only, so that decoding resumes at the next possible character and
        // the loop still advances.
        if (n == 0) {
            out += utf8::encode(replacement);
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04X", static_cast<unsigned>(c));
            out += esc;
        } else {
            out.append(s.substr(i, n));
        }
        i += n;
    }
    return out + "\"";
}
