/*
 * Has a DOS in the emulator, or kvdisk itself, copy files to or from a disk image, and turns the
 * outcome into a test result whose failure text explains itself. dosReads and dosWrites choose a
 * script by whether the Atari name is a path and return a Run; DosCopiesOut and DosCopiesIn judge
 * that Run, and DosCopiesOut compares the bytes as well. KorvanReads goes through kvdisk alone and
 * gathers its findings before it reports. Call missing() first: the functions that start a script
 * do not check that it is there.
 */
#include "tests/witness/witness.h"

#include "tests/support/files.h"

#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>

namespace witness {

namespace fs = std::filesystem;

// Tests tell the DOSes apart by the address of these objects, so pass them by reference or
// pointer; a copy would not compare equal. The extern declarations in the header give these
// constants external linkage.
const Dos dos25{"DOS 2.5", "dos25.atr", true};
const Dos mydos{"MyDOS 4.55", "mydos455.atr", false};  // its copy makes no file of an empty one
const Dos bwdos{"BW-DOS 1.5", "bwdos15.atr", true};

namespace {

const std::string emuDir = KORVAN_EMU_DIR;
const std::string a8drive = KORVAN_A8DRIVE;

std::string dosDisk(const Dos& dos) {
    return emuDir + "/dos/" + dos.disk;
}

// A script of the emulator folder, run by bash (the folder may carry no
// execute bits) with the emulator and kvdisk named in its environment.
Run script(const std::string& name, const std::vector<std::string>& args) {
    // argv[0] is the program's own name, so the list begins with "env"; the two assignments after
    // it reach only the script's environment, not the test's.
    std::vector<std::string> argv{"env", "A8DRIVE=" + a8drive, std::string("KVDISK=") + KVDISK_PATH, "bash",
                                  emuDir + "/" + name};
    argv.insert(argv.end(), args.begin(), args.end());
    const tooltest::RunResult r = tooltest::RunProgram("/usr/bin/env", argv);
    Run run;
    run.status = r.status;
    // Standard output comes first and the error output after it, so the order in which lines of
    // the two were printed is lost.
    run.printed = r.out + r.err;
    return run;
}

std::string indented(const std::string& text) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) out += "    " + line + "\n";
    return out;
}

// "the copy has 20000 bytes, the file 20000; they differ first at byte 1505"
std::string firstDifference(const Bytes& got, const Bytes& want) {
    // The four-iterator mismatch stops at the end of the shorter side, so different lengths are no
    // danger. The offset counts from 0: a copy of 100 bytes that matches the start of a 125-byte
    // file differs "first at byte 100".
    auto at = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    std::ostringstream s;
    s << "the copy has " << got.size() << " bytes, the file " << want.size() << "; they differ first at byte "
      << (at.first - got.begin());
    return s.str();
}

// "DOS>F1.DAT" as the PC path that the emulator's H1: gives it, "DOS/F1.DAT".
std::string pcPath(std::string atariPath) {
    std::replace(atariPath.begin(), atariPath.end(), '>', '/');
    return atariPath;
}

// Name and directory of the running test, as a folder name.
std::string testFolder() {
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    // There is no current test outside a running one, and current_test_info() then gives null.
    std::string name = t != nullptr ? std::string(t->test_suite_name()) + "." + t->name() : "outside-a-test";
    // A parameterised test has slashes in its suite and test names; as dots they keep the folder a
    // single level deep.
    std::replace(name.begin(), name.end(), '/', '.');
    return name;
}

}  // namespace

std::string missing() {
    for (const char* f : {"dos-run.sh", "dos-reads.sh", "dos-writes.sh"}) {
        if (!kvtest::fileExists(emuDir + "/" + f)) return "the emulator folder " + emuDir + " is missing";
    }
    for (const Dos* d : {&dos25, &mydos, &bwdos}) {
        if (!kvtest::fileExists(dosDisk(*d))) return "the DOS disk " + dosDisk(*d) + " is missing";
    }
    if (access(a8drive.c_str(), X_OK) != 0) {
        return "the emulator " + a8drive + " is not built (the test Witness.EmulatorBuilds builds it)";
    }
    return "";
}

// The cases follow the exit codes of the scripts. The default also takes the -1 of a Run that was
// never filled in.
std::string Run::why() const {
    const char* what = "";
    switch (status) {
        case 0: what = "it went through"; break;
        case 1: what = "no PC file came of it, or its bytes or the disk's check were not right"; break;
        case 2: what = "no prompt of the DOS came back in time"; break;
        case 3: what = "the DOS showed an error"; break;
        case 4: what = "the emulator stopped"; break;
        case 5: what = "the set-up failed"; break;
        case 6: what = "the DOS's line does not show the command typed (keys lost, or a line too short for it)"; break;
        default: what = "the script failed"; break;
    }
    return std::string(what) + " (exit " + std::to_string(status) + ")";
}

Run dosReads(const Dos& dos, const std::string& image, const std::string& name, const std::string& outDir) {
    fs::create_directories(outDir);
    const std::string relative = pcPath(name);
    Run run;
    // Only '>' is replaced, so an unchanged name means a plain one in the main directory.
    if (relative == name) {
        run = script("dos-reads.sh", {dosDisk(dos), image, name, outDir});
    } else {
        // A path: the DOS copies it to the same path below the PC folder, whose
        // directories must be there (dos-reads.sh takes plain names only).
        fs::create_directories(fs::path(outDir) / fs::path(relative).parent_path());
        run = script("dos-run.sh", {"read", dosDisk(dos), image, name, outDir});
    }
    // Set whether or not the copy succeeded; look at ok() before reading the file.
    run.hostFile = outDir + "/" + relative;
    return run;
}

Run dosWrites(const Dos& dos, const std::string& image, const std::string& pcFile, const std::string& outImage,
              const std::string& name) {
    const std::string relative = pcPath(name);
    if (relative == name) return script("dos-writes.sh", {dosDisk(dos), image, pcFile, outImage, name});
    // A path: the DOS copies it from the same path below a PC folder of its own
    // (dos-writes.sh takes plain names only), and kvdisk's reading is the test's.
    const fs::path host = outImage + ".h1";
    // A folder left from an earlier call is removed first, because copy_file below throws when its
    // target already exists.
    fs::remove_all(host);
    fs::create_directories((host / relative).parent_path());
    fs::copy_file(pcFile, host / relative);
    // The DOS then writes to outImage and image keeps its contents. The two must be different
    // files, as copy_file refuses to copy a file onto itself.
    fs::copy_file(image, outImage, fs::copy_options::overwrite_existing);
    return script("dos-run.sh", {"write", dosDisk(dos), outImage, name, host.string()});
}

tooltest::RunResult kvdisk(const std::vector<std::string>& args) {
    std::vector<std::string> argv{KVDISK_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return tooltest::RunProgram(KVDISK_PATH, argv);
}

// The path depends only on the running test, so a second KeptDir in the same test would empty the
// first one's folder.
KeptDir::KeptDir() : path_(std::string(KORVAN_WITNESS_KEPT) + "/" + testFolder()) {
    fs::remove_all(path_);
    fs::create_directories(path_);
}

KeptDir::~KeptDir() {
    // HasFailure() also counts EXPECT failures, so the object must live until the last check that
    // uses its files. A skipped test has no failure and its folder goes.
    if (!testing::Test::HasFailure()) {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
}

testing::AssertionResult DosCopiesOut(const Dos& dos, const std::string& image, const std::string& name,
                                      const Bytes& want, const std::string& outDir) {
    const Run run = dosReads(dos, image, name, outDir);
    const std::string what =
        std::string(dos.name) + " copying D2:" + name + " of " + image + " (kept for inspection) to the PC: ";
    if (!run.ok()) {
        return testing::AssertionFailure() << what << run.why() << "\nThe DOS printed:\n" << indented(run.printed);
    }
    const Bytes got = kvtest::readBytes(run.hostFile);
    if (got != want) {
        return testing::AssertionFailure() << what << firstDifference(got, want) << " (the DOS's copy is "
                                           << run.hostFile << ")\nThe DOS printed:\n"
                                           << indented(run.printed);
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult DosCopiesIn(const Dos& dos, const std::string& image, const std::string& pcFile,
                                     const std::string& outImage, const std::string& name) {
    const Run run = dosWrites(dos, image, pcFile, outImage, name);
    if (!run.ok()) {
        return testing::AssertionFailure()
               << dos.name << " copying " << pcFile << " onto " << outImage << " (kept for inspection) as D2:" << name
               << ": " << run.why() << "\nThe DOS and kvdisk printed:\n"
               << indented(run.printed);
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult KorvanReads(const std::string& image, const std::vector<AtariFile>& files,
                                     const std::string& outDir) {
    std::ostringstream found;
    // Each directory listed once and its files copied out in one run, into a
    // PC folder of the same path.
    std::map<std::string, std::vector<const AtariFile*>> byDir;
    // "DOS/F1.DAT" goes under "DOS" and "F1.DAT" under the empty string, the main directory. The
    // pointers refer to the caller's vector, which outlives the map.
    for (const AtariFile& f : files) byDir[fs::path(f.name).parent_path().string()].push_back(&f);
    for (const auto& [dir, inDir] : byDir) {
        std::vector<std::string> ls{"ls", image, "--json"};
        if (!dir.empty()) ls.push_back(dir);
        const std::string listed = kvdisk(ls).out;
        const std::string pcDir = (fs::path(outDir) / dir).string();
        fs::create_directories(pcDir);
        std::vector<std::string> get{"get", image};
        for (const AtariFile* f : inDir) {
            // A text search, not a JSON parse: the quotes on both sides keep "F1.DAT" from
            // matching "DOS/F1.DAT", and the commas need the path to stand between two other
            // fields. An unlisted file is noted and still requested below.
            if (listed.find(",\"path\":\"" + f->name + "\",") == std::string::npos) {
                found << "kvdisk ls does not list " << f->name << "\n";
            }
            get.push_back(f->name);
        }
        get.insert(get.end(), {"-C", pcDir, "-f"});
        const tooltest::RunResult got = kvdisk(get);
        // No return here: the loop below then shows which files did not arrive or have wrong
        // bytes.
        if (got.status != 0) found << "kvdisk get failed (status " << got.status << "): " << got.err;
        for (const AtariFile* f : inDir) {
            const std::string pc = (fs::path(outDir) / f->name).string();
            if (!kvtest::fileExists(pc)) {
                found << "kvdisk get gave no " << f->name << "\n";
            } else if (kvtest::readBytes(pc) != f->bytes) {
                found << "kvdisk get gave other bytes for " << f->name << ": "
                      << firstDifference(kvtest::readBytes(pc), f->bytes) << "\n";
            }
        }
    }
    // Runs once for the whole image, even when files is empty.
    const tooltest::RunResult check = kvdisk({"check", image});
    if (check.status != 0) {
        found << "kvdisk check (status " << check.status << "):\n" << indented(check.out + check.err);
    }
    // Any finding makes the result a failure; the full listing is fetched only then.
    if (found.str().empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "Korvan reading " << image << " (kept for inspection):\n"
                                       << found.str() << "kvdisk ls listed:\n"
                                       << indented(kvdisk({"ls", image, "-a"}).out);
}

}  // namespace witness
