// kvdisk dump: sectors as the sector window shows them, as text: rows of 16 bytes
// in hex, a blank column, and the bytes' ATASCII characters in UTF-8. On a
// terminal, inverse characters (bytes 128-255) are shown in reverse video. Under
// --json each sector is a record with its bytes in hexadecimal.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/json.h"
#include "kvdisk/messages.h"
#include "kvdisk/text.h"
#include "views/rowtext.h"

namespace {

constexpr unsigned bytesPerRow = 16;
constexpr unsigned char inverseBit = 0x80;
const char* const reverseOn = "\x1b[7m";
const char* const reverseOff = "\x1b[27m";

// A sector number or count: decimal, or hexadecimal after "0x". False for
// anything else, or a value outside 1 to 65535.
bool parseNumber(const std::string& s, unsigned long& value) {
    bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const std::string digits = hex ? s.substr(2) : s;
    if (digits.empty() ||
        digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos) {
        return false;
    }
    errno = 0;
    value = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
    return errno == 0 && value >= 1 && value <= 0xFFFF;
}

void printRow(const uchar* bytes, bool reverse) {
    std::string hex, chars;
    for (unsigned c = 0; c < bytesPerRow; ++c) {
        char digits[4];
        std::snprintf(digits, sizeof digits, c == 0 ? "%02X" : " %02X", bytes[c]);
        hex += digits;
        // The window's font shows screen code 128 as ATASCII 0, the heart; every
        // other code it shows is that ATASCII character.
        const auto code = static_cast<char>(sectorScreenCode(bytes[c]) & ~inverseBit);
        std::string ch = screenText(std::string(1, code));
        chars += reverse && bytes[c] >= inverseBit ? reverseOn + ch + reverseOff : ch;
    }
    // The window leaves one column blank between the two parts.
    std::printf("%s %s\n", hex.c_str(), chars.c_str());
}

std::string hexText(const uchar* bytes, unsigned n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n);
    for (unsigned i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}

int runDump(const TArgs& args) {
    const std::string& image = args.operands[0];
    unsigned long first = 0, count = 1;
    if (!parseNumber(args.operands[1], first) || (args.operands.size() > 2 && !parseNumber(args.operands[2], count))) {
        tell("dump: a sector and a count are numbers from 1 to 65535 (decimal, or 0x and hexadecimal digits)");
        return exitUsage;
    }
    auto disk = openImage(image);
    if (disk == nullptr) return exitFailed;
    const unsigned last = disk->GetMaxSector();
    if (first > last) {
        tell("%s: sector %lu is outside the disk (1 to %u)", image.c_str(), first, last);
        return exitFailed;
    }
    const bool json = args.has("json");
    const bool reverse = !json && isatty(STDOUT_FILENO) != 0;
    int status = exitOk;
    const unsigned long end = first + count - 1;
    for (unsigned long n = first; n <= end && n <= last; ++n) {
        // A sector with a status says it; one that fails to read shows what the
        // medium holds of it, as the sector window does.
        const std::string kept = sectorStatusText(disk->GetSectorStatus(static_cast<ushort>(n)));
        if (!json) std::printf("Sector %lu (0x%lX)%s%s\n", n, n, kept.empty() ? "" : ": ", kept.c_str());
        if (!disk->GoToSector(static_cast<ushort>(n))) {
            tell("%s: sector %lu cannot be read", image.c_str(), n);
            status = exitFailed;
            continue;
        }
        if (!disk->SectorBufferCurrent()) {
            tell("%s: sector %lu cannot be read (%s); shown as the image holds it", image.c_str(), n, kept.c_str());
            status = exitFailed;
        }
        const uchar* sector = disk->GetSectCont();
        if (json) {
            TJsonRecord r(jsonKeys());
            r.str("image", image).num("sector", n).num("size", disk->GetBPS());
            if (!kept.empty()) r.str("status", kept);
            r.str("bytes", hexText(sector, disk->GetBPS())).print();
            continue;
        }
        for (unsigned r = 0; r < disk->GetBPS(); r += bytesPerRow) printRow(sector + r, reverse);
    }
    if (end > last) {
        tell("%s: the disk ends at sector %u", image.c_str(), last);
        status = exitFailed;
    }
    return status;
}

}  // namespace

const TCommand& dumpCommand() {
    static const TCommand c{"dump",
                            "IMAGE SECTOR [COUNT] [--json]",
                            "sectors in hex and ATASCII, as the sector window shows them",
                            "  SECTOR       the first sector, decimal or 0x and hexadecimal digits\n"
                            "  COUNT        how many sectors (1 when not given)\n"
                            "  --json       one JSON record per sector, its bytes in hexadecimal\n",
                            {optJson},
                            2,
                            3,
                            {TWordKind::pcFile, TWordKind::none},
                            {"image", "sector", "size", "status", "bytes", "error"},
                            runDump};
    return c;
}
