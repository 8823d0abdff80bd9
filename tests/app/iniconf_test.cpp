/*
 * Exercises reading and writing single settings in an ini file, and the line list classes CLinia
 * and CPlikTxt, against real files in a directory that the SettingsDir fixture supplies. Two
 * tables drive the bulk of it: each row's text is written to the ini path, one call is made, and
 * the return code and the resulting value or file bytes are compared. Single tests then cover what
 * a row can't express, such as permissions, symbolic links, open readers, leftover files and the
 * list's cursor. The constants used by the tables stand above them, because objects in one source
 * file are initialised from top to bottom.
 */
#include "app/iniconf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "settingsdir.h"

namespace {

const std::string longText(300, 'x');

// ---- lookups ----

struct LookupCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    // 0 when the key is found, even if its value is empty and the default is returned; -1 when it
    // isn't.
    int rc;
    std::string value;  // "DEF" is the default
};

// GoogleTest prints the parameter of a failing row through this operator. It is found by
// argument-dependent lookup, so it must stay in the same namespace as LookupCase.
std::ostream& operator<<(std::ostream& os, const LookupCase& c) {
    return os << c.name << ": [" << c.section << "] " << c.key << " in \"" << c.file << "\"";
}

class Lookup : public SettingsDir, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(Lookup, FindsTheValueOrLeavesTheDefault) {
    const LookupCase& c = GetParam();
    kvtest::writeFile(ini, c.file);
    // Starts out empty, so a row that expects "DEF" passes only if the call itself stored the
    // default.
    std::string value;
    EXPECT_EQ(GetProfileString(c.section, c.key, "DEF", value, ini), c.rc);
    EXPECT_EQ(value, c.value);
}

// Return code and value are independent: "K=" gives 0 together with "DEF", while a missing key
// gives -1 with "DEF". A value starts after the run of equals signs behind the key and ends at the
// next one, so both "K===a" and "K=a=b" yield "a". Spaces are significant everywhere: "Okna = 1"
// holds the key "Okna " and doesn't match "Okna". Searching stops at the first empty line, and
// only the first section of a given name is looked at.
const LookupCase lookupCases[] = {
    {"SectionAndKeyIgnoreLetterCase", "[WYGLAD]\nokna=1\n", "Wyglad", "Okna", 0, "1"},
    {"SpacesAroundEqualsBelongToTheKey", "[Wyglad]\nOkna = 1\n", "Wyglad", "Okna", -1, "DEF"},
    {"LeadingSpaceBelongsToTheKey", "[Wyglad]\n Okna=1\n", "Wyglad", "Okna", -1, "DEF"},
    {"LongerKeyDoesNotMatch", "[Wyglad]\nOknaX=1\n", "Wyglad", "Okna", -1, "DEF"},
    {"HeaderWithTrailingSpaceIsNoHeader", "[Wyglad] \nOkna=1\n", "Wyglad", "Okna", -1, "DEF"},
    {"ValueIsCutAtASecondEquals", "[W]\nK=a=b\n", "W", "K", 0, "a"},
    {"EqualsRunAfterTheKeyIsSkipped", "[W]\nK===a\n", "W", "K", 0, "a"},
    {"EmptyValueLeavesTheDefault", "[W]\nK=\n", "W", "K", 0, "DEF"},
    {"SpacesInTheValueAreKept", "[W]\nK= a b \n", "W", "K", 0, " a b "},
    {"EntryBeforeTheFirstHeaderIsNotFound", "K=1\n[W]\nX=2\n", "W", "K", -1, "DEF"},
    {"KeyInASecondSectionOfTheSameNameIsNotFound", "[W]\nA=1\n[O]\nB=2\n[w]\nK=3\n", "W", "K", -1,
     "DEF"},
    {"KeyInAnotherSectionIsNotFound", "[W]\nA=1\n[O]\nK=2\n", "W", "K", -1, "DEF"},
    {"AnyLineBeginningWithBracketEndsTheSection", "[W]\n[note\nK=1\n", "W", "K", -1, "DEF"},
    {"CommentLinesAreSkipped", "[W]\n; a comment\nK=1\n", "W", "K", 0, "1"},
    {"LineWithoutEqualsIsNoEntry", "[W]\nK\nK=2\n", "W", "K", 0, "2"},
    {"FirstOfTwoEqualKeysCounts", "[W]\nK=1\nK=2\n", "W", "K", 0, "1"},
    {"LinesBeforeTheFirstEmptyLineAreSeen", "[W]\nA=1\n\nK=2\n", "W", "A", 0, "1"},
    {"LinesAfterTheFirstEmptyLineAreNotSeen", "[W]\nA=1\n\nK=2\n", "W", "K", -1, "DEF"},
    {"EmptyCrLfLineEndsTheFileToo", "[W]\r\nA=1\r\n\r\nK=2\r\n", "W", "K", -1, "DEF"},
    {"FileThatBeginsWithAnEmptyLineHoldsNothing", "\n[W]\nK=1\n", "W", "K", -1, "DEF"},
    {"EmptyFileHoldsNothing", "", "W", "K", -1, "DEF"},
    {"CrLfLinesReadAsLf", "[W]\r\nK=1\r\n", "W", "K", 0, "1"},
    {"LastLineWithoutLineFeedIsRead", "[W]\nK=1", "W", "K", 0, "1"},
    {"CrAtTheEndOfTheFileEndsTheLine", "[W]\r\nK=1\r", "W", "K", 0, "1"},
    {"LongValueIsReadWhole", "[W]\nK=" + longText + "\n", "W", "K", 0, longText},
    {"LongLinesBeforeTheEntryAreNoObstacle", ";" + longText + "\n[W]\n;" + longText + "\nK=1\n", "W",
     "K", 0, "1"},
};

// The row name becomes part of the test name, so it must be unique within the table and made of
// letters and digits without spaces.
INSTANTIATE_TEST_SUITE_P(Settings, Lookup, ::testing::ValuesIn(lookupCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SettingsDir, MissingFileGivesTheDefault) {
    // A value other than the default shows that the output is overwritten even when there is no
    // file to read.
    std::string value = "old";
    EXPECT_EQ(GetProfileString("W", "K", "DEF", value, ini), -1);
    EXPECT_EQ(value, "DEF");
}

TEST_F(SettingsDir, UnreadableFileGivesTheDefault) {
    std::string value;
    // The path given is the directory itself, which exists but can't be read as text.
    EXPECT_EQ(GetProfileString("W", "K", "DEF", value, dir.string()), -1);
    EXPECT_EQ(value, "DEF");
}

TEST_F(SettingsDir, BufferFormIsCutToFitAndAlwaysTerminated) {
    kvtest::writeFile(ini, "[W]\nK=abcdef\n");
    // Filled with z so that the terminator after "abc" has to come from the call. Size 4 leaves
    // room for three characters and the zero; size 0 leaves the buffer untouched, yet still
    // returns 0 because the key exists.
    char buf[8] = "zzzzzzz";
    EXPECT_EQ(GetProfileString("W", "K", "DEF", buf, 4, ini.c_str()), 0);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(GetProfileString("W", "K", "DEF", buf, 0, ini.c_str()), 0);
    EXPECT_STREQ(buf, "abc");
}

TEST_F(SettingsDir, BufferFormMayReadOverItsOwnDefault) {
    kvtest::writeFile(ini, "[W]\nK=\nL=new\n");
    // The default and the destination are the same array, so the default must not be overwritten
    // before it is known whether it is needed. The empty K falls back to "start", and L then
    // replaces it with "new".
    char buf[16] = "start";
    EXPECT_EQ(GetProfileString("W", "K", buf, buf, sizeof buf, ini.c_str()), 0);
    EXPECT_STREQ(buf, "start");
    EXPECT_EQ(GetProfileString("W", "L", buf, buf, sizeof buf, ini.c_str()), 0);
    EXPECT_STREQ(buf, "new");
    // A null default counts as an empty string.
    EXPECT_EQ(GetProfileString("W", "M", nullptr, buf, sizeof buf, ini.c_str()), -1);
    EXPECT_STREQ(buf, "");
}

// ---- rewrites ----

struct RewriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    std::string value;
    int rc;
    std::string after;  // empty: the file stays as it was
};

std::ostream& operator<<(std::ostream& os, const RewriteCase& c) {
    return os << c.name << ": [" << c.section << "] " << c.key << "=" << c.value << " in \""
              << c.before << "\"";
}

class Rewrite : public SettingsDir, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(Rewrite, ChangesOnlyTheEntryLine) {
    const RewriteCase& c = GetParam();
    kvtest::writeFile(ini, c.before);
    EXPECT_EQ(WriteProfileString(c.section, c.key, c.value, ini), c.rc);
    // An empty "after" stands for "unchanged", so a row can't expect a file to end up empty.
    EXPECT_EQ(kvtest::readFile(ini), c.after.empty() ? c.before : c.after);
    // Nothing but the ini file may remain, which also catches a temporary file left behind.
    EXPECT_EQ(names(), std::vector<std::string>{"KORVAN.INI"});
}

// K occurs in both sections, so a rewrite that ignored the section could change the wrong line.
const std::string sample = "; settings\n[W]\n; about K\nK=1\nL=2\n[O]\nK=9\n";

// Refused values are those that wouldn't read back as written: "a=b" would come back as "a", and
// "a\n[W]" would add a header line to the file. In a successful row the entry line is rebuilt from
// the caller's key and value, while its line end, or the lack of one, is kept.
const RewriteCase rewriteCases[] = {
    {"EveryOtherLineKeepsItsPlace", sample, "W", "K", "5", 0,
     "; settings\n[W]\n; about K\nK=5\nL=2\n[O]\nK=9\n"},
    {"KeyIsWrittenAsTheCallerSpellsIt", "[wyglad]\nokna=1\n", "Wyglad", "Okna", "7", 0,
     "[wyglad]\nOkna=7\n"},
    {"WholeOldValueIsReplaced", "[W]\nK=a=b==c\n", "W", "K", "d", 0, "[W]\nK=d\n"},
    {"EmptyValueIsWritten", "[W]\nK=1\n", "W", "K", "", 0, "[W]\nK=\n"},
    {"MissingKeyLeavesTheFileAsItWas", sample, "W", "M", "5", -1, ""},
    {"MissingSectionLeavesTheFileAsItWas", sample, "X", "K", "5", -1, ""},
    {"EntryBeforeTheFirstHeaderIsNotWritten", "K=1\n[W]\nL=2\n", "W", "K", "5", -1, ""},
    {"KeyAfterTheFirstEmptyLineIsNotWritten", "[W]\nA=1\n\nK=2\n", "W", "K", "5", -1, ""},
    {"LinesAfterTheFirstEmptyLineAreKeptInPlace", "[W]\nK=1\n\n[X]\nY=2\n\n\n; end\n", "W", "K",
     "3", 0, "[W]\nK=3\n\n[X]\nY=2\n\n\n; end\n"},
    {"CrLfLineEndsAreKept", "[W]\r\nK=1\r\nL=2\r\n\r\nM=3\r\n", "W", "K", "5", 0,
     "[W]\r\nK=5\r\nL=2\r\n\r\nM=3\r\n"},
    {"MissingFinalLineFeedStaysMissing", "[W]\nK=1\nL=2", "W", "K", "5", 0, "[W]\nK=5\nL=2"},
    {"LastLineWithoutLineFeedIsRewritten", "[W]\nK=1", "W", "K", "22", 0, "[W]\nK=22"},
    {"LongLinesAreKeptWhole", ";" + longText + "\n[W]\nK=1\n", "W", "K", "5", 0,
     ";" + longText + "\n[W]\nK=5\n"},
    {"LongValueIsWrittenWhole", "[W]\nK=1\n", "W", "K", longText, 0, "[W]\nK=" + longText + "\n"},
    {"ValueWithEqualsIsRefused", "[W]\nK=1\n", "W", "K", "a=b", -1, ""},
    {"ValueWithLineFeedIsRefused", "[W]\nK=1\n", "W", "K", "a\n[W]", -1, ""},
    {"ValueWithCarriageReturnIsRefused", "[W]\nK=1\n", "W", "K", "a\r", -1, ""},
    {"FileThatBeginsWithAnEmptyLineIsNotWritten", "\n[W]\nK=1\n", "W", "K", "5", -1, ""},
};

INSTANTIATE_TEST_SUITE_P(Settings, Rewrite, ::testing::ValuesIn(rewriteCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SettingsDir, MissingFileIsNeverCreated) {
    EXPECT_EQ(WriteProfileString("W", "K", "1", ini), -1);
    EXPECT_EQ(WriteProfileString("W", "K", "1", ini.c_str()), -1);
    EXPECT_TRUE(names().empty());
}

// The new contents go to a temporary file beside the old one, renamed over it:
// whoever had the old file open still reads it whole, never a half-written one.
TEST_F(SettingsDir, RewriteReplacesTheFileInsteadOfOverwritingIt) {
    const std::string before = "[W]\nK=1\n; " + std::string(5000, 'c') + "\n";
    kvtest::writeFile(ini, before);
    // Opened before the rewrite but read after it, so the stream still refers to the old file once
    // the name points to the new one.
    std::ifstream reader(ini, std::ios::binary);
    ASSERT_TRUE(reader.is_open());
    ASSERT_EQ(WriteProfileString("W", "K", "2", ini), 0);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string seen((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(seen == before) << "the old file changed under its reader";
    EXPECT_EQ(kvtest::readFile(ini), "[W]\nK=2\n; " + std::string(5000, 'c') + "\n");
    EXPECT_EQ(names(), std::vector<std::string>{"KORVAN.INI"});
}

TEST_F(SettingsDir, RewriteKeepsThePermissions) {
    kvtest::writeFile(ini, "[W]\nK=1\n");
    ASSERT_EQ(::chmod(ini.c_str(), 0640), 0);
    ASSERT_EQ(WriteProfileString("W", "K", "2", ini), 0);
    struct stat st;
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    // The mask drops the file type bits. A file renamed into place brings its own mode, so the old
    // one has to be carried over.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(SettingsDir, RewriteThroughASymbolicLinkKeepsTheLink) {
    std::string real = (dir / "real.ini").string();
    kvtest::writeFile(real, "[W]\nK=1\n");
    // The relative target is resolved from the link's own directory. Renaming onto the link's path
    // would replace the link, so the new contents must land on the file it points to.
    std::filesystem::create_symlink("real.ini", ini);
    ASSERT_EQ(WriteProfileString("W", "K", "2", ini), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(ini));
    EXPECT_EQ(kvtest::readFile(real), "[W]\nK=2\n");
    EXPECT_EQ(names().size(), 2u);
}

TEST_F(SettingsDir, ReadOnlyFileIsNotReplaced) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write any file";
    }
    kvtest::writeFile(ini, "[W]\nK=1\n");
    // A rename needs write permission on the directory, not on the file, so a read-only file is
    // spared only if its own permission is respected.
    ASSERT_EQ(::chmod(ini.c_str(), 0444), 0);
    EXPECT_EQ(WriteProfileString("W", "K", "2", ini), -1);
    EXPECT_EQ(kvtest::readFile(ini), "[W]\nK=1\n");
    EXPECT_EQ(names(), std::vector<std::string>{"KORVAN.INI"});
}

TEST_F(SettingsDir, FailedRewriteLeavesNoTemporaryFile) {
    // A rename onto a non-empty directory fails after the new contents are written.
    std::filesystem::create_directory(dir / "sub");
    kvtest::writeFile((dir / "sub" / "x").string(), "");
    CPlikTxt file;
    file.Dodaj("[W]");
    // Zapisz returns 1 on success and 0 on failure, unlike WriteProfileString with 0 and -1.
    EXPECT_EQ(file.Zapisz((dir / "sub").string()), 0);
    EXPECT_EQ(names(), std::vector<std::string>{"sub"});
    // Here the parent directory doesn't exist, so the write fails too, and it must not be created.
    EXPECT_EQ(file.Zapisz((dir / "none" / "KORVAN.INI").string()), 0);
    EXPECT_EQ(names(), std::vector<std::string>{"sub"});
}

TEST_F(SettingsDir, FileOfManyLinesIsReadAndRewritten) {
    std::string text = "[W]\n";
    // An append that walked the list from its head would need about 20 billion steps for this many
    // lines.
    for (int i = 0; i < 200000; ++i) {
        text += "; line\n";
    }
    kvtest::writeFile(ini, text + "K=1\n");
    ASSERT_EQ(WriteProfileString("W", "K", "2", ini), 0);
    EXPECT_EQ(kvtest::readFile(ini), text + "K=2\n");
}

// ---- the classes ----

TEST(LineList, CursorStopsAtTheEndsAndReportsIt) {
    CLinia list;
    EXPECT_TRUE(list.Pusta());
    EXPECT_EQ(list.DajLinie(), nullptr);
    EXPECT_EQ(list.Zwieksz(1), -1);
    EXPECT_EQ(list.Zmniejsz(1), -1);
    list.Dodaj("a");
    list.Dodaj("b");
    list.Dodaj("c");
    EXPECT_FALSE(list.Pusta());
    EXPECT_EQ(*list.DajLinie(), "a");
    // A full move returns the number of steps taken.
    EXPECT_EQ(list.Zwieksz(2), 2);
    EXPECT_EQ(*list.DajLinie(), "c");
    EXPECT_EQ(list.Zwieksz(1), -1);
    EXPECT_EQ(*list.DajLinie(), "c");
    EXPECT_EQ(list.Zmniejsz(1), 1);
    EXPECT_EQ(*list.DajLinie(), "b");
    // A move that overshoots returns -1 but still goes as far as it can: five steps back from "b"
    // end on "a".
    EXPECT_EQ(list.Zmniejsz(5), -1);
    EXPECT_EQ(*list.DajLinie(), "a");
    // Leaves the first line, so that the reset by the next append is visible.
    list.Zwieksz(2);
    list.Dodaj("d");  // an append makes the first line current again
    EXPECT_EQ(*list.DajLinie(), "a");
    list.Zwolnij();
    EXPECT_TRUE(list.Pusta());
    EXPECT_EQ(list.DajLinie(), nullptr);
}

TEST_F(SettingsDir, FailedReadKeepsTheListAndTheName) {
    kvtest::writeFile(ini, "[W]\nK=1\n");
    CPlikTxt file(ini);
    ASSERT_FALSE(file.Empty());
    EXPECT_EQ(file.Czytaj((dir / "missing").string()), 0);
    EXPECT_EQ(file.Czytaj(dir.string()), 0);  // a directory opens but does not read
    EXPECT_EQ(file.fileName(), ini);
    // The section is found first, then the entry within it; afterwards the cursor rests on the
    // entry's line, which DajLinie returns whole.
    ASSERT_TRUE(file.searchSection("w"));
    ASSERT_NE(file.searchEntry("k"), nullptr);
    EXPECT_EQ(*file.DajLinie(), "K=1");
}

TEST_F(SettingsDir, EmptyListWritesNothing) {
    CPlikTxt file;
    EXPECT_EQ(file.Zapisz(ini), 0);
    EXPECT_TRUE(names().empty());
}

TEST_F(SettingsDir, AppendedLineAfterALastLineWithoutLineFeedStartsANewLine) {
    kvtest::writeFile(ini, "[W]\nK=1");
    CPlikTxt file(ini);
    // The old last line has to gain a line feed, or the result would be "K=1L=2"; the appended
    // line ends with one as well.
    file.Dodaj("L=2");
    ASSERT_EQ(file.Zapisz(ini), 1);
    EXPECT_EQ(kvtest::readFile(ini), "[W]\nK=1\nL=2\n");
}

}  // namespace
