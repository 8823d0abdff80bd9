// DEMO.ATR as the build writes it, read back with a few independent lines.
#include "fontdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// A full image is therefore 16 header bytes plus 720 * 128, which is 92176 bytes.
constexpr int kBps = 128;
constexpr int kSectors = 720;

// Joins two bytes, low byte first: 0xC3 0x02 gives 0x02C3, or 707. The index is unchecked, so at +
// 1 must lie inside b.
int le16(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}

// The name keeps its 11 raw directory bytes, eight for the name and three for the extension,
// padded with blanks and without a dot.
struct Entry {
    int slot, flags, count, start;
    std::string name;
};

class DemoImage : public ::testing::Test {
protected:
    void SetUp() override {
        image = kvtest::readBytes(treeDir() + "DEMO.ATR");
        // A fatal failure here keeps the test body from running, which matters because at() and
        // le16() index the image without a bounds check.
        ASSERT_EQ(image.size(), 16u + kSectors * kBps);
        // The directory fills sectors 361 to 368 with eight 16-byte entries each; slot 10 lies in
        // sector 362 at byte 32.
        for (int slot = 0; slot < 64; ++slot) {
            std::size_t at = offset(361 + slot / 8) + (slot % 8) * 16;
            // A zero flag byte ends the directory. Deleted entries carry 0x80, so they do not end
            // it and are collected too.
            if (image[at] == 0) {
                break;
            }
            std::string name(image.begin() + at + 5, image.begin() + at + 16);
            entries.push_back({slot, image[at], le16(image, at + 1), le16(image, at + 3), name});
        }
    }
    // Sectors count from 1, so sector 1 starts right after the header at 16 and sector 360 at
    // 45968.
    static std::size_t offset(int sector) { return 16 + static_cast<std::size_t>(sector - 1) * kBps; }
    std::uint8_t at(int sector, int byte) const { return image[offset(sector) + byte]; }
    // The bitmap starts at byte 10, highest bit first, and a set bit means free. Sector 361 is
    // byte 55, mask 0x40.
    bool isFree(int s) const { return (at(360, 10 + s / 8) & (0x80 >> (s % 8))) != 0; }

    // The sectors of a chain, in order; fails the test on a broken link.
    std::vector<int> chain(const Entry& e) const {
        std::vector<int> sectors;
        // Link 0 ends a chain. The size limit stops the walk when links form a loop.
        for (int s = e.start; s != 0 && static_cast<int>(sectors.size()) < kSectors;) {
            EXPECT_TRUE(s >= 1 && s <= kSectors) << e.name << " links to sector " << s;
            // EXPECT_TRUE only records the failure, so this break is what keeps at() from reading
            // outside the image.
            if (s < 1 || s > kSectors) {
                break;
            }
            sectors.push_back(s);
            // Byte 125 holds the slot in its upper six bits and the top two bits of the link below
            // them. For slot 5 linking to sector 369, bytes 125 and 126 are 0x15 and 0x71.
            EXPECT_EQ(at(s, 125) >> 2, e.slot) << e.name << " sector " << s;
            s = ((at(s, 125) & 3) << 8) | at(s, 126);
        }
        return sectors;
    }

    const Entry* find(const std::string& name) const {
        for (const Entry& e : entries) {
            if (e.name == name) {
                return &e;
            }
        }
        return nullptr;
    }

    Bytes image;
    std::vector<Entry> entries;
};

TEST_F(DemoImage, HeaderIsA720SectorSingleDensityAtr) {
    // Bytes 2 and 3 give the data size in 16-byte units: 0x1680 is 5760, times 16 is 92160. Bytes
    // 4 and 5 give the sector size, 0x0080.
    const Bytes header = {0x96, 0x02, 0x80, 0x16, 0x80, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 16), header);
    // Not taken for SpartaDOS: byte 0 is 0, byte 11 is no multiple of 16 above 0.
    EXPECT_EQ(at(1, 11) & 0xF0, 0);
}

TEST_F(DemoImage, VtocCountsItsFreeBitsAndOwnsExactlyTheFilesSectors) {
    EXPECT_EQ(at(360, 0), 2);
    // The bitmap covers numbers 0 to 719; taking away the 13 reserved ones seeded below leaves
    // 707.
    EXPECT_EQ(le16(image, offset(360) + 1), 707);
    std::set<int> used = {0, 1, 2, 3};
    for (int s = 360; s <= 368; ++s) {
        used.insert(s);
    }
    for (const Entry& e : entries) {
        if (!(e.flags & 0x80)) {
            for (int s : chain(e)) {
                // insert() reports false for a number already present, which catches two files
                // sharing a sector as well as a file running into the reserved ones.
                EXPECT_TRUE(used.insert(s).second) << "sector " << s << " used twice";
            }
        }
    }
    int free = 0;
    for (int s = 0; s < kSectors; ++s) {
        EXPECT_EQ(isFree(s), used.count(s) == 0) << "sector " << s;
        free += isFree(s) ? 1 : 0;
    }
    EXPECT_EQ(le16(image, offset(360) + 3), free);
}

TEST_F(DemoImage, EachFileChainMatchesItsEntry) {
    // Without a minimum, an empty directory would pass the loop below unchecked.
    ASSERT_GE(entries.size(), 4u);
    for (const Entry& e : entries) {
        if (e.flags & 0x80) {
            continue;
        }
        std::vector<int> sectors = chain(e);
        EXPECT_EQ(static_cast<int>(sectors.size()), e.count) << e.name;
        Bytes text;
        for (std::size_t i = 0; i < sectors.size(); ++i) {
            // Byte 127 counts the data bytes in the sector. All but the last sector of a chain
            // must hold the full 125.
            int used = at(sectors[i], 127);
            if (i + 1 < sectors.size()) {
                EXPECT_EQ(used, 125) << e.name << " sector " << sectors[i] << " is not full";
            }
            EXPECT_LE(used, 125) << e.name;
            text.insert(text.end(), image.begin() + offset(sectors[i]), image.begin() + offset(sectors[i]) + used);
        }
        // This has to be fatal, since back() on an empty vector is undefined.
        ASSERT_FALSE(text.empty()) << e.name;
        EXPECT_EQ(text.back(), 0x9B) << e.name << " ends in an Atari end of line";
        if (e.name == "PICTURE TXT") {
            continue;  // ATASCII graphics, 0x0A (a triangle) among them
        }
        for (std::uint8_t c : text) {
            EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c == 0x9B) << e.name << " holds byte " << int(c);
        }
    }
}

TEST_F(DemoImage, HoldsTheDemoFiles) {
    const Entry* readme = find("README  TXT");
    const Entry* history = find("HISTORY TXT");
    const Entry* picture = find("PICTURE TXT");
    const Entry* locked = find("LOCKED  TXT");
    const Entry* deleted = find("OLDNOTESTXT");
    ASSERT_TRUE(readme && history && picture && locked && deleted);
    EXPECT_EQ(readme->flags, 0x42);
    EXPECT_GT(history->count, 3);
    EXPECT_EQ(locked->flags, 0x62);
    EXPECT_EQ(deleted->flags, 0x80);
    EXPECT_GT(deleted->count, 0);
    // The entry outlives its data: the start sector is still recorded in it while the bitmap
    // already shows that sector as free.
    EXPECT_TRUE(isFree(deleted->start));
    // The graphics file uses ATASCII graphics and inverse video.
    Bytes text(image.begin() + offset(picture->start), image.begin() + offset(picture->start) + at(picture->start, 127));
    // Only the data of the file's first sector is searched, so these three bytes have to occur
    // there; 'I' | 0x80 is 0xC9.
    EXPECT_NE(std::find(text.begin(), text.end(), 0x12), text.end());
    EXPECT_NE(std::find(text.begin(), text.end(), 0x00), text.end());
    EXPECT_NE(std::find(text.begin(), text.end(), 'I' | 0x80), text.end());
}

}  // namespace
