// The names of the directory commands and of whole trees: what a user may
// type as an entry's name by each DOS's rules, and a PC directory read as a
// tree to copy, refused whole where it cannot be copied as it is.
#include "disk/namerules.h"
#include "disk/pctree.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Default rules refuse a leading digit and the underscore; the table below takes 1ST.DOC and
// MY_FILE only with both flags of the second set on.
const TNameRules dos2{};
const TNameRules sparta{true, true};

TEST(AtariNameRules, ATypedNameIsTakenOrRefusedWithTheRules) {
    struct Row {
        const char* typed;
        const TNameRules* rules;
        const char* compact;  // "" when refused
    };
    const Row table[] = {
        {"readme.txt", &dos2, "README.TXT"},
        {"  GAME  ", &dos2, "GAME"},
        {"ABCDEFGH.XYZ", &dos2, "ABCDEFGH.XYZ"},
        {"A1", &dos2, "A1"},
        {"ABCDEFGHI", &dos2, ""},       // nine characters of name
        {"A.TEXT", &dos2, ""},          // four of extension
        {"", &dos2, ""},                // no name
        {".TXT", &dos2, ""},            // an extension alone
        {"1ST.DOC", &dos2, ""},         // a digit first
        {"1ST.DOC", &sparta, "1ST.DOC"},
        {"MY_FILE", &dos2, ""},         // the underscore
        {"MY_FILE", &sparta, "MY_FILE"},
        {"A*.COM", &sparta, ""},        // wildcards
        {"A?", &sparta, ""},
        {"A.B.C", &sparta, ""},         // two dots
        {"A-B", &sparta, ""},
        {"A B", &sparta, ""},
        {"DIR/FILE", &sparta, ""},
    };
    for (const Row& r : table) {
        // A fresh name for each row, so that a result left by an earlier row cannot satisfy this
        // one.
        TAtariName name{};
        const std::string fault = atariNameFault(r.typed, *r.rules, &name);
        if (r.compact[0] != '\0') {
            EXPECT_EQ(fault, "") << r.typed;
            EXPECT_EQ(name.compact(), r.compact) << r.typed;
        } else {
            // Refused rows pin only the opening of the message, with the name quoted as typed; the
            // rest depends on the rules and is pinned in full below.
            EXPECT_NE(fault.find(std::string("\"") + r.typed + "\" is no name for this disk"), std::string::npos)
                << r.typed << ": " << fault;
        }
    }
    TAtariName n{};
    // The explanation follows the rules in force: here it asks for a letter first, while the
    // second set's text allows digits anywhere and adds the underscore.
    EXPECT_EQ(atariNameFault("9", dos2, &n),
              "\"9\" is no name for this disk: a name is 1 to 8 letters or digits, the first a letter, with an "
              "extension of up to 3 after a dot");
    EXPECT_EQ(atariNameFault("-", sparta, &n),
              "\"-\" is no name for this disk: a name is 1 to 8 letters, digits or _, with an extension of up to 3 "
              "after a dot");
}

// GoogleTest builds a new fixture for each test, so each gets a temporary directory of its own.
class PcTrees : public testing::Test {
protected:
    void file(const std::string& path, std::size_t size) { kvtest::writeBytes(dir.file(path), std::vector<uint8_t>(size, 7)); }
    // mkdir makes one level only, so parents must be made first. A failed ASSERT here leaves this
    // helper, not the test that called it.
    void folder(const std::string& path) { ASSERT_EQ(mkdir(dir.file(path).c_str(), 0700), 0) << path; }

    kvtest::TempDir dir{"korvan-pctree"};
};

TEST_F(PcTrees, ATreeIsReadWithTheAtariNamesOfCopyIn) {
    folder("my-games");
    file("my-games/pac man.com", 1000);
    // Its 5 bytes must be missing from the total checked below, as well as its name from the list.
    file("my-games/.hidden", 5);
    folder("my-games/saves");
    file("my-games/saves/slot1.sav", 10);
    folder("my-games/saves/old");
    file("my-games/zork.dat", 0);
    TPcTree tree;
    // The trailing slash must not cost the tree its name: with an empty second argument the name
    // comes from the directory, and my-games loses its hyphen.
    ASSERT_EQ(readPcTree(dir.file("my-games/"), "", tree), "");
    EXPECT_EQ(tree.name.compact(), "MYGAMES");
    // An ASSERT, since the lines after it index into the list.
    ASSERT_EQ(tree.files.size(), 2u) << "names with a dot first are left out";
    EXPECT_EQ(tree.files[0].name.compact(), "PACMAN.COM");
    EXPECT_EQ(tree.files[0].size, 1000u);
    EXPECT_EQ(tree.files[1].name.compact(), "ZORK.DAT");
    ASSERT_EQ(tree.dirs.size(), 1u);
    EXPECT_EQ(tree.dirs[0].name.compact(), "SAVES");
    EXPECT_EQ(tree.dirs[0].files[0].path, dir.file("my-games/saves/slot1.sav"));
    EXPECT_EQ(tree.dirs[0].dirs[0].name.compact(), "OLD");
    // The counts take in the whole tree: two files at the top and one in saves; the directories
    // are my-games itself, saves and old; the bytes are 1000 + 0 + 10.
    EXPECT_EQ(tree.fileCount(), 3u);
    EXPECT_EQ(tree.dirCount(), 3u);
    EXPECT_EQ(tree.bytes(), 1010u);
    TPcTree named;
    ASSERT_EQ(readPcTree(dir.file("my-games"), "other.dir", named), "");
    EXPECT_EQ(named.name.compact(), "OTHER.DIR");
}

TEST_F(PcTrees, ATreeThatCannotBeCopiedAsItIsIsRefusedWhole) {
    struct Row {
        const char* name;
        std::function<void()> make;
        std::string why;
    };
    const std::string t = dir.file("t");
    const Row table[] = {
        {"two PC names of one Atari name",
         [&] {
             // Both files can exist only where the PC file system tells case apart. The expected
             // message names READ.ME first although it is made second, so the order is not that of
             // creation.
             file("t/read.me", 1);
             file("t/READ.ME", 1);
         },
         t + "/READ.ME and " + t + "/read.me both become READ.ME on the disk"},
        {"a file and a directory of one Atari name",
         [&] {
             folder("t/data");
             file("t/DATA", 1);
         },
         t + "/DATA and " + t + "/data both become DATA on the disk"},
        {"a name that keeps nothing", [&] { file("t/___", 1); }, t + "/___ has no name that an Atari disk can keep"},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo((t + "/pipe").c_str(), 0600), 0); },
         t + "/pipe is neither a regular file nor a directory"},
        {"a directory inside itself", [&] { ASSERT_EQ(symlink(t.c_str(), (t + "/loop").c_str()), 0); },
         "The directory " + t + "/loop lies inside itself"},
        {"a deeper one's fault", [&] {
             folder("t/sub");
             file("t/sub/x!", 1);
             file("t/sub/x", 1);
         },
         t + "/sub/x and " + t + "/sub/x! both become X on the disk"},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.name);
        // Each row starts from an empty directory, or an earlier row's fault could be reported
        // instead. remove_all deletes a symbolic link itself without following it, so the loop row
        // is cleared too.
        std::filesystem::remove_all(t);
        folder("t");
        r.make();
        TPcTree tree;
        EXPECT_EQ(readPcTree(t, "", tree), r.why);
    }
    TPcTree none;
    EXPECT_NE(readPcTree(dir.file("none"), "", none), "");
    // The last row's clash is still in the directory, yet the fault reported is the unusable name
    // given for the tree, and the message shows the PC path instead of that name.
    EXPECT_EQ(readPcTree(dir.file("t"), "!!", none), "The directory " + t + " has no name that an Atari disk can keep");
}

}  // namespace
