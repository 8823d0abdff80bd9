// Kills, torn writes, power losses and failed writes at every operation of a
// commit, on image files, media in memory, a simulated diskette and a program
// with the crash shim preloaded: the medium, once reopened, is always as before
// the transaction or as after it, and no journal is left. First the crash
// harness itself: what it counts, and that each of its plans does what it says.
#include "disk/diskette.h"
#include "disk/simdrive.h"
#include "journaltest.h"
#include "recovered.h"
#include "tests/support/crashharness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

using journaltest::Bytes;
using journaltest::Rig;
using journaltest::Writes;

// Uses lstat, so a symbolic link counts even when its target is missing; a failed lookup of
// whatever kind reads as absent.
bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The mode 0644 matters only together with O_CREAT. The result is -1 on failure, which callers
// have to check if they depend on the file.
int openFile(const std::string& path, int flags) {
    return open(path.c_str(), flags | O_CLOEXEC, 0644);
}

// --- the harness ---

// A child that writes "ab" and "cd" to a new file, syncs it, and removes another.
int smallScript(const kvtest::TempDir& dir) {
    // With the directory watched, the calls below are operations 1 to 5: create, write, pwrite,
    // fsync, unlink; the close is not counted. The plans in the tests name their target by these
    // numbers. Each failing step returns its own code, 10 to 14, so the exit status tells which
    // call failed. The file "old" has to exist beforehand, or the script ends with 14.
    int fd = openFile(dir.file("f"), O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return 10;
    if (write(fd, "ab", 2) != 2) return 11;
    // A short write also counts as a failure here: if only "c" gets through, the result is 1 and
    // the script returns 12 without syncing or removing anything.
    if (pwrite(fd, "cd", 2, 2) != 2) return 12;
    if (fsync(fd) != 0) return 13;
    close(fd);
    if (unlink(dir.file("old").c_str()) != 0) return 14;
    return 0;
}

TEST(CrashHarness, CountsTheOperationsOnWatchedFilesOnly) {
    kvtest::TempDir dir("korvan-crash"), other("korvan-crash-other"), logs("korvan-crash-log");
    kvtest::writeFile(dir.file("old"), "x");
    crashtest::Plan counting;
    // The log lies in a directory of its own, outside the watched one.
    counting.log = logs.file("log");
    const crashtest::Ending e = crashtest::runChild(counting, {dir.path()}, [&] {
        // If this directory were watched too, its create, write and sync would bring the count
        // from 5 to 8.
        int fd = openFile(other.file("g"), O_WRONLY | O_CREAT);  // not watched
        if (write(fd, "zz", 2) != 2 || fsync(fd) != 0) return 20;
        close(fd);
        return smallScript(dir);
    });
    EXPECT_FALSE(e.killed);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.operations, 5u);
    const std::string f = dir.file("f");
    // A log line holds the operation's number, its kind, the path and the bytes written, with 0
    // for operations that write none. RecoverySweep below searches lines of this form, so a change
    // of format has to be made there too.
    EXPECT_EQ(kvtest::readFile(logs.file("log")), "1 create " + f + " 0\n2 write " + f + " 2\n3 write " + f +
                                                      " 2\n4 sync " + f + " 0\n5 remove " + dir.file("old") + " 0\n");
}

// Each row runs smallScript under one plan and looks at what is left on disk. Torn and Short at
// operation 3 both leave "abc", half of "cd" having arrived; they differ in the child, which dies
// in the first case and lives to return 12 in the second.
TEST(CrashHarness, EachPlanDoesWhatItSays) {
    struct Row {
        const char* name;
        crashtest::Mode mode;
        // Counted from 1, in the order of smallScript's operations: 3 is the write of "cd", 5 the
        // removal of "old".
        unsigned long at;
        bool andAfter;
        bool killed;
        // The code that smallScript returned. It is compared only when the child was not killed,
        // so the 0 in the rows of killed children means nothing.
        int status;
        std::string file;  // f afterwards ("-" for none)
        bool oldThere;
    } rows[] = {
        {"a kill before the creation", crashtest::Mode::Kill, 1, false, true, 0, "-", true},
        {"a kill before the second write", crashtest::Mode::Kill, 3, false, true, 0, "ab", true},
        {"a torn second write", crashtest::Mode::Torn, 3, false, true, 0, "abc", true},
        {"a kill before the removal", crashtest::Mode::Kill, 5, false, true, 0, "abcd", true},
        {"the first write fails", crashtest::Mode::Fail, 2, false, false, 11, "", true},
        {"the sync fails", crashtest::Mode::Fail, 4, false, false, 13, "abcd", true},
        {"every operation fails from the second write on", crashtest::Mode::Fail, 3, true, false, 12, "ab", true},
        {"a short second write", crashtest::Mode::Short, 3, false, false, 12, "abc", true},
    };
    for (const Row& row : rows) {
        // A new directory for each row, since an "f" left by the row before would hide that a kill
        // at operation 1 creates nothing.
        kvtest::TempDir dir("korvan-crash");
        kvtest::writeFile(dir.file("old"), "x");
        crashtest::Plan plan;
        plan.mode = row.mode;
        plan.at = row.at;
        plan.andAfter = row.andAfter;
        const crashtest::Ending e = crashtest::runChild(plan, {dir.path()}, [&] { return smallScript(dir); });
        EXPECT_EQ(e.killed, row.killed) << row.name;
        if (!row.killed) {
            EXPECT_EQ(e.status, row.status) << row.name;
        }
        // The "-" keeps a missing file apart from an empty one: when the first write fails, "f"
        // has already been created and reads as "".
        EXPECT_EQ(exists(dir.file("f")) ? kvtest::readFile(dir.file("f")) : "-", row.file) << row.name;
        EXPECT_EQ(exists(dir.file("old")), row.oldThere) << row.name;
    }
}

// Each file stands for one case: "kept" is written and synced, "lost" written and never synced,
// "gone-synced" removed before the directory is synced, "gone" removed after it, and "made" synced
// as a file while its directory entry is not.
TEST(CrashHarness, APowerLossLosesWhatWasNotSynced) {
    kvtest::TempDir dir("korvan-crash");
    kvtest::writeFile(dir.file("kept"), "0000");
    kvtest::writeFile(dir.file("lost"), "0000");
    kvtest::writeFile(dir.file("gone"), "g");
    kvtest::writeFile(dir.file("gone-synced"), "g");
    crashtest::Plan plan;
    plan.mode = crashtest::Mode::PowerLoss;
    plan.at = 100;  // an operation that never comes: the body ends the process itself
    crashtest::runChild(plan, {dir.path()}, [&] {
        int kept = openFile(dir.file("kept"), O_RDWR);
        int lost = openFile(dir.file("lost"), O_RDWR);
        // The results are the medium's to show: the child only makes the calls.
        [[maybe_unused]] ssize_t put = pwrite(kept, "11", 2, 0);
        put = pwrite(lost, "11", 2, 0);
        // Covers only "kept". Its first two bytes are now "11" for good, which gives "1100", while
        // the write to "lost" just before remains open to loss.
        fdatasync(kept);
        // Four bytes at offset 2 take the file from 4 to 6 bytes, so undoing this write has to
        // restore the length as well as the contents.
        put = pwrite(lost, "2222", 4, 2);  // made the file longer
        int dirFd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        unlink(dir.file("gone-synced").c_str());
        // The position of this sync decides the expectations: it comes after the removal of
        // "gone-synced" and before "made" is created and "gone" removed. Moved further down, it
        // would make those changes final too.
        fsync(dirFd);  // that removal is final
        int made = openFile(dir.file("made"), O_WRONLY | O_CREAT | O_EXCL);
        put = write(made, "m", 1);
        fsync(made);  // the file's bytes, not its name
        unlink(dir.file("gone").c_str());
        crashtest::die();
        return 0;
    });
    EXPECT_EQ(kvtest::readFile(dir.file("kept")), "1100");
    EXPECT_EQ(kvtest::readFile(dir.file("lost")), "0000");
    EXPECT_FALSE(exists(dir.file("made")));
    EXPECT_EQ(kvtest::readFile(dir.file("gone")), "g");
    EXPECT_FALSE(exists(dir.file("gone-synced")));
}

TEST(CrashHarness, AMediumInMemoryIsCountedAndKeptAsItWasWhenTheChildDied) {
    TMemoryDevice medium(256, 720);
    crashtest::Plan plan;
    plan.mode = crashtest::Mode::Kill;
    // Sectors 1 and 2 are written and the child dies before the third write, so sector 3 still
    // reads zero in the parent.
    plan.at = 3;
    const crashtest::Ending e = crashtest::runChildOn(medium, plan, {}, [&] {
        crashtest::TCrashDevice dev(medium);
        // Each sector is filled with its own number, so one byte is enough to tell whether its
        // write arrived.
        for (ushort n = 1; n <= 5; ++n) dev.WriteSector(n, Bytes(256, static_cast<uint8_t>(n)).data());
        return 0;
    });
    EXPECT_TRUE(e.killed);
    EXPECT_EQ(medium.Sector(2)[0], 2);
    EXPECT_EQ(medium.Sector(3)[0], 0);
    // The same medium is used again. Sector 9 was not reached by the first child, so a nonzero
    // byte in it can only come from the torn write.
    plan.mode = crashtest::Mode::Torn;
    plan.at = 1;
    crashtest::runChildOn(medium, plan, {}, [&] {
        crashtest::TCrashDevice dev(medium);
        return dev.WriteSector(9, Bytes(256, 9).data());
    });
    // A torn write lets half of the sector through: of 256 bytes, indexes 0 to 127 are new and 128
    // onwards are old.
    EXPECT_EQ(medium.Sector(9)[127], 9);
    EXPECT_EQ(medium.Sector(9)[128], 0);
}

TEST(CrashHarness, APreloadedShimCountsAndKillsAProgram) {
    kvtest::TempDir dir("korvan-crash"), logs("korvan-crash-log");
    const std::string out = dir.file("out");
    crashtest::Plan plan;
    plan.log = logs.file("log");
    // Four blocks of 512 bytes give the 2048 bytes expected of the undisturbed run. Killed at
    // operation 4, after the creation and two blocks, the program leaves 1024.
    const std::vector<std::string> dd = {"dd", "if=/dev/zero", "of=" + out, "bs=512", "count=4", "status=none"};
    crashtest::Ending e = crashtest::runProgram("/bin/dd", dd, plan, {dir.path()});
    // A preloaded library sees only calls that go through the C library's functions. A count of
    // zero means there is nothing to kill at, so the test is skipped and not failed.
    if (e.operations == 0) GTEST_SKIP() << "this dd writes past the library's functions";
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(kvtest::readFile(out).size(), 2048u);
    // The second run has to start without the file, as the first did, so that its operations carry
    // the same numbers.
    unlink(out.c_str());
    plan.mode = crashtest::Mode::Kill;
    plan.at = 4;  // the creation, two writes, then killed
    e = crashtest::runProgram("/bin/dd", dd, plan, {dir.path()});
    EXPECT_TRUE(e.killed);
    EXPECT_EQ(kvtest::readFile(out).size(), 1024u);
}

TEST(CrashHarness, APlanCanStopTheClock) {
    crashtest::Plan plan;
    plan.clock = 1234567890;
    // The comparison is made inside the child, where the plan applies; its exit status carries the
    // answer back.
    const crashtest::Ending e = crashtest::runChild(plan, {}, [] { return std::time(nullptr) == 1234567890 ? 0 : 1; });
    EXPECT_EQ(e.status, 0);
}

// --- sweeps ---

// Whatever a reopening left at the journal's places.
std::vector<std::string> journalsLeft(const Rig& rig) {
    std::vector<std::string> left;
    // Beside the image only names containing "-journal" count, since the image itself lies in this
    // directory. In the state directory every name counts as left over.
    for (const std::string& n : kvtest::namesIn(rig.dir.path())) {
        if (n.find("-journal") != std::string::npos) left.push_back(n);
    }
    // The state directory need not exist, so it is listed only after this check.
    if (exists(rig.stateDir())) {
        for (const std::string& n : kvtest::namesIn(rig.stateDir())) left.push_back(n);
    }
    return left;
}

// Ends every sweep except the recovery one. Requiring landings on both sides keeps a sweep from
// passing when its commits never got through, or when no plan ever stopped one early.
void expectClean(const crashtest::SweepResult& r, const std::vector<std::string>& leftovers) {
    EXPECT_TRUE(r.faults.empty()) << r.Summary();
    EXPECT_GT(r.runs, 0u) << r.Summary();
    // The sweep crossed the commit: some runs landed before it, some after.
    EXPECT_GT(r.before, 0u) << r.Summary();
    EXPECT_GT(r.after, 0u) << r.Summary();
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(leftovers.empty()) << leftovers.front();
}

struct ImageRow {
    const char* name;
    unsigned bps;
    unsigned sectors;
    // The ending chooses the format: ".atr" takes the image from atr(), another ending from xfd().
    // The first letter chooses the start of the test's name, so a new kind of image needs a letter
    // of its own there.
    const char* file;
    // Feeds both the disk's contents and the choice of writes. It also ends the test's name, so
    // rows with the same first letter in their file name need different seeds, as gtest wants
    // unique names.
    unsigned seed;
};

class ImageSweep : public testing::TestWithParam<ImageRow> {};

TEST_P(ImageSweep, ACommitOnAnImageFileLandsBeforeOrAfterWhateverStopsIt) {
    const ImageRow& row = GetParam();
    Rig rig;
    rig.image = rig.dir.file(row.file);
    // Everything random is settled here, once per test. The runs of a sweep then differ only in
    // their plan, and the numbers of the operations stay comparable from run to run.
    imgbuild::DiskImage img = journaltest::randomDisk(row.bps, row.sectors, row.seed);
    const Bytes before = std::string(row.file).find(".atr") != std::string::npos ? img.atr() : img.xfd();
    kvtest::writeBytes(rig.image, before);
    Writes writes;
    {
        // Opened only to pick writes that suit the image's geometry; the block closes it before a
        // child opens the same file.
        TImageFile file(rig.image.c_str());
        writes = journaltest::randomWrites(file, row.seed);
    }
    std::vector<std::string> leftovers;
    // One run of the sweep: put the old bytes back, commit in a child under the plan, then reopen
    // undisturbed in the parent and report what the medium holds. Journals are looked for last,
    // because the reopening is what clears them away.
    auto attempt = [&](const crashtest::Plan& plan) {
        kvtest::writeBytes(rig.image, before);
        crashtest::Landing l;
        l.ending = crashtest::runChild(plan, rig.watched(), [&] {
            TImageFile file(rig.image.c_str());
            TRollbackJournal journal(imageJournalPlace(rig.image));
            // The child keeps the order of an ordinary open, recovery first and the commit after
            // it, so the plan's operation numbers cover both.
            journal.Recover(file);
            return journaltest::commitWrites(file, journal, writes) ? 0 : 1;
        });
        TRecoveryReport r;
        l.medium = journaltest::recoveredImage(rig.image, &r);
        l.recovery = r.text;
        // Tagged with the plan, so that a failure names the run that left the journal behind.
        for (const std::string& n : journalsLeft(rig)) leftovers.push_back(crashtest::describe(plan) + ": " + n);
        return l;
    };
    expectClean(crashtest::sweep(before, crashtest::standardPlans(), attempt), leftovers);
}

INSTANTIATE_TEST_SUITE_P(
    Images, ImageSweep,
    testing::Values(ImageRow{"double density ATR with its short first sectors", 256, 720, "d.atr", 1},
                    ImageRow{"double density ATR, other writes", 256, 720, "d.atr", 2},
                    ImageRow{"double density ATR, more writes", 256, 720, "d.atr", 3},
                    ImageRow{"enhanced density ATR", 128, 1040, "e.atr", 4},
                    ImageRow{"single density XFD", 128, 720, "s.xfd", 5}),
    [](const testing::TestParamInfo<ImageRow>& row) {
        // The name is put together from letters and digits, because gtest does not take the spaces
        // of the row's description. "d.atr" with seed 2 becomes DoubleDensityAtr2.
        const char kind = row.param.file[0];
        return std::string(kind == 'd' ? "DoubleDensityAtr" : kind == 'e' ? "EnhancedAtr" : "SingleXfd") +
               std::to_string(row.param.seed);
    });

// A medium in memory: the sectors of 512 bytes and the 65535 sectors that the
// file containers do not reach yet, and runs longer than a journal run.
struct MemoryRow {
    unsigned bps;
    unsigned sectors;
    unsigned seed;
    // Adds 4201 consecutive sectors to the writes, from sectors - 4200 up to and including the
    // last. The row therefore needs more than 4200 sectors.
    bool longRun;
};

class MemorySweep : public testing::TestWithParam<MemoryRow> {};

TEST_P(MemorySweep, ACommitOnAMediumInMemoryLandsBeforeOrAfterWhateverStopsIt) {
    const MemoryRow& row = GetParam();
    Rig rig;
    const TJournalPlace place = mediumJournalPlace("memory medium", "the medium in memory", "", false);
    TMemoryDevice medium(static_cast<ushort>(row.bps), static_cast<ushort>(row.sectors));
    std::mt19937 rng(row.seed);
    // The step is 1 to 3, so filled sectors are mixed with gaps of one or two untouched ones.
    for (unsigned n = 1; n <= row.sectors; n += 1 + rng() % 3) {
        for (unsigned i = 0; i < row.bps; ++i) medium.Sector(static_cast<ushort>(n))[i] = static_cast<uint8_t>(rng());
    }
    Writes writes = journaltest::randomWrites(medium, row.seed);
    if (row.longRun) {
        // Longer than one run of the journal, ending at the last sector.
        for (unsigned n = row.sectors - 4200; n <= row.sectors; ++n) {
            // The fill is the low byte of the sector number: with 65535 sectors the run starts at
            // 61335, which is filled with 151. The counter is wider than ushort, because a ushort
            // could never exceed 65535 and the loop would not end.
            writes.emplace_back(static_cast<ushort>(n), Bytes(row.bps, static_cast<uint8_t>(n)));
        }
    }
    const TMemoryDevice start = medium;
    // Reads the whole medium as one block starting at sector 1, which relies on the sectors lying
    // one after another in memory. The row of 2000 sectors of 512 bytes gives 1,024,000 bytes.
    auto bytesOf = [&](const TMemoryDevice& m) {
        return Bytes(m.Sector(1), m.Sector(1) + std::size_t{row.bps} * row.sectors);
    };
    const Bytes before = bytesOf(start);
    std::vector<std::string> leftovers;
    auto attempt = [&](const crashtest::Plan& plan) {
        // Puts back the state before the transaction; without it a run would start from what the
        // previous child left.
        medium = start;
        crashtest::Landing l;
        l.ending = crashtest::runChildOn(medium, plan, rig.watched(), [&] {
            // Only writes that go through this wrapper are counted and stopped. The recovery after
            // the child works on the bare medium, so no plan can disturb it.
            crashtest::TCrashDevice dev(medium);
            TRollbackJournal journal(place);
            journal.Recover(dev);
            return journaltest::commitWrites(dev, journal, writes) ? 0 : 1;
        });
        TRollbackJournal journal(place);
        l.recovery = journal.Recover(medium).text;
        l.medium = bytesOf(medium);
        for (const std::string& n : journalsLeft(rig)) leftovers.push_back(crashtest::describe(plan) + ": " + n);
        return l;
    };
    // The order of standardPlans matters to its users: this test keeps the first three for the
    // long run, RecoverySweep keeps the first four, and ProgramSweep picks entries by index. A
    // plan inserted at the front would silently change what they cover.
    std::vector<crashtest::Plan> plans = crashtest::standardPlans();
    if (row.longRun) plans.resize(3);  // kill, torn, power loss: the rest is shown by the other rows
    expectClean(crashtest::sweep(before, plans, attempt), leftovers);
}

INSTANTIATE_TEST_SUITE_P(Media, MemorySweep,
                         testing::Values(MemoryRow{512, 2000, 11, false}, MemoryRow{128, 65535, 12, true},
                                         MemoryRow{256, 4000, 13, false}),
                         [](const testing::TestParamInfo<MemoryRow>& row) {
                             return std::to_string(row.param.sectors) + "x" + std::to_string(row.param.bps);
                         });

// The simulated diskette: its medium file written sector by sector, its journal
// under the state directory, its contents checked before a journal is applied.
TEST(DisketteSweep, ACommitOnTheSimulatedDisketteLandsBeforeOrAfterWhateverStopsIt) {
    Rig rig;
    const std::string mediumFile = rig.dir.file("medium.img");
    imgbuild::DiskImage img = journaltest::randomDisk(256, 720, 21);
    Bytes before;
    for (unsigned n = 1; n <= 720; ++n) {
        // The medium file holds every byte complemented, 0x00 as 0xFF, and all sectors at full
        // length, 720 * 256 = 184,320 bytes. The sweep compares raw files, so "before" has to be
        // in this form too.
        for (unsigned i = 0; i < 256; ++i) before.push_back(static_cast<uint8_t>(~img.sector(n)[i]));
    }
    kvtest::writeBytes(mediumFile, before);
    // A file: a torn write tears a sector, which a real diskette never keeps
    // readable; the file's identity tells its journal apart instead.
    const TJournalPlace place =
        mediumJournalPlace("simulated diskette " + mediumFile, "the diskette in /dev/fd0", mediumFile, false);
    // Gives a newly opened drive at each call, so child and parent do not share one. The table is
    // read first and two entries replaced, which keeps the others as they were: size code 1 means
    // 128 << 1 = 256 bytes, and 18 is the last sector of a track. This has to be done before the
    // drive is moved into the device.
    auto openDiskette = [&] {
        auto sim = std::make_unique<TSimDrive>(mediumFile.c_str(), "/dev/fd0");
        uchar table[dptLen];
        sim->GetParams(table);
        table[dptSizeCode] = 1;
        table[dptLastSector] = 18;
        sim->SetParams(table);
        return std::make_unique<TDisketteDevice>(std::move(sim));
    };
    Writes writes;
    {
        auto d = openDiskette();
        writes = journaltest::randomWrites(*d, 21);
    }
    std::vector<std::string> leftovers;
    auto attempt = [&](const crashtest::Plan& plan) {
        kvtest::writeBytes(mediumFile, before);
        crashtest::Landing l;
        l.ending = crashtest::runChild(plan, rig.watched(), [&] {
            auto d = openDiskette();
            TRollbackJournal journal(place);
            journal.Recover(*d);
            return journaltest::commitWrites(*d, journal, writes) ? 0 : 1;
        });
        {
            // The device is closed at the end of this block, before the medium file is read back
            // below.
            auto d = openDiskette();
            TRollbackJournal journal(place);
            l.recovery = journal.Recover(*d).text;
        }
        l.medium = imgbuild::readFileBytes(mediumFile);
        for (const std::string& n : journalsLeft(rig)) leftovers.push_back(crashtest::describe(plan) + ": " + n);
        return l;
    };
    expectClean(crashtest::sweep(before, crashtest::standardPlans(), attempt), leftovers);
}

// A recovery is itself stopped at each of its operations, after a commit stopped
// at each of its writes in place: the open after that finishes it.
TEST(RecoverySweep, ARecoveryStoppedAnywhereIsFinishedByTheNextOpen) {
    Rig rig;
    // Here the old bytes are the only right result. Each commit is killed after its journal was
    // complete and before the journal's removal, so recovery has to roll back wherever it is
    // itself stopped.
    const Bytes before = journaltest::randomDisk(256, 720, 41).atr();
    kvtest::writeBytes(rig.image, before);
    Writes writes;
    {
        TImageFile file(rig.image.c_str());
        writes = journaltest::randomWrites(file, 41);
    }
    auto commit = [&] {
        TImageFile file(rig.image.c_str());
        TRollbackJournal journal(imageJournalPlace(rig.image));
        journal.Recover(file);
        return journaltest::commitWrites(file, journal, writes) ? 0 : 1;
    };
    auto recover = [&] {
        TImageFile file(rig.image.c_str());
        TRollbackJournal journal(imageJournalPlace(rig.image));
        return journal.Recover(file).kind == TRecoveryReport::Kind::RolledBack ? 0 : 1;
    };
    kvtest::TempDir logs("korvan-crash-log");
    crashtest::Plan counting;
    counting.log = logs.file("log");
    // An undisturbed commit, run for its log. It has to succeed, since the stops are picked from
    // its operation numbers and a commit cut short would lack the later ones.
    ASSERT_EQ(crashtest::runChild(counting, rig.watched(), commit).status, 0);
    std::vector<unsigned long> inPlace;  // the commit's writes in place, and its removal of the journal
    {
        const std::string text = kvtest::readFile(counting.log);
        const std::string image = imageJournalPlace(rig.image).identity;
        unsigned long k = 0;
        for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
            const std::string line = text.substr(at, nl - at);
            // The log has one line per operation, so the line's number is the number a plan needs
            // to stop there.
            ++k;
            // The spaces around the path keep out files whose name merely begins with the image's,
            // such as one with "-journal" appended.
            if (line.find(" write " + image + " ") != std::string::npos || line.find(" remove ") != std::string::npos) {
                inPlace.push_back(k);
            }
        }
    }
    // With three or more entries the first, middle and last stops below are different: of three,
    // they are indexes 0, 1 and 2.
    ASSERT_GE(inPlace.size(), 3u);
    // Stopped at its first write in place, at one in the middle, and with all of
    // them made, before the journal's removal.
    const std::vector<unsigned long> stops = {inPlace.front(), inPlace[inPlace.size() / 2], inPlace.back()};
    std::vector<crashtest::Plan> plans = crashtest::standardPlans();
    plans.resize(4);  // kill, torn, power loss (all, some)
    unsigned runs = 0;
    std::vector<std::string> faults;
    for (unsigned long k : stops) {
        crashtest::Plan stop;
        stop.mode = crashtest::Mode::Kill;
        stop.at = k;
        // Builds the state that a recovery starts from: the old image, then a commit killed at
        // operation k. It has to be repeated before each recovery, because a recovery changes the
        // image and uses up the journal.
        auto leave = [&] {
            kvtest::writeBytes(rig.image, before);
            crashtest::runChild(stop, rig.watched(), commit);
        };
        leave();
        crashtest::Plan countRecovery;
        const unsigned long n = crashtest::runChild(countRecovery, rig.watched(), recover).operations;
        for (crashtest::Plan plan : plans) {
            // A power loss gets one number more, past the last operation: if a recovery takes 12
            // operations, the other plans run from 1 to 12 and this one to 13.
            const unsigned long last = n + (plan.mode == crashtest::Mode::PowerLoss ? 1 : 0);
            for (unsigned long j = 1; j <= last; ++j) {
                leave();
                plan.at = j;
                // Derived from both numbers, so runs differ while a reported one can be repeated:
                // j = 2 and k = 7 always give 69.
                plan.seed = static_cast<unsigned>(j * 31 + k);
                crashtest::runChild(plan, rig.watched(), recover);
                ++runs;
                // This is the next open: recoveredImage recovers undisturbed from whatever the
                // stopped recovery left, and the result is compared byte for byte.
                if (journaltest::recoveredImage(rig.image) != before) {
                    faults.push_back("commit killed at " + std::to_string(k) + ", recovery: " + crashtest::describe(plan));
                }
            }
        }
    }
    EXPECT_GT(runs, 0u);
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << runs << " runs, the first: " << faults.front();
}

// A program of its own, the shim preloaded: the way a kvdisk command is tried.
TEST(ProgramSweep, ACommitOfAProgramWithTheShimPreloadedLandsBeforeOrAfterWhateverStopsIt) {
    Rig rig;
    const Bytes before = journaltest::randomDisk(256, 720, 31).atr();
    // Both programs get the same state directory inside the rig, so the second finds the journal
    // that the first left, and the user's own directory is not touched.
    const std::vector<std::string> env = {"XDG_STATE_HOME=" + rig.state.path()};
    std::vector<std::string> leftovers;
    unsigned restoredSaid = 0;
    auto attempt = [&](const crashtest::Plan& plan) {
        kvtest::writeBytes(rig.image, before);
        crashtest::Landing l;
        l.ending = crashtest::runProgram(JOURNALPROBE_PATH, {"journalprobe", rig.image, "31"}, plan, rig.watched(), env);
        // Run with an empty plan and nothing watched, so it cannot be stopped. What it prints as
        // errors serves as the recovery's text.
        l.recovery = crashtest::runProgram(JOURNALPROBE_PATH, {"journalprobe", "--recover", rig.image}, {}, {}, env).err;
        l.medium = imgbuild::readFileBytes(rig.image);
        // The comparison adds 1 when the program said exactly this. The check at the end then
        // shows that at least one run really was rolled back and reported to the user.
        restoredSaid += l.recovery == "Restored " + rig.image + " as it was before its last command, which did not finish.\n";
        for (const std::string& n : journalsLeft(rig)) leftovers.push_back(crashtest::describe(plan) + ": " + n);
        return l;
    };
    std::vector<crashtest::Plan> plans = crashtest::standardPlans();
    plans = {plans[0], plans[2], plans[4], plans[5]};  // kill, power loss, ENOSPC, EIO from then on
    const crashtest::SweepResult r = crashtest::sweep(before, plans, attempt);
    expectClean(r, leftovers);
    EXPECT_GT(restoredSaid, 0u) << r.Summary();
}

}  // namespace
