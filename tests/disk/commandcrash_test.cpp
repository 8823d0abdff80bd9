// Every writing command of the disk, on each file system, run in a child that
// is killed, torn, loses the machine's power or has a write fail at each of
// its operations (every medium write and every step of its journal): the disk
// reopened, which rolls back what the command left, is the disk before the
// command or the disk after it, byte for byte, and the checker finds no error
// on it. On image files (the journal beside the image) and on a test medium in
// memory (its journal under the state directory); then kvdisk's writing
// commands with the crash shim preloaded, and a write past a file-size limit.
#include "disk/disk.h"
#include "disk/fscheck.h"
#include "disk/journal.h"
#include "disk/report.h"
#include "journaltest.h"
#include "messages.h"
#include "tests/support/crashharness.h"
#include "writetest.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using imgbuild::AdosBuilder;
using imgbuild::Bytes;
using imgbuild::MydosBuilder;
using imgbuild::patternBytes;
using imgbuild::SpartaBuilder;
using journaltest::Rig;

// A fixed time: a SpartaDOS entry is stamped the same in every run.
constexpr long long fixedClock = 1500000000;

// Ados and Dos25 share AdosBuilder and differ in density and in the finishing step
// writetest::dos25Image; Mydos and Sparta each have a builder of their own.
enum class Fs { Ados, Dos25, Mydos, Sparta };
// A value takes part in up to three places: what builtFor and diskFor put on the disk for it, its
// case in runCommand, and the rows of the suite below. CopyInNew and DirectoryGrows run the same
// copy and differ only in the disk they start from.
enum class Command {
    CopyInNew,
    Overwrite,
    Delete,
    SectorWrite,
    DirectoryGrows,
    MakeDir,
    CopyTree,
    Rename,
    RenameDir,  // a subdirectory, whose header keeps its name too
    Lock,
    Undelete,
    Repair
};

// One case of the sweep. The file system and the command together decide the starting disk, so
// both are passed to diskFor as well as to runCommand.
struct Row {
    const char* name;
    Fs fs;
    Command command;
};

// GoogleTest finds this by argument lookup and prints the row's name in a failure, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// The disk before the command: OLD.DAT and KEEP.DAT, GONE.DAT deleted for an
// undelete, sectors 600-609 in use and nobody's for a repair; for a directory that
// grows, as many files as fill its sectors exactly (DOS 2.x and MyDOS: the
// first directory sector's eight slots; SpartaDOS: a header and four entries,
// 115 of a sector's 128 bytes).
imgbuild::DiskImage builtFor(const Row& row);

imgbuild::DiskImage diskFor(const Row& row) {
    imgbuild::DiskImage img = builtFor(row);
    if (row.command == Command::Repair) {
        // A cleared bit marks the sector as used, the highest bit of a byte standing for its
        // lowest sector. Sector 600 is bit 0x80 of byte 75 and sector 609 is bit 0x40 of byte 76,
        // so the loop clears all of byte 75 and the top two bits of byte 76. Sector 360 has ten
        // bytes ahead of its map, which makes these bytes 85 and 86 there.
        for (unsigned s = 600; s < 610; ++s) {
            std::uint8_t* byte = row.fs == Fs::Sparta ? img.sector(4) + s / 8 : img.sector(360) + 10 + s / 8;
            *byte = static_cast<std::uint8_t>(*byte & ~(0x80u >> (s % 8)));
        }
    }
    return img;
}

// Every disk gets OLD.DAT and KEEP.DAT first, in that order; the extras depend on the command
// alone. Commands without extras, such as CopyInNew and Overwrite, start from the same disk.
imgbuild::DiskImage builtFor(const Row& row) {
    const bool grows = row.command == Command::DirectoryGrows;
    const bool gone = row.command == Command::Undelete;
    if (row.fs == Fs::Ados || row.fs == Fs::Dos25) {
        AdosBuilder b(row.fs == Fs::Ados ? AdosBuilder::Density::Single : AdosBuilder::Density::Enhanced);
        b.addFile("OLD", "DAT", patternBytes(600, 1));
        b.addFile("KEEP", "DAT", patternBytes(300, 2));
        if (gone) b.addDeleted("GONE", "DAT", patternBytes(900, 4));
        // Six small files join OLD.DAT and KEEP.DAT to take all eight slots, so the next new file
        // needs a second directory sector.
        for (int i = 0; grows && i < 6; ++i) b.addFile("F" + std::to_string(i), "", patternBytes(10, 3 + i));
        return row.fs == Fs::Ados ? b.image() : writetest::dos25Image(b);
    }
    if (row.fs == Fs::Mydos) {
        MydosBuilder b(128, 1040);
        b.addFile(MydosBuilder::root, "OLD", "DAT", patternBytes(600, 1));
        b.addFile(MydosBuilder::root, "KEEP", "DAT", patternBytes(300, 2));
        if (gone) b.addDeleted(MydosBuilder::root, "GONE", "DAT", patternBytes(900, 4));
        for (int i = 0; grows && i < 6; ++i) {
            b.addFile(MydosBuilder::root, "F" + std::to_string(i), "", patternBytes(10, 3 + i));
        }
        return b.image();
    }
    SpartaBuilder b(128, 720);
    b.addFile(SpartaBuilder::mainDir, "OLD", "DAT", patternBytes(600, 1));
    b.addFile(SpartaBuilder::mainDir, "KEEP", "DAT", patternBytes(300, 2));
    // The file is added as a live one here and deleted only once the image is built. The -1 is
    // never used, as the deletion below has the same condition.
    const int goneFile = gone ? b.addFile(SpartaBuilder::mainDir, "GONE", "DAT", patternBytes(900, 4)) : -1;
    // Two files are enough here: 115 bytes for a header and four entries is 23 bytes each, and a
    // fifth entry would end at byte 138, past the sector's 128.
    for (int i = 0; grows && i < 2; ++i) {
        b.addFile(SpartaBuilder::mainDir, "F" + std::to_string(i), "", patternBytes(10, 3 + i));
    }
    // Only the SpartaDOS disk gets this directory, so a RenameDir row for another file system
    // would find no OLDDIR and end with status 2.
    if (row.command == Command::RenameDir) {
        b.addFile(b.addDir(SpartaBuilder::mainDir, "OLDDIR"), "IN", "DAT", patternBytes(200, 5));
    }
    imgbuild::DiskImage img = b.build();
    if (gone) writetest::deleteAsSparta(img, b, goneFile, 2);
    img.sector(1)[7] = 0x80;
    return img;
}

// The command on the disk; 0 when it did what it was asked.
int runCommand(TAtariDisk& d, const Row& row, const std::string& pcDir) {
    // Nobody can answer a question in the child: a box that offers Yes gets Yes, which lets an
    // overwrite or a deletion go on, and any other box gets OK.
    setMessageHandler([](const TRect*, const std::string&, ushort options) -> ushort {
        return (options & mfYesButton) ? cmYes : cmOK;
    });
    // The cases below that look for an entry search the list this call fills. An undelete passes 1
    // because it has to find GONE.DAT, which is already deleted.
    d.ReadDir(row.command == Command::Undelete ? 1 : 0, 0);
    switch (row.command) {
        case Command::CopyInNew:
        case Command::DirectoryGrows: return d.CopyInFileAs((pcDir + "/new.dat").c_str(), "new.dat") ? 0 : 1;
        // The name is already on the disk, so this replaces 600 bytes by 450 of another pattern,
        // and the disk before and the disk after cannot be confused.
        case Command::Overwrite: return d.CopyInFileAs((pcDir + "/old.dat").c_str(), "old.dat") ? 0 : 1;
        case Command::Delete:
            for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
                TFile* f = d.GetDir()->at(i);
                // rfind with position 0 tests for a prefix only. The names in the list are
                // compared by their beginning, so what follows OLD in the field does not matter;
                // on the disks of these commands no other name begins so.
                if (std::string(f->Name).rfind("OLD", 0) == 0) return d.DeleteFile(f) ? 0 : 1;
            }
            // The statuses tell failures apart: 1 is a command that was refused or failed, 2 an
            // entry that was not in the directory, 3 a sector that could not be read and 4 a
            // command without a case.
            return 2;
        case Command::Undelete:
            for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
                TFile* f = d.GetDir()->at(i);
                TUndeleted out;
                if (std::string(f->Name).rfind("GONE", 0) == 0) return d.UndeleteFile(*f, false, out) ? 0 : 1;
            }
            return 2;
        case Command::Repair: {
            TRepair r;
            return d.RepairDisk(false, r) ? 0 : 1;
        }
        case Command::MakeDir: return d.MakeDirectory("NEWDIR") ? 0 : 1;
        case Command::CopyTree: return d.CopyInTree((pcDir + "/tree").c_str()) ? 0 : 1;
        case Command::Rename:
        case Command::Lock:
            for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
                TFile* f = d.GetDir()->at(i);
                if (std::string(f->Name).rfind("OLD", 0) != 0) continue;
                // Rename and Lock share the search and differ only in the call made on the entry
                // found.
                return (row.command == Command::Rename ? d.RenameEntry(f, "NEW.DAT") : d.LockEntry(f, true)) ? 0 : 1;
            }
            return 2;
        case Command::RenameDir:
            for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
                TFile* f = d.GetDir()->at(i);
                // The whole word is needed: this disk holds OLD.DAT too, and the shorter prefix of
                // the other cases would match that file first.
                if (std::string(f->Name).rfind("OLDDIR", 0) == 0) return d.RenameEntry(f, "NEWDIR") ? 0 : 1;
            }
            return 2;
        case Command::SectorWrite: {
            // A sector that no file holds: the disk stays consistent after it.
            if (!d.ReadSect(700)) return 3;
            // The read before this filled the sector buffer; changing its first 16 bytes to 0xA0
            // through 0xAF leaves the rest as read, so the write alters just these bytes.
            for (int i = 0; i < 16; ++i) d.setSectByte(i, static_cast<uchar>(0xA0 + i));
            return d.WriteSect(700) ? 0 : 1;
        }
    }
    return 4;
}

// What the checker calls errors.
std::string errorsOf(TAtariDisk& d) {
    std::string out;
    for (const TFinding& f : d.CheckVolume()) {
        // Findings of a lesser severity are passed over and do not fail a sweep. An empty result
        // therefore means no errors, not no findings.
        if (f.severity == TSeverity::error) out += f.text + "; ";
    }
    return out;
}

// Quiet message boxes for the parent's reopening; the first text is kept.
class Recorded {
public:
    Recorded() {
        // The handler captures this, so the object has to stay where it is while the handler is
        // installed. The handler that was there before is kept for the destructor to put back.
        previous = setMessageHandler([this](const TRect*, const std::string& t, ushort) -> ushort {
            if (said.empty()) said = t;
            return cmOK;
        });
    }
    ~Recorded() { setMessageHandler(previous); }
    std::string said;

private:
    TMessageHandler previous;
};

// The standard plans with the clock fixed in each of them; with a running clock, stamped entries
// would make the finished disk differ from one run to the next.
std::vector<crashtest::Plan> clockedPlans() {
    std::vector<crashtest::Plan> plans = crashtest::standardPlans();
    for (crashtest::Plan& p : plans) p.clock = fixedClock;
    return plans;
}

void expectBeforeOrAfter(const crashtest::SweepResult& r, const std::vector<std::string>& unclean) {
    EXPECT_TRUE(r.faults.empty()) << r.Summary();
    // Both outcomes must have occurred. Without these two checks a command that never took effect,
    // or one that was never interrupted early enough, would pass with an empty list of faults.
    EXPECT_GT(r.before, 0u) << r.Summary();
    EXPECT_GT(r.after, 0u) << r.Summary();
    // The message is built only when the check fails, so front() is not called on an empty vector.
    EXPECT_TRUE(unclean.empty()) << unclean.size() << " reopened disks the checker faults, the first: " << unclean.front();
}

// A PC tree to copy whole: tree/ with a file and sub/ with another.
void pcTree(const kvtest::TempDir& pc) {
    // The order matters: mkdir makes one level at a time, so tree must exist before tree/sub, and
    // both before the files written into them.
    mkdir(pc.file("tree").c_str(), 0777);
    mkdir(pc.file("tree/sub").c_str(), 0777);
    kvtest::writeBytes(pc.file("tree/one.dat"), patternBytes(300, 4));
    kvtest::writeBytes(pc.file("tree/sub/two.dat"), patternBytes(900, 5));
}

// GoogleTest makes a new fixture object for each test, so each row has its own PC directory and
// its source files are written afresh.
class CommandSweep : public testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        kvtest::writeBytes(pc.file("new.dat"), patternBytes(700, 9));
        kvtest::writeBytes(pc.file("old.dat"), patternBytes(450, 8));
        pcTree(pc);
    }
    kvtest::TempDir pc{"korvan-crash-pc"};
};

// Each attempt runs in three steps: the child runs the command under the plan, the parent reopens
// the image, which rolls back what was left, and the bytes of the file are then handed to the
// sweep to be compared.
TEST_P(CommandSweep, OnAnImageFileItLandsBeforeOrAfter) {
    const Row& row = GetParam();
    Rig rig;
    const Bytes before = diskFor(row).atr();
    std::vector<std::string> unclean;
    auto attempt = [&](const crashtest::Plan& plan) {
        // Each plan starts from the same bytes; otherwise a run would begin with what the last one
        // left.
        kvtest::writeBytes(rig.image, before);
        crashtest::Landing l;
        // The disk is opened inside the child, so its opening and its closing are also under the
        // plan, and no open disk object is left in the parent.
        l.ending = crashtest::runChild(plan, rig.watched(), [&] {
            TAtariDisk d(rig.image.c_str());
            return runCommand(d, row, pc.path());
        });
        // The reopening's syncs are counted, not made.
        crashtest::arm(crashtest::Plan{}, rig.watched());
        {
            // Recorded comes before the disk because the rollback and its message happen in the
            // disk's constructor. Being declared first, it is also destroyed last and still
            // catches what the closing says.
            Recorded r;
            TAtariDisk d(rig.image.c_str());
            l.recovery = r.said;
            const std::string errors = errorsOf(d);
            if (!errors.empty()) unclean.push_back(crashtest::describe(plan) + ": " + errors);
        }
        crashtest::disarm();
        // The file is read after the block has closed the disk, so anything written on closing is
        // part of what is compared.
        l.medium = imgbuild::readFileBytes(rig.image);
        return l;
    };
    expectBeforeOrAfter(crashtest::sweep(before, clockedPlans(), attempt), unclean);
}

// The same sweep as on an image file, but the medium is an object of this test: it is reset by
// assignment, handed to the child through a crash device, and reopened by the parent as a copy.
TEST_P(CommandSweep, OnATestMediumWithItsJournalItLandsBeforeOrAfter) {
    const Row& row = GetParam();
    Rig rig;
    const imgbuild::DiskImage img = diskFor(row);
    TMemoryDevice medium(static_cast<ushort>(img.bps()), static_cast<ushort>(img.sectors()));
    // Sectors are numbered from 1, in the built image and in the device alike.
    for (unsigned n = 1; n <= img.sectors(); ++n) {
        std::copy(img.sector(n), img.sector(n) + img.bps(), medium.Sector(static_cast<ushort>(n)));
    }
    // A copy kept untouched: every attempt assigns it back to the medium, and its bytes are the
    // "before" of the sweep.
    const TMemoryDevice start = medium;
    // Takes the whole medium as one run of bytes from sector 1, which relies on the device holding
    // its sectors one after another in memory.
    auto bytesOf = [](const TMemoryDevice& m) {
        return Bytes(m.Sector(1), m.Sector(1) + std::size_t{m.BytesPerSector()} * m.SectorCount());
    };
    // The child and the parent build their journals from this same place; that is how the
    // reopening finds the journal a killed command left.
    const TJournalPlace place = mediumJournalPlace("test medium", "the test medium", "", false);
    std::vector<std::string> unclean;
    auto attempt = [&](const crashtest::Plan& plan) {
        medium = start;
        crashtest::Landing l;
        l.ending = crashtest::runChildOn(medium, plan, rig.watched(), [&] {
            TAtariDisk d(std::make_unique<crashtest::TCrashDevice>(medium), std::make_unique<TRollbackJournal>(place),
                         "memory");
            return runCommand(d, row, pc.path());
        });
        crashtest::arm(crashtest::Plan{}, rig.watched());
        {
            Recorded r;
            TMemoryDevice* again = nullptr;
            auto copy = std::make_unique<TMemoryDevice>(medium);
            // The disk takes ownership of the copy, so this plain pointer is the way back to the
            // bytes after the rollback. It is good only while the disk lives.
            again = copy.get();
            TAtariDisk d(std::move(copy), std::make_unique<TRollbackJournal>(place), "memory");
            l.recovery = r.said;
            const std::string errors = errorsOf(d);
            if (!errors.empty()) unclean.push_back(crashtest::describe(plan) + ": " + errors);
            // Copied out inside the block, since the device goes away with the disk at its end.
            medium = *again;
        }
        crashtest::disarm();
        l.medium = bytesOf(medium);
        return l;
    };
    expectBeforeOrAfter(crashtest::sweep(bytesOf(start), clockedPlans(), attempt), unclean);
}

// Not every pair is here: MakeDir and CopyTree run on MyDOS and SpartaDOS only, RenameDir on
// SpartaDOS only. A row's name becomes part of the test's name, so it must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandSweep,
    testing::Values(Row{"AdosCopyInNew", Fs::Ados, Command::CopyInNew}, Row{"AdosOverwrite", Fs::Ados, Command::Overwrite},
                    Row{"AdosDelete", Fs::Ados, Command::Delete}, Row{"AdosSectorWrite", Fs::Ados, Command::SectorWrite},
                    Row{"AdosDirectoryGrows", Fs::Ados, Command::DirectoryGrows},
                    Row{"Dos25CopyInNew", Fs::Dos25, Command::CopyInNew},
                    Row{"Dos25Overwrite", Fs::Dos25, Command::Overwrite},
                    Row{"Dos25Delete", Fs::Dos25, Command::Delete},
                    Row{"Dos25SectorWrite", Fs::Dos25, Command::SectorWrite},
                    Row{"Dos25DirectoryGrows", Fs::Dos25, Command::DirectoryGrows},
                    Row{"MydosCopyInNew", Fs::Mydos, Command::CopyInNew},
                    Row{"MydosOverwrite", Fs::Mydos, Command::Overwrite},
                    Row{"MydosDelete", Fs::Mydos, Command::Delete},
                    Row{"MydosSectorWrite", Fs::Mydos, Command::SectorWrite},
                    Row{"MydosDirectoryGrows", Fs::Mydos, Command::DirectoryGrows},
                    Row{"SpartaCopyInNew", Fs::Sparta, Command::CopyInNew},
                    Row{"SpartaOverwrite", Fs::Sparta, Command::Overwrite},
                    Row{"SpartaDelete", Fs::Sparta, Command::Delete},
                    Row{"SpartaSectorWrite", Fs::Sparta, Command::SectorWrite},
                    Row{"SpartaDirectoryGrows", Fs::Sparta, Command::DirectoryGrows},
                    Row{"AdosUndelete", Fs::Ados, Command::Undelete},
                    Row{"Dos25Undelete", Fs::Dos25, Command::Undelete},
                    Row{"MydosUndelete", Fs::Mydos, Command::Undelete},
                    Row{"SpartaUndelete", Fs::Sparta, Command::Undelete},
                    Row{"AdosRepair", Fs::Ados, Command::Repair}, Row{"Dos25Repair", Fs::Dos25, Command::Repair},
                    Row{"MydosRepair", Fs::Mydos, Command::Repair}, Row{"SpartaRepair", Fs::Sparta, Command::Repair},
                    Row{"AdosRename", Fs::Ados, Command::Rename}, Row{"AdosLock", Fs::Ados, Command::Lock},
                    Row{"MydosMakeDir", Fs::Mydos, Command::MakeDir}, Row{"MydosCopyTree", Fs::Mydos, Command::CopyTree},
                    Row{"MydosRename", Fs::Mydos, Command::Rename},
                    Row{"SpartaMakeDir", Fs::Sparta, Command::MakeDir},
                    Row{"SpartaCopyTree", Fs::Sparta, Command::CopyTree},
                    Row{"SpartaRename", Fs::Sparta, Command::Rename},
                    Row{"SpartaRenameDir", Fs::Sparta, Command::RenameDir}, Row{"SpartaLock", Fs::Sparta, Command::Lock}),
    [](const testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

// kvdisk's writing commands, started with the crash shim preloaded: put of a new
// file, put -f over an old one, rm. What the reopening says is checked once:
// the one line of a rollback.
struct ProgramRow {
    const char* name;
    Fs fs;
    std::vector<std::string> args;  // the command, then what follows the image ("pc:NAME" for a PC file)
};

void PrintTo(const ProgramRow& row, std::ostream* os) {
    *os << row.name;
}

class KvdiskSweep : public testing::TestWithParam<ProgramRow> {};

// Here the command is a separate process and so is the reopening: kvdisk check opens the image,
// which rolls it back, and its exit status tells whether the checker found the disk in order.
TEST_P(KvdiskSweep, ACommandKilledOrFailingAnywhereLandsBeforeOrAfter) {
    const ProgramRow& row = GetParam();
    Rig rig;
    kvtest::TempDir pc("korvan-crash-pc");
    kvtest::writeBytes(pc.file("new.dat"), patternBytes(700, 9));
    kvtest::writeBytes(pc.file("old.dat"), patternBytes(450, 8));
    pcTree(pc);
    // CopyInNew is named only to get the plain disk with OLD.DAT and KEEP.DAT; the command that
    // really runs comes from the row's args.
    const Bytes before = diskFor(Row{"", row.fs, Command::CopyInNew}).atr();
    // Both programs get the same state directory, that of the rig, which keeps the test out of the
    // user's own.
    const std::vector<std::string> env = {"XDG_STATE_HOME=" + rig.state.path()};
    std::vector<std::string> argv = {"kvdisk", row.args[0], rig.image};
    // The image goes between the command and its arguments: {"put", "pc:old.dat", "-f"} becomes
    // kvdisk put IMAGE DIR/old.dat -f, with DIR the PC directory.
    for (std::size_t i = 1; i < row.args.size(); ++i) {
        argv.push_back(row.args[i].rfind("pc:", 0) == 0 ? pc.file(row.args[i].substr(3)) : row.args[i]);
    }
    unsigned restoredSaid = 0;
    std::vector<std::string> unclean;
    auto attempt = [&](const crashtest::Plan& plan) {
        kvtest::writeBytes(rig.image, before);
        crashtest::Landing l;
        l.ending = crashtest::runProgram(KVDISK_PATH, argv, plan, rig.watched(), env);
        // An empty plan and nothing to watch: the check runs undisturbed, as a user's next command
        // would.
        const crashtest::Ending check =
            crashtest::runProgram(KVDISK_PATH, {"kvdisk", "check", rig.image}, {}, {}, env);
        l.recovery = check.err;
        // Adds 1 when the error output begins with this line; a find result other than 0 means
        // other text came first, and that does not count.
        restoredSaid += check.err.find("kvdisk: Restored " + rig.image +
                                       " as it was before its last command, which did not finish.\n") == 0;
        if (check.status != 0) unclean.push_back(crashtest::describe(plan) + ": " + check.out + check.err);
        l.medium = imgbuild::readFileBytes(rig.image);
        return l;
    };
    std::vector<crashtest::Plan> plans = clockedPlans();
    // The plans are picked by position, so a change in the order of standardPlans() changes which
    // failures are tried here.
    plans = {plans[0], plans[2], plans[4], plans[5]};  // kill, power loss, ENOSPC, EIO from then on
    const crashtest::SweepResult r = crashtest::sweep(before, plans, attempt);
    expectBeforeOrAfter(r, unclean);
    // At least one run must have been stopped after it began to change the image, or the message
    // of a rollback would go untested.
    EXPECT_GT(restoredSaid, 0u) << r.Summary();
}

// The rm rows name two files in one command, so a disk with only one of them gone is neither the
// disk before nor the disk after and counts as a fault.
INSTANTIATE_TEST_SUITE_P(Kvdisk, KvdiskSweep,
                         testing::Values(ProgramRow{"AdosPut", Fs::Ados, {"put", "pc:new.dat"}},
                                         ProgramRow{"AdosPutOverwrite", Fs::Ados, {"put", "pc:old.dat", "-f"}},
                                         ProgramRow{"AdosRm", Fs::Ados, {"rm", "OLD.DAT", "KEEP.DAT"}},
                                         ProgramRow{"Dos25Put", Fs::Dos25, {"put", "pc:new.dat"}},
                                         ProgramRow{"Dos25PutOverwrite", Fs::Dos25, {"put", "pc:old.dat", "-f"}},
                                         ProgramRow{"Dos25Rm", Fs::Dos25, {"rm", "OLD.DAT", "KEEP.DAT"}},
                                         ProgramRow{"MydosPut", Fs::Mydos, {"put", "pc:new.dat"}},
                                         ProgramRow{"MydosPutOverwrite", Fs::Mydos, {"put", "pc:old.dat", "-f"}},
                                         ProgramRow{"MydosRm", Fs::Mydos, {"rm", "OLD.DAT", "KEEP.DAT"}},
                                         ProgramRow{"SpartaPut", Fs::Sparta, {"put", "pc:new.dat"}},
                                         ProgramRow{"SpartaPutOverwrite", Fs::Sparta, {"put", "pc:old.dat", "-f"}},
                                         ProgramRow{"SpartaRm", Fs::Sparta, {"rm", "OLD.DAT", "KEEP.DAT"}},
                                         ProgramRow{"AdosLock", Fs::Ados, {"lock", "OLD.DAT"}},
                                         ProgramRow{"MydosMkdir", Fs::Mydos, {"mkdir", "NEW"}},
                                         ProgramRow{"MydosPutTree", Fs::Mydos, {"put", "-r", "pc:tree"}},
                                         ProgramRow{"MydosMv", Fs::Mydos, {"mv", "OLD.DAT", "NEW.DAT"}},
                                         ProgramRow{"SpartaMkdir", Fs::Sparta, {"mkdir", "NEW"}},
                                         ProgramRow{"SpartaPutTree", Fs::Sparta, {"put", "-r", "pc:tree"}},
                                         ProgramRow{"SpartaLock", Fs::Sparta, {"lock", "OLD.DAT"}}),
                         [](const testing::TestParamInfo<ProgramRow>& row) { return std::string(row.param.name); });

// A copy-in killed at its first write in place leaves its journal: the next
// open rolls the image back before anything reads it, says so in one line and
// writes again; an image that cannot be put back (it carries no write
// permission) says that, and is not written.
TEST(OpeningAnImage, AJournalLeftIsRolledBackFirstAndSaidInOneLine) {
    // Both passes leave the same torn image and journal; they part only at the chmod before the
    // reopening.
    for (bool writable : {true, false}) {
        Rig rig;
        kvtest::TempDir pc("korvan-crash-pc");
        kvtest::writeBytes(pc.file("new.dat"), patternBytes(700, 9));
        const Row row{"", Fs::Ados, Command::CopyInNew};
        const Bytes before = diskFor(row).atr();
        kvtest::writeBytes(rig.image, before);
        auto command = [&] {
            TAtariDisk d(rig.image.c_str());
            return runCommand(d, row, pc.path());
        };
        kvtest::TempDir logs("korvan-crash-log");
        // A plan with only a log lets the command run to its end and lists its operations, which
        // shows where the first write to the image itself comes.
        crashtest::Plan counting;
        counting.log = logs.file("log");
        ASSERT_EQ(crashtest::runChild(counting, rig.watched(), command).status, 0);
        const std::string log = kvtest::readFile(counting.log);
        const std::string image = imageJournalPlace(rig.image).identity;
        unsigned long firstInPlace = 0, k = 0;
        // Counts the lines of the log from 1 and stops at the first that writes the image: if the
        // first two lines concern the journal and the third the image, the result is 3. It stays 0
        // when there is no such line, which the check after the loop reports.
        for (std::size_t at = 0, nl; firstInPlace == 0 && (nl = log.find('\n', at)) != std::string::npos; at = nl + 1) {
            ++k;
            // The space after the name keeps out longer names that begin with the image's, such as
            // a journal lying beside it.
            if (log.substr(at, nl - at).find(" write " + image + " ") != std::string::npos) {
                firstInPlace = k;
            }
        }
        ASSERT_GT(firstInPlace, 0u) << log;
        // The counting run finished its copy, so the image has to be put back before the run that
        // is torn.
        kvtest::writeBytes(rig.image, before);
        crashtest::Plan kill;
        // Torn rather than a plain kill, so that part of the write reaches the image and the
        // rollback has something to undo.
        kill.mode = crashtest::Mode::Torn;
        kill.at = firstInPlace;
        ASSERT_TRUE(crashtest::runChild(kill, rig.watched(), command).killed);
        ASSERT_TRUE(kvtest::fileExists(rig.besideJournal()));
        ASSERT_NE(imgbuild::readFileBytes(rig.image), before) << "the torn write changed the image";
        if (!writable) chmod(rig.image.c_str(), 0444);

        // Installed before the disk is opened, because the message under test is shown by the
        // constructor.
        ScriptedMessages msgs;
        TAtariDisk d(rig.image.c_str());
        ASSERT_EQ(msgs.shown.size(), 1u);
        if (writable) {
            EXPECT_EQ(msgs.shown[0].text,
                      "Restored " + rig.image + " as it was before its last command, which did not finish.");
            EXPECT_EQ(imgbuild::readFileBytes(rig.image), before);
            EXPECT_FALSE(kvtest::fileExists(rig.besideJournal()));
            EXPECT_EQ(d.IsReadOnly(), 0);
            // This comes last: runCommand installs its own message handler, and the copy changes
            // the image that was just compared.
            EXPECT_EQ(runCommand(d, row, pc.path()), 0) << "written again";
        } else {
            // Only the beginning is compared; what follows the name of the image is left open.
            EXPECT_EQ(msgs.shown[0].text.rfind("Could not restore " + rig.image, 0), 0u) << msgs.shown[0].text;
            EXPECT_TRUE(kvtest::fileExists(rig.besideJournal())) << "kept for an open that can restore it";
            EXPECT_EQ(d.IsReadOnly(), 1);
        }
    }
}

// kvdisk under a file-size limit that the image's last sectors lie past: the
// write that reaches past it fails (it does not kill the program), the command
// says so, and the old file of an overwrite is there as it was.
TEST(FileSizeLimit, AnOverwritePastTheLimitFailsAndKeepsTheOldFile) {
    for (Fs fs : {Fs::Ados, Fs::Sparta}) {
        Rig rig;
        kvtest::TempDir pc("korvan-crash-pc");
        imgbuild::DiskImage img = diskFor(Row{"", fs, Command::Overwrite});
        const Bytes before = img.atr();
        kvtest::writeBytes(rig.image, before);
        // At 128 bytes a sector the file needs at least 469 sectors, while the limit set below
        // leaves fewer than 360 whole ones, so the copy must reach past it.
        kvtest::writeBytes(pc.file("old.dat"), patternBytes(60000, 8));  // far up the disk
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            rlimit limit{};
            // For these disks of 720 sectors the image is 16 + 720 * 128 = 92176 bytes, so the
            // limit is 46088. It is set in the child only and stays in force across execl.
            limit.rlim_cur = limit.rlim_max = before.size() / 2;
            setrlimit(RLIMIT_FSIZE, &limit);
            const std::string image = rig.image, file = pc.file("old.dat");
            execl(KVDISK_PATH, "kvdisk", "put", image.c_str(), file.c_str(), "-f", static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit leaves without running the test program's own
            // exit handlers a second time, and 127 cannot be taken for the status 1 expected
            // below.
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A write past the limit raises SIGXFSZ, which ends a process by default; a normal exit
        // shows that the program got the failed write as an error instead.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(imgbuild::readFileBytes(rig.image), before);
        // No journal left means that the command undid its own changes before it ended, and did
        // not leave them to the next opening.
        EXPECT_FALSE(kvtest::fileExists(rig.besideJournal()));
    }
}

}  // namespace
