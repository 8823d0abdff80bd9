/*
 * Checks how the options are read from the settings file and written back, and what happens when
 * the file or single entries are missing. A load case travels from text in ini through loadOptions
 * into an SparamsData, whose fields are then compared with a Loaded. The saving tests go the other
 * way and load again or compare the file's text. Note the return values: loadOptions and
 * saveOptions give 1 on success, the two profile functions 0.
 */
#include "app/options.h"

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "app/iniconf.h"
#include "settingsdir.h"

namespace {

const std::string exePath = "/opt/korvan/";

// Holds the directory as a std::string, so that comparing it compares the text and not the address
// of a character array.
struct Loaded {
    unsigned showOnOpen;
    unsigned showDeleted;
    std::string outputDir;
    unsigned driveNo;
};

struct LoadCase {
    const char* name;
    std::string file;
    Loaded expected;
};

std::ostream& operator<<(std::ostream& os, const LoadCase& c) {
    return os << c.name << ": \"" << c.file << "\"";
}

Loaded loaded(const SparamsData& p) {
    return {p.showOnOpen, p.showDeleted, p.outputDir, p.driveNo};
}

void expectLoaded(const SparamsData& p, const Loaded& e) {
    EXPECT_EQ(p.showOnOpen, e.showOnOpen);
    EXPECT_EQ(p.showDeleted, e.showDeleted);
    EXPECT_EQ(std::string(p.outputDir), e.outputDir);
    EXPECT_EQ(p.driveNo, e.driveNo);
}

class LoadOptions : public SettingsDir, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadOptions, FillsEveryField) {
    const LoadCase& c = GetParam();
    kvtest::writeFile(ini, c.file);
    SparamsData params;
    EXPECT_EQ(loadOptions(params, ini, exePath), 1);
    expectLoaded(params, c.expected);
}

const std::string all = "[Wyglad]\nOkna=5\nUsuniete=1\n[Zachowywanie]\nKatalog=/home/a/out\n"
                        "[Odczyt]\nStacja=1\n";

// Leading blanks are skipped and a number ends at the first other character: " 3 windows" gives 3,
// "1b" gives 1 and "yes" 0. A huge number stops at 65535, while a path keeps its blanks.
const LoadCase loadCases[] = {
    {"EveryEntryIsRead", all, {5, 1, "/home/a/out", 1}},
    {"MissingEntriesGiveZeroAndTheProgramDirectory", "[Wyglad]\n[Odczyt]\n", {0, 0, exePath, 0}},
    {"EmptyValuesGiveTheDefaults", "[Wyglad]\nOkna=\nUsuniete=\n[Zachowywanie]\nKatalog=\n",
     {0, 0, exePath, 0}},
    {"NumbersAreTheirLeadingDigits", "[Wyglad]\nOkna= 3 windows\nUsuniete=yes\n[Odczyt]\nStacja=1b\n",
     {3, 0, exePath, 1}},
    {"HugeNumberDoesNotOverflow", "[Wyglad]\nOkna=99999999999999999999999\n", {65535, 0, exePath, 0}},
    {"PathIsReadUnchanged", "[Zachowywanie]\nKatalog= /a b/c/ \n", {0, 0, " /a b/c/ ", 0}},
};

INSTANTIATE_TEST_SUITE_P(Settings, LoadOptions, ::testing::ValuesIn(loadCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A fresh structure shows all windows, whereas loading a missing entry sets 0.
TEST(Options, InitialValuesShowEveryWindow) {
    SparamsData params;
    expectLoaded(params, {7, 0, "", 0});
}

TEST_F(SettingsDir, WithoutAFileEveryOptionTakesItsDefault) {
    SparamsData params;
    loadOptions(params, ini, exePath);
    expectLoaded(params, {0, 0, exePath, 0});
}

TEST_F(SettingsDir, SavedOptionsLoadAgain) {
    kvtest::writeFile(ini, all);
    SparamsData params;
    // All four values differ from those in the file, so the second load proves that each was
    // written.
    params.showOnOpen = 6;
    params.showDeleted = 0;
    std::strcpy(params.outputDir, "/tmp/new");
    params.driveNo = 0;
    EXPECT_EQ(saveOptions(params, ini), 1);
    SparamsData again;
    loadOptions(again, ini, exePath);
    expectLoaded(again, loaded(params));
}

TEST_F(SettingsDir, SaveWithoutAFileWritesNothing) {
    SparamsData params;
    EXPECT_EQ(saveOptions(params, ini), 0);
    EXPECT_TRUE(names().empty());
}

TEST_F(SettingsDir, SaveAddsNoMissingEntry) {
    const std::string file = "[Wyglad]\nOkna=1\n[Odczyt]\n";
    kvtest::writeFile(ini, file);
    SparamsData params;
    params.showOnOpen = 4;
    // The result is 0 because entries are missing, yet the one that exists has been updated.
    EXPECT_EQ(saveOptions(params, ini), 0);
    EXPECT_EQ(kvtest::readFile(ini), "[Wyglad]\nOkna=4\n[Odczyt]\n");
}

// The shipped settings file holds every entry that Korvan reads or writes.
TEST_F(SettingsDir, ShippedFileHoldsEveryEntry) {
    const char* tree = std::getenv("KORVAN_TREE");
    ASSERT_NE(tree, nullptr);
    std::string shipped = kvtest::readFile(std::string(tree) + "/KORVAN.INI");
    ASSERT_FALSE(shipped.empty());
    kvtest::writeFile(ini, shipped);

    SparamsData params;
    loadOptions(params, ini, exePath);
    expectLoaded(params, {7, 0, exePath, 0});
    std::string value;
    EXPECT_EQ(GetProfileString("Ogolne", "Katalog_roboczy", exePath, value, ini), 0);
    EXPECT_EQ(value, exePath);
    EXPECT_EQ(GetProfileString("Ogolne", "Viewer", "", value, ini), 0);
    EXPECT_EQ(value, "tessaro");
    EXPECT_EQ(GetProfileString("Drukarka", "Urzadzenie", "", value, ini), 0);
    EXPECT_EQ(value, "|lpr");

    EXPECT_EQ(saveOptions(params, ini), 1);
    EXPECT_EQ(WriteProfileString("Ogolne", "Katalog_roboczy", "/home/a", ini), 0);
    std::string expected = shipped;
    // Loading replaced the empty directory by exePath, so saving writes that out. 9 and 17 are the
    // lengths of the replaced lines with their newlines.
    expected.replace(expected.find("Katalog=\n"), 9, "Katalog=" + exePath + "\n");
    expected.replace(expected.find("Katalog_roboczy=\n"), 17, "Katalog_roboczy=/home/a\n");
    EXPECT_EQ(kvtest::readFile(ini), expected);
}

}  // namespace
