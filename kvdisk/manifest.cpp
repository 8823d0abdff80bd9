/*
 * Turns directory entries into tab-separated manifest text and such text back into entries.
 * TManifestWriter collects entries through add and sorts and prints them in text; parseManifest
 * takes the lines apart again and stops at the first bad one. Both directions share the field
 * words below and an escape for name bytes, so a tab or a dot inside a name can't be taken for a
 * separator. Dates travel as ISO 8601 text where the six stamp bytes form a valid date and time,
 * and otherwise as plain byte values, so they come back unchanged.
 */
#include "kvdisk/manifest.h"

#include "kvdisk/diskpath.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// Begins with '#', so parseManifest passes over it like any other comment line.
const char* const firstLine = "# kvdisk manifest 1: kind, Atari name, PC path, length, lock, date (tabs between)";
const char* const fileKind = "file";
const char* const dirKind = "dir";
const char* const volumeKind = "volume";
constexpr std::size_t volumeNameLen = 8;
const char* const lockedText = "locked";
const char* const none = "-";
// The six bytes of a date and time that are none as ISO 8601 gives them.
const char* const bytesWord = "bytes ";

// Two-digit years 00-79 are 2000-2079, 80-99 1980-1999.
constexpr unsigned centuryPivot = 80;
constexpr unsigned lastYear = 99;

// Keeps empty fields, so the count is the number of tabs plus one: "a\t\tb" gives "a", "" and "b".
// The caller's check for six fields relies on this.
std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Digits only, with no sign or space. The limit of 19 digits keeps stoull from throwing, as
// 9999999999999999999 still fits in 64 bits.
bool number(const std::string& s, std::uint64_t& out) {
    if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoull(s);
    return true;
}

// "1987-12-24", "1987-12-24 18:30:05" or "bytes 16 1 118 19 13 21" into the
// entry's bytes.
bool parseDate(const std::string& s, TEntryStamp& stamp) {
    // The tail character of both patterns must stay unread: if it converts, sscanf counts one more
    // item and text after the last number is refused.
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    char tail = 0;
    if (s.rfind(bytesWord, 0) == 0) {
        unsigned b[6];
        if (std::sscanf(s.c_str() + std::strlen(bytesWord), "%3u %3u %3u %3u %3u %3u%c", &b[0], &b[1], &b[2], &b[3],
                        &b[4], &b[5], &tail) != 6 ||
            std::any_of(b, b + 6, [](unsigned v) { return v > 255; })) {
            return false;
        }
        stamp.dated = true;
        // The order is the one text() writes: three date bytes (day, month, year), then three time
        // bytes (hour, minute, second).
        for (int i = 0; i < 3; ++i) {
            stamp.date[i] = static_cast<uchar>(b[i]);
            stamp.time[i] = static_cast<uchar>(b[3 + i]);
        }
        return true;
    }
    const int n = std::sscanf(s.c_str(), "%4u-%2u-%2u %2u:%2u:%2u%c", &y, &mo, &d, &h, &mi, &se, &tail);
    // Three items mean a date alone, and its length must be exactly 10, because "1987-12-24x" also
    // stops after three. Four or five items are a time cut short.
    if ((n != 3 && n != 6) || (n == 3 && s.size() != 10)) return false;
    // 1980 to 2079 is the span in which a two-digit year is unambiguous: 1987 is stored as 87 and
    // 2005 as 5, and entryDateText turns both back. A day is checked against 31 only, whatever the
    // month.
    if (y < 1900 + centuryPivot || y > 2000 + centuryPivot - 1 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 ||
        mi > 59 || se > 59) {
        return false;
    }
    stamp.dated = true;
    stamp.date[0] = static_cast<uchar>(d);
    stamp.date[1] = static_cast<uchar>(mo);
    stamp.date[2] = static_cast<uchar>(y % 100);
    stamp.time[0] = static_cast<uchar>(h);
    stamp.time[1] = static_cast<uchar>(mi);
    stamp.time[2] = static_cast<uchar>(se);
    return true;
}

}  // namespace

namespace {

// A field's bytes without their padding: printable ASCII as it stands, '\',
// '.', '/' and every other byte as \xHH.
std::string escapedField(const char* field, std::size_t len) {
    // A field filled to its full length has no terminating zero, hence strnlen.
    std::string f = field != nullptr ? std::string(field, strnlen(field, len)) : "";
    while (!f.empty() && f.back() == ' ') f.pop_back();
    std::string out;
    for (const char ch : f) {
        const auto c = static_cast<unsigned char>(ch);
        // The dot is escaped because atariNameFromText splits at the first one. A byte 0x2E inside
        // a name becomes \x2E, and a tab \x09.
        if (c > ' ' && c <= '~' && c != '\\' && c != '.' && c != '/') {
            out += ch;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
    }
    return out;
}

// The bytes that escapedField wrote; false for an escape that is none, or a
// byte that no name field holds (a zero; a space, but in a volume's name).
bool unescaped(const std::string& text, std::string& out, bool spaces = false) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // Three more characters must follow the backslash, and both hex digits are checked here so
        // that stoi below can't throw.
        if (i + 3 >= text.size() || text[i + 1] != 'x' || !std::isxdigit(static_cast<unsigned char>(text[i + 2])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            return false;
        }
        out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
        i += 3;
    }
    // Tested on the decoded bytes, so \x00 and \x20 are caught as well as a space typed as it is.
    return out.find('\0') == std::string::npos && (spaces || out.find(' ') == std::string::npos);
}

}  // namespace

std::string atariNameText(const TFile& f) {
    const std::string name = escapedField(f.Name, nameFieldLen);
    const std::string ext = escapedField(f.Extn, extFieldLen);
    return ext.empty() ? name : name + "." + ext;
}

// Splits before decoding, so an escaped dot stays part of its name. Lengths are checked after
// decoding: \x9B counts as one character, not four. On failure out is left untouched.
bool atariNameFromText(const std::string& text, TAtariName& out) {
    const std::size_t dot = text.find('.');
    std::string name, ext;
    if (!unescaped(text.substr(0, dot), name) || (dot != std::string::npos && !unescaped(text.substr(dot + 1), ext))) {
        return false;
    }
    if (name.empty() || name.size() > nameFieldLen || ext.size() > extFieldLen) return false;
    out = TAtariName{};
    std::memcpy(out.name, name.data(), name.size());
    std::memcpy(out.ext, ext.data(), ext.size());
    return true;
}

// The bytes are day, month and year, so 24 12 87 gives "1987-12-24".
std::string entryDateText(const uchar* b) {
    const unsigned day = b[0], month = b[1], year = b[2];
    if (day < 1 || day > 31 || month < 1 || month > 12 || year > lastYear) return "";
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", year < centuryPivot ? 2000 + year : 1900 + year, month, day);
    return text;
}

// Three zero bytes mean midnight beside a valid date, but no time at all without one.
std::string entryTimeText(const uchar* b, bool dated) {
    const unsigned h = b[0], m = b[1], s = b[2];
    if (h > 23 || m > 59 || s > 59 || (!dated && h == 0 && m == 0 && s == 0)) return "";
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", h, m, s);
    return text;
}

// The first entry of a pcPath wins. Dates are copied only while keepDates is on, so it has to be
// called before the entries it should apply to.
void TManifestWriter::add(const TFile& f, bool dir, const std::string& pcPath, std::uint64_t length,
                          std::vector<unsigned> slots) {
    for (const Keyed& k : entries) {
        if (k.entry.pcPath == pcPath) return;
    }
    TManifestEntry e;
    e.dir = dir;
    e.atariName = atariNameText(f);
    e.pcPath = pcPath;
    e.length = dir ? 0 : length;
    e.stamp.locked = (static_cast<uchar>(f.State) & fsLocked) != 0;
    if (dates) {
        e.stamp.dated = true;
        std::memcpy(e.stamp.date, f.Date, 3);
        std::memcpy(e.stamp.time, f.Time, 3);
    }
    entries.push_back({std::move(slots), std::move(e)});
}

std::string TManifestWriter::text() const {
    std::vector<const Keyed*> sorted;
    for (const Keyed& k : entries) sorted.push_back(&k);
    // Slot lists compare element by element and a shorter prefix comes first: {3}, {3, 0}, {3, 1},
    // {4}. That puts a directory's line ahead of its contents; entries with equal lists stay in
    // the order they were added.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Keyed* a, const Keyed* b) { return a->slots < b->slots; });
    std::string out = std::string(firstLine) + "\n";
    if (named) {
        out += std::string(volumeKind) + "\t" + escapedField(volume.c_str(), volume.size()) + "\t-\t-\t-\t-\n";
    }
    for (const Keyed* k : sorted) {
        const TManifestEntry& e = k->entry;
        std::string date = none;
        if (e.stamp.dated) {
            const std::string day = entryDateText(e.stamp.date);
            const std::string time = entryTimeText(e.stamp.time, true);
            // One invalid half sends all six bytes out as numbers. With 16 1 118 the year is above
            // 99, so the date is written as "bytes 16 1 118 ..." even if the time is valid.
            if (!day.empty() && !time.empty()) {
                date = day + " " + time;
            } else {
                date = bytesWord;
                for (int i = 0; i < 6; ++i) {
                    date += (i == 0 ? "" : " ") + std::to_string(i < 3 ? e.stamp.date[i] : e.stamp.time[i - 3]);
                }
            }
        }
        out += std::string(e.dir ? dirKind : fileKind) + "\t" + e.atariName + "\t" + e.pcPath + "\t" +
               (e.dir ? std::string(none) : std::to_string(e.length)) + "\t" + (e.stamp.locked ? lockedText : none) +
               "\t" + date + "\n";
    }
    return out;
}

// Entries are appended to out, which isn't cleared, and those read before a bad line remain there
// on failure. Without a volume line, volume keeps the caller's value.
bool parseManifest(const std::string& text, std::vector<TManifestEntry>& out, std::string& volume, bool* named,
                   std::string& why) {
    *named = false;
    std::istringstream in(text);
    std::string line;
    // Comments and empty lines are counted too, so the number in a message matches the line in the
    // file.
    for (unsigned number_ = 1; std::getline(in, line); ++number_) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::string at = "line " + std::to_string(number_) + ": ";
        const std::vector<std::string> f = fieldsOf(line);
        if (f.size() != 6) {
            why = at + "six fields apart by tabs are needed, not " + std::to_string(f.size());
            return false;
        }
        // Only the name is read from a volume line; a later volume line replaces an earlier one.
        if (f[0] == volumeKind) {
            if (!unescaped(f[1], volume, true) || volume.size() > volumeNameLen) {
                why = at + "a volume's name has up to 8 characters (\\xHH for a byte), not " + f[1];
                return false;
            }
            *named = true;
            continue;
        }
        TManifestEntry e;
        if (f[0] != fileKind && f[0] != dirKind) {
            why = at + "the kind is file, dir or volume, not " + f[0];
            return false;
        }
        e.dir = f[0] == dirKind;
        e.atariName = f[1];
        // Decoded only to test it: the entry keeps the escaped text.
        TAtariName checked;
        if (!atariNameFromText(e.atariName, checked)) {
            why = at + e.atariName +
                  " is no Atari name (NAME.EXT of 1 to 8 and 0 to 3 characters, \\xHH for a byte)";
            return false;
        }
        // A directory may be written as "tools/". A lone "/" keeps its slash and is refused below
        // as an absolute path.
        e.pcPath = f[2];
        while (e.pcPath.size() > 1 && e.pcPath.back() == '/') e.pcPath.pop_back();
        if (e.atariName.empty() || e.pcPath.empty() || e.pcPath[0] == '/') {
            why = at + "an Atari name and a PC path relative to the directory are needed";
            return false;
        }
        // "-" is accepted for a directory only, whose length then stays 0.
        if (!(e.dir && f[3] == none) && !number(f[3], e.length)) {
            why = at + "the length is a number of bytes, not " + f[3];
            return false;
        }
        if (f[4] != lockedText && f[4] != none) {
            why = at + "the lock is locked or -, not " + f[4];
            return false;
        }
        e.stamp.locked = f[4] == lockedText;
        if (f[5] != none && !parseDate(f[5], e.stamp)) {
            why = at + "the date is 1987-12-24, 1987-12-24 18:30:05, bytes D M Y H M S or -, not " + f[5];
            return false;
        }
        out.push_back(std::move(e));
    }
    return true;
}
