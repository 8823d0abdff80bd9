/*
 * Checks the conversions between the padded 8 + 3 character fields of directory entries and
 * compact names such as DOS.SYS, the wildcard comparisons built on them, and the way messages
 * reach their handler. Most tests walk a table of cases and print the failing row's description.
 * Masks are written in compact form and spread by fullFName before fieldsMatchMask compares them.
 * Where reading too far matters, the input is copied to a heap block of its exact size, so that
 * the address sanitizer notices one byte too many. The message tests share one global handler,
 * which each must put back.
 */
#include "disk/atarinames.h"
#include "disk/disk.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Name and extension are padded with spaces to 8 and 3 characters, as a directory entry holds
// them.
struct CompactCase {
    const char* what;
    const char* name;
    const char* ext;
    const char* expected;
};

// Each field is copied up to its own first space, so "A B" and "C D" give A.C. The dot is written
// only when the extension isn't blank.
TEST(CompactFName, JoinsFieldsWithoutPadding) {
    const CompactCase cases[] = {
        {"name and extension are joined by a dot", "DOS     ", "SYS", "DOS.SYS"},
        {"a blank extension gives no dot", "README  ", "   ", "README"},
        {"a full name keeps all eight characters", "AUTORUN1", "SYS", "AUTORUN1.SYS"},
        {"a short extension loses its padding", "A128    ", "D  ", "A128.D"},
        {"copying stops at the first space", "A B     ", "C D", "A.C"},
    };
    for (const CompactCase& c : cases) {
        // The longest result takes 8 + 1 + 3 characters and the closing zero, 13 in all.
        char out[13];
        compactFName(out, c.name, c.ext);
        EXPECT_STREQ(out, c.expected) << c.what << ": [" << c.name << "][" << c.ext << "]";
    }
}

// Damaged entries may hold zero bytes; the fields are given as raw bytes.
TEST(CompactFName, AZeroByteIsCopiedLikeAnyOtherCharacter) {
    struct Case {
        const char* what;
        // These arrays have no closing zero, so the function must stop by the field widths of 8
        // and 3.
        const char name[8];
        const char ext[3];
        const char* expected;
    } cases[] = {
        {"a zero in the name ends the text there", {'A', 'B', 0, 'C', 'D', ' ', ' ', ' '},
         {'S', 'Y', 'S'}, "AB"},
        {"an extension starting with a zero is not blank", {'R', 'E', 'A', 'D', 'M', 'E', ' ', ' '},
         {0, 0, 0}, "README."},
    };
    for (const Case& c : cases) {
        char out[13];
        // The filling makes a missing closing zero visible, as an x would then follow the text.
        std::memset(out, 'x', sizeof out);
        // Only spaces count as blank. An extension of three zeros therefore still gets its dot,
        // and the text reads README. up to the first of them.
        compactFName(out, c.name, c.ext);
        EXPECT_STREQ(out, c.expected) << c.what;
    }
}

struct FullCase {
    const char* what;
    const char* src;
    const char* expected;
};

// A dot moves on to the ninth place, and unused places become spaces. Without a dot the characters
// simply run on, so the ninth to eleventh of an overlong name land in the extension.
TEST(FullFName, SpreadsNameAndExtensionOverElevenPlaces) {
    const FullCase cases[] = {
        {"name and extension", "DOS.SYS", "DOS     SYS"},
        {"a mask of stars", "*.*", "*       *  "},
        {"no dot leaves the extension blank", "AUTORUN", "AUTORUN    "},
        {"case is kept", "read.me", "read    me "},
        {"a line feed ends the extension", "A.B\nC", "A       B  "},
        {"an overlong name is cut at eleven", "ABCDEFGHIJKLM", "ABCDEFGHIJK"},
        {"an empty source is all spaces", "", "           "},
    };
    for (const FullCase& c : cases) {
        char out[12];
        std::memset(out, 'x', sizeof out);
        fullFName(c.src, out);
        // All 12 bytes are compared, which covers the padding and the closing zero in the last
        // place.
        EXPECT_EQ(std::string(out, 12), std::string(c.expected) + '\0') << c.what << ": " << c.src;
    }
}

struct WildCase {
    const char* what;
    const char* name;
    const char* mask;
    // This is how many places are compared, starting from the first.
    int count;
    int expected;
};

// Places are compared from left to right until a star accepts the rest or a mismatch ends the
// comparison. "AB*" accepts ABCDEFGH at the third place, while "A*" fails on XB at the first and
// never gets to its star.
TEST(CompareWild, MatchesStarsQuestionMarksAndExactBytes) {
    const WildCase cases[] = {
        {"count zero always matches", "ABC", "XYZ", 0, 1},
        {"a leading star matches everything", "ANYTHING", "*       ", 8, 1},
        {"a star after a matching prefix matches", "ABCDEFGH", "AB*     ", 8, 1},
        {"a question mark matches a space", "A       ", "A?      ", 8, 1},
        {"a lone letter matches only that name", "AB      ", "A       ", 8, 0},
        {"a lone letter matches itself", "A       ", "A       ", 8, 1},
        {"comparison is case-sensitive", "abc     ", "ABC     ", 8, 0},
        {"a star after a mismatch does not help", "XB      ", "A*      ", 8, 0},
    };
    for (const WildCase& c : cases) {
        EXPECT_EQ(compareWild(c.name, c.mask, c.count), c.expected)
            << c.what << ": [" << c.name << "] vs [" << c.mask << "]";
    }
}

// A damaged entry with a zero byte in its name gives a Name shorter than its
// field; the comparison must not read past its end (the sanitizer watches).
TEST(CompareWild, AShortNameIsNotReadPastItsEnd) {
    // Places missing after the name's end satisfy a question mark or a star but not a space. This
    // differs from fieldsMatchMask, which treats a short field as padded with spaces.
    const WildCase cases[] = {
        {"question marks match the missing places", "AB", "AB??????", 8, 1},
        {"a star matches them", "AB", "A*      ", 8, 1},
        {"spaces do not match them", "AB", "AB      ", 8, 0},
        {"an empty name against a letter", "", "A???????", 8, 0},
    };
    for (const WildCase& c : cases) {
        // The block ends right at the closing zero, so a read of the next byte is out of bounds. A
        // string literal might have other data there and hide it.
        std::size_t n = std::strlen(c.name) + 1;
        std::unique_ptr<char[]> name(new char[n]);
        std::memcpy(name.get(), c.name, n);
        EXPECT_EQ(compareWild(name.get(), c.mask, c.count), c.expected)
            << c.what << ": [" << c.name << "] vs [" << c.mask << "]";
    }
}

struct FieldsCase {
    const char* what;
    const char* name;
    const char* ext;
    const char* mask;  // compact, made full by fullFName
    bool expected;
};

// Stored fields as entries hold them (padded) or cut short by a zero byte, both
// read as padded to their widths.
TEST(FieldsMatchMask, ComparesEachFieldWithItsPartOfTheMask) {
    // The mask's first 8 places go with the name and its last 3 with the extension, so a star in
    // the name ends at the eighth place: "*.COM" still rejects GAME.BAS. A mask without an
    // extension has spaces there and rejects AUTORUN.SYS.
    const FieldsCase cases[] = {
        {"a name matches itself", "DOS     ", "SYS", "DOS.SYS", true},
        {"the extension counts", "DOS     ", "SYS", "DOS.COM", false},
        {"a star in the name leaves the extension to match", "GAME    ", "COM", "*.COM", true},
        {"a star in the name does not pass another extension", "GAME    ", "BAS", "*.COM", false},
        {"stars match every entry", "A       ", "   ", "*.*", true},
        {"no extension in the mask wants a blank one", "AUTORUN ", "SYS", "AUTORUN", false},
        {"a question mark stands for one character", "GAME1   ", "COM", "GAME?.COM", true},
        {"short fields are padded with spaces", "DOS", "S", "DOS.S", true},
        {"an empty name matches only a blank name", "", "", "A.*", false},
        {"letters compare in their case", "dos     ", "sys", "DOS.SYS", false},
    };
    for (const FieldsCase& c : cases) {
        char mask[12];
        fullFName(c.mask, mask);
        EXPECT_EQ(fieldsMatchMask(c.name, c.ext, mask), c.expected) << c.what << ": " << c.mask;
    }
}

// A field with a zero byte inside is read only up to it (the sanitizer watches).
TEST(FieldsMatchMask, AFieldIsNotReadPastItsZero) {
    // The length is given so that the zero becomes part of the string and is copied along with it.
    const std::string name("AB\0", 3);
    std::unique_ptr<char[]> field(new char[name.size()]);
    std::memcpy(field.get(), name.data(), name.size());
    // The empty parentheses set the single byte to zero, which makes an empty extension with
    // nothing readable after it.
    std::unique_ptr<char[]> ext(new char[1]());
    char mask[12];
    fullFName("AB", mask);
    EXPECT_TRUE(fieldsMatchMask(field.get(), ext.get(), mask));
}

struct NormalizeCase {
    const char* src;
    const char* name;
    const char* ext;
};

// The first dot separates the fields and later ones are dropped, so "a.b.c" gives the extension
// BC. Longer parts are cut to 8 and 3 characters, and shorter ones are padded with spaces.
TEST(SpartaNormalizeFn, MakesUpperCaseFixedFields) {
    const NormalizeCase cases[] = {
        {"read.me", "READ    ", "ME "},
        {"DOS.SYS", "DOS     ", "SYS"},
        {"verylongname.text", "VERYLONG", "TEX"},
        {"noext", "NOEXT   ", "   "},
        {"a.b.c", "A       ", "BC "},
        {"", "        ", "   "},
    };
    for (const NormalizeCase& c : cases) {
        // The results fill their arrays completely and have no closing zero, so the checks below
        // pass the lengths.
        char name[8];
        char ext[3];
        TAtariDisk::Sparta_NormalizeFn(c.src, name, ext);
        EXPECT_EQ(std::string(name, 8), c.name) << c.src;
        EXPECT_EQ(std::string(ext, 3), c.ext) << c.src;
    }
}

TEST(Messages, FormattedMessagesReachTheHandlerWithTheirOptions) {
    ScriptedMessages msgs(cmYes);
    // The formatting form takes its options first and the plain form takes them after the text.
    // Both return the handler's answer unchanged.
    EXPECT_EQ(putMessage(mfError | mfOKButton, "Error %d: Cannot open image file %s", 2, "x.atr"),
              cmYes);
    EXPECT_EQ(putMessage("plain", mfConfirmation | mfYesButton | mfNoButton), cmYes);
    EXPECT_EQ(putMessageRect(TRect(0, 0, 50, 10), "boxed", mfInformation), cmYes);
    ASSERT_EQ(msgs.shown.size(), 3u);
    EXPECT_EQ(msgs.shown[0].text, "Error 2: Cannot open image file x.atr");
    // The value combines the message kind in the low bits, 1 for an error, with the button bit
    // 0x0400. The next box has kind 3 with the Yes and No bits 0x0100 and 0x0200.
    EXPECT_EQ(msgs.shown[0].options, 0x0401);
    EXPECT_FALSE(msgs.shown[0].hasBounds);
    EXPECT_EQ(msgs.shown[1].options, 0x0303);
    EXPECT_TRUE(msgs.shown[2].hasBounds);
}

// The limit applies to the formatted result, not to the arguments: 400 characters go in and 255
// come out.
TEST(Messages, AFormattedMessageIsCutAt255Characters) {
    ScriptedMessages msgs;
    std::string longArg(400, 'x');
    putMessage(mfError, "%s", longArg.c_str());
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, std::string(255, 'x'));
}

TEST(Messages, AMessageCutInsideAUtf8CharacterKeepsOnlyWholeCharacters) {
    ScriptedMessages msgs;
    std::string path;  // "ż" is two bytes: the cut after 255 bytes falls inside one
    for (int i = 0; i < 200; ++i) path += "\xC5\xBC";
    putMessage(mfError, "%s", path.c_str());
    ASSERT_EQ(msgs.shown.size(), 1u);
    // A cut at 255 bytes would keep 127 characters and the first byte of the 128th. That lone byte
    // is dropped, which leaves 127 * 2 = 254.
    EXPECT_EQ(msgs.shown[0].text, path.substr(0, 254));
}

TEST(Messages, WithoutAHandlerTheAnswerIsCancel) {
    // The handler is global, so the previous one is kept and set again at the end for the tests
    // that follow.
    TMessageHandler saved = setMessageHandler(nullptr);
    testing::internal::CaptureStderr();
    // With nobody to answer, the text goes to stderr with a line feed added, and the caller gets
    // the answer that declines.
    EXPECT_EQ(putMessage("nobody listens", mfError | mfOKButton), cmCancel);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "nobody listens\n");
    setMessageHandler(saved);
}

} // namespace
