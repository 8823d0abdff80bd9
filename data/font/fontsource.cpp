// Reading the glyph pictures and laying them out as the font files.
#include "fontsource.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace fontsource {
namespace {

const char kHeader[] = "glyph";

std::string trimRight(const std::string& s) {
    // Dropping '\r' lets CRLF sources parse like LF ones; a line of blanks alone becomes empty.
    std::size_t end = s.find_last_not_of(" \t\r");
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::string hex(int code) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", code);
    return buf;
}

bool isHeader(const std::string& line) {
    // The length leaves out the array's terminating NUL. The word must end there or be followed by
    // a blank, so "glyphs" is no header.
    return line.compare(0, sizeof kHeader - 1, kHeader) == 0 &&
           (line.size() == sizeof kHeader - 1 || line[sizeof kHeader - 1] == ' ' ||
            line[sizeof kHeader - 1] == '\t');
}

bool isRowLike(const std::string& line) {
    return line.find_first_not_of(".#") == std::string::npos;
}

// What a line that is neither a header nor inside a glyph is taken for.
std::string strayLine(const std::string& line, const std::vector<Glyph>& glyphs) {
    // parseRows() has already consumed the 8 rows of the last glyph, so a further row met between
    // glyphs is a ninth one.
    if (isRowLike(line) && !glyphs.empty()) {
        return "glyph " + hex(glyphs.back().code) + " has more than 8 rows";
    }
    if (isRowLike(line)) {
        return "a row before the first \"glyph <code>\" line";
    }
    return "expected \"glyph <code>\", found \"" + line + "\"";
}

bool isSkipped(const std::string& line) {
    return line.empty() || line[0] == ';';
}

// "glyph <code> [name]": the code and the name.
int parseHeader(const std::string& line, int maxCode, Glyph& g, std::string& error) {
    std::istringstream in(line.substr(sizeof kHeader - 1));
    std::string token;
    in >> token;
    char* end = nullptr;
    // Base 0 takes the C prefixes: "0x41" and "65" give the same code, while "010" is octal and
    // gives 8.
    long code = token.empty() ? -1 : std::strtol(token.c_str(), &end, 0);
    // The empty test must come before *end, because end is still null when strtol was not called.
    if (token.empty() || *end != '\0' || code < 0 || code > maxCode) {
        error = "bad glyph code \"" + token + "\" (0 to " + hex(maxCode) + ")";
        return 0;
    }
    std::getline(in, g.name);
    // With no name after the code the search returns npos, and erase then empties the string.
    g.name.erase(0, g.name.find_first_not_of(" \t"));
    g.code = static_cast<int>(code);
    return 1;
}

int parseRow(const std::string& line, std::uint8_t& row, std::string& error) {
    if (line.size() != kRows) {
        error = "row \"" + line + "\" is " + std::to_string(line.size()) + " pixels wide, expected 8";
        return 0;
    }
    row = 0;
    for (int x = 0; x < kRows; ++x) {
        if (line[x] != '.' && line[x] != '#') {
            error = "row \"" + line + "\" holds a character other than '.' and '#'";
            return 0;
        }
        if (line[x] == '#') {
            // The leftmost pixel lands in bit 7: "#......#" sets 0x80 and 0x01, giving 0x81.
            row |= static_cast<std::uint8_t>(0x80 >> x);
        }
    }
    return 1;
}

int fail(int lineNo, const std::string& what, std::string& error) {
    error = "line " + std::to_string(lineNo) + ": " + what;
    return 0;
}

// Reads the 8 rows after the header at line `lineNo`; `lineNo` follows the lines read.
int parseRows(std::istream& in, int& lineNo, Glyph& g, std::string& error) {
    std::string line, what;
    for (int y = 0; y < kRows; ++y) {
        bool got = static_cast<bool>(std::getline(in, line));
        line = trimRight(line);
        // A blank line, a new header or the end of the input before the eighth row means the glyph
        // is short, and the header's line is reported. A ';' line is not skipped here: it reaches
        // parseRow() and is refused.
        if (!got || line.empty() || isHeader(line)) {
            return fail(g.line, "glyph " + hex(g.code) + " has " + std::to_string(y) + " rows, expected 8",
                        error);
        }
        ++lineNo;
        if (!parseRow(line, g.rows[y], what)) {
            return fail(lineNo, what, error);
        }
    }
    return 1;
}

}  // namespace

int parse(const std::string& text, int maxCode, std::vector<Glyph>& glyphs, std::string& error) {
    std::istringstream in(text);
    // One flag for each code from 0 to maxCode; parseHeader() refuses codes outside that range,
    // which keeps the index below within bounds.
    std::vector<bool> seen(static_cast<std::size_t>(maxCode) + 1, false);
    std::string line, what;
    glyphs.clear();
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        line = trimRight(line);
        if (isSkipped(line)) {
            continue;
        }
        if (!isHeader(line)) {
            return fail(lineNo, strayLine(line, glyphs), error);
        }
        Glyph g;
        g.line = lineNo;
        if (!parseHeader(line, maxCode, g, what)) {
            return fail(lineNo, what, error);
        }
        if (seen[g.code]) {
            return fail(lineNo, "glyph " + hex(g.code) + " given twice", error);
        }
        seen[g.code] = true;
        if (!parseRows(in, lineNo, g, error)) {
            // parseRows() has already put the line number in the message, so it is passed on
            // without another fail().
            return 0;
        }
        glyphs.push_back(g);
    }
    return 1;
}

int buildFont(const std::vector<Glyph>& glyphs, std::vector<std::uint8_t>& bytes, std::string& error) {
    // The pointers refer to elements of glyphs, which stays unchanged throughout; null marks a
    // code without a glyph.
    std::vector<const Glyph*> byCode(kFontGlyphs, nullptr);
    for (const Glyph& g : glyphs) {
        // Needed before indexing because parse() accepts whatever maxCode its caller gives, which
        // may exceed 127.
        if (g.code >= kFontGlyphs) {
            error = "glyph " + hex(g.code) + " is beyond the font's 128 codes";
            return 0;
        }
        byCode[g.code] = &g;
    }
    bytes.clear();
    for (int code = 0; code < kFontGlyphs; ++code) {
        if (byCode[code] == nullptr) {
            error = "glyph " + hex(code) + " is missing";
            return 0;
        }
        // Appending in code order with no gaps fixes the offsets: glyph 0x41 starts at 65 * 8 =
        // 520. If a later code is missing, bytes keeps the glyphs before it, so it is complete
        // only when 1 is returned.
        bytes.insert(bytes.end(), byCode[code]->rows.begin(), byCode[code]->rows.end());
    }
    return 1;
}

std::vector<std::uint8_t> buildPatches(const std::vector<Glyph>& glyphs) {
    std::vector<std::uint8_t> bytes;
    for (const Glyph& g : glyphs) {
        // The code gets a single byte, so it must not exceed 255 or the cast would drop its high
        // bits.
        bytes.push_back(static_cast<std::uint8_t>(g.code));
        bytes.insert(bytes.end(), g.rows.begin(), g.rows.end());
    }
    return bytes;
}

}  // namespace fontsource
