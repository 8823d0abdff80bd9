// The kernel's console font and Unicode map requests on a virtual console. The
// only file that speaks them; what is loaded and when is consolefont.cpp's.
#include "convert/consolefont.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstddef>

namespace {

// Carries out the font and map operations of TConsoleFontService as ioctl requests on one
// descriptor, reporting a refusal as false. Map entries go to the kernel in place, without
// conversion, which is why the two layouts must match. The reading methods offer a buffer and then
// cut it to what the kernel filled; the writing ones only set up a small request on the stack, as
// restoring from a signal demands.
static_assert(sizeof(unipair) == sizeof(TUnicodePair) &&
                  offsetof(unipair, unicode) == offsetof(TUnicodePair, unicode) &&
                  offsetof(unipair, fontpos) == offsetof(TUnicodePair, fontpos),
              "the map's entries are handed to the kernel as they are");

// A map larger than this is not one a console has.
constexpr std::size_t kMaxMapEntries = 0xFFFF;

// Repeats a call that a signal interrupted; errno stays that of the last attempt, which GetMap
// examines.
int request(int fd, unsigned long what, void* arg) {
    int rc;
    do {
        rc = ioctl(fd, what, arg);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

// The cast drops const because the request structure has no const pointer. Only GetMap lets the
// kernel write through it, and its vector is not const.
unipair* kernelEntries(const std::vector<TUnicodePair>& entries) {
    return reinterpret_cast<unipair*>(const_cast<TUnicodePair*>(entries.data()));
}

class TKernelConsoleFont final : public TConsoleFontService {
public:
    explicit TKernelConsoleFont(int consoleFd) : fd(consoleFd) {}

    bool GetFont(TConsoleFont& font) override {
        // Room for the largest font accepted, 512 x 32 x 4 = 65536 bytes, since the real size is
        // known only after the call.
        font.data.assign(std::size_t{consoleMaxGlyphs} * consoleGlyphPitch * consoleRowBytes(consoleMaxWidth), 0);
        console_font_op op{};
        op.op = KD_FONT_OP_GET;
        op.width = consoleMaxWidth;
        op.height = consoleGlyphPitch;
        op.charcount = consoleMaxGlyphs;
        op.data = font.data.data();
        if (request(fd, KDFONTOP, &op) != 0) {
            return false;
        }
        font.width = op.width;
        font.height = op.height;
        font.charcount = op.charcount;
        font.data.resize(std::size_t{op.charcount} * consoleGlyphPitch * consoleRowBytes(op.width));
        return true;
    }

    bool GetMap(std::vector<TUnicodePair>& map) override {
        map.assign(1024, TUnicodePair{0, 0});
        for (int tries = 0; tries < 4; ++tries) {
            unimapdesc desc{};
            desc.entry_ct = static_cast<unsigned short>(map.size());
            desc.entries = kernelEntries(map);
            if (request(fd, GIO_UNIMAP, &desc) == 0) {
                map.resize(desc.entry_ct);
                return true;
            }
            // ENOMEM with a larger count means the buffer was too small. A count that did not grow
            // would make another try pointless.
            if (errno != ENOMEM || desc.entry_ct <= map.size()) {
                return false;
            }
            map.assign(desc.entry_ct, TUnicodePair{0, 0});  // the count it needs
        }
        return false;
    }

    bool SetFont(const TConsoleFont& font) override {
        console_font_op op{};
        op.op = KD_FONT_OP_SET;
        op.width = font.width;
        op.height = font.height;
        op.charcount = font.charcount;
        op.data = const_cast<unsigned char*>(font.data.data());
        return request(fd, KDFONTOP, &op) == 0;
    }

    bool AddToMap(const std::vector<TUnicodePair>& entries) override {
        if (entries.empty()) {
            return true;
        }
        // entry_ct is an unsigned short: 65536 entries would be sent as 0.
        if (entries.size() > kMaxMapEntries) {
            return false;
        }
        unimapdesc desc{};
        desc.entry_ct = static_cast<unsigned short>(entries.size());
        desc.entries = kernelEntries(entries);
        return request(fd, PIO_UNIMAP, &desc) == 0;
    }

    bool ReplaceMap(const std::vector<TUnicodePair>& entries) override {
        unimapinit init{};
        // PIO_UNIMAP only adds, so the old map is cleared first; if that fails, nothing is added.
        // With no entries the map stays empty.
        return request(fd, PIO_UNIMAPCLR, &init) == 0 && AddToMap(entries);
    }

private:
    // Borrowed: this class does not close it, so it must stay open as long as the service is used.
    int fd;
};

}  // namespace

std::unique_ptr<TConsoleFontService> makeKernelConsoleFont(int fd) {
    return std::make_unique<TKernelConsoleFont>(fd);
}
