// Every program of Korvan answers --help and --version on standard output with
// status 0 and says nothing on standard error; the help begins with its usage
// and the version is the project's.
#include <gtest/gtest.h>

#include <string>

#include "run_program.h"

namespace {

struct Program {
    const char* name;
    const char* path;
    const char* version;  // what --version prints
};

const std::string version = KORVAN_VERSION_TEXT;

const Program programs[] = {
    {"korvan", KORVAN_PATH, "korvan "},
    {"kvdisk", KVDISK_PATH, "kvdisk (Korvan) "},
    {"sorvek", SORVEK_PATH, "sorvek (Korvan) "},
    {"brakken", BRAKKEN_PATH, "brakken (Korvan) "},
    {"dcmtoatr", DCMTOATR_PATH, "dcmtoatr (Korvan) "},
    {"tessaro", TESSARO_PATH, "tessaro (Korvan) "},
    {"mildrun", MILDRUN_PATH, "mildrun (Korvan) "},
    {"vendrel", VENDREL_PATH, "vendrel (Korvan) "},
    {"atascii-utf8", ATASCII_UTF8_PATH, "atascii-utf8 (Korvan) "},
    {"basic-list", BASIC_LIST_PATH, "basic-list (Korvan) "},
    {"xex-map", XEX_MAP_PATH, "xex-map (Korvan) "},
};

TEST(StandardOptions, EveryProgramAnswersHelpAndVersionOnStandardOutput) {
    for (const Program& p : programs) {
        const tooltest::RunResult help = tooltest::RunProgram(p.path, {p.path, "--help"});
        EXPECT_EQ(help.status, 0) << p.name;
        EXPECT_EQ(help.err, "") << p.name;
        EXPECT_EQ(help.out.rfind(std::string("Usage: ") + p.name + " ", 0), 0u) << p.name << ":\n" << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos) << p.name << ": the help names --version";
        const tooltest::RunResult v = tooltest::RunProgram(p.path, {p.path, "--version"});
        EXPECT_EQ(v.status, 0) << p.name;
        EXPECT_EQ(v.err, "") << p.name;
        EXPECT_EQ(v.out, p.version + version + "\n") << p.name;
    }
}

// A closed standard output is a failure, not a success told to nobody.
TEST(StandardOptions, AHelpThatCannotBeWrittenFails) {
    for (const Program& p : programs) {
        const tooltest::RunResult r = tooltest::RunProgram(p.path, {p.path, "--help"}, "/dev/full");
        EXPECT_NE(r.status, 0) << p.name;
    }
}

}  // namespace
