// Copy-in and delete above both file systems: the PC files a pattern names and
// their Atari names, the overwrite question, the user's answers, the result of
// the command, the busy window, and refusals before anything is changed.
#include "disk/pcfiles.h"
#include "disk/spartalayout.h"
#include "tests/support/fixtures.h"
#include "writetest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace imgbuild;
using namespace writetest;

namespace {

// Records what the busy window is told.
class BusyLog {
public:
    BusyLog() {
        // The three callbacks capture this, so the handler is valid only while this object lives
        // at this address; copying is deleted for that reason. The handler it replaces is kept for
        // the destructor.
        previous = setBusyHandler(TBusyHandler{[this](const TRect& r, const std::string& title) {
                                                   // Only the window's width and height are logged, as
                                                   // in "open Please wait 35x5", so the expectations
                                                   // don't depend on where the window is placed.
                                                   log.push_back("open " + title + " " + std::to_string(r.b.x - r.a.x) +
                                                                 "x" + std::to_string(r.b.y - r.a.y));
                                               },
                                               [this](const std::string& text) { log.push_back(text); },
                                               [this] { log.push_back("close"); }});
    }
    // Puts the earlier handler back, so no later test calls into a log that has been destroyed.
    ~BusyLog() { setBusyHandler(previous); }
    BusyLog(const BusyLog&) = delete;
    BusyLog& operator=(const BusyLog&) = delete;

    // All three callbacks append to one list, so a comparison checks the order of open, texts and
    // close as well as their content.
    std::vector<std::string> log;

private:
    TBusyHandler previous;
};

TEST(PcNames, BecomeAtariNames) {
    // The last dot splits off the extension; earlier dots and characters an Atari name can't hold
    // are dropped before cutting to eight and three. Thus "archive.tar.gz" gives ARCHIVETAR, cut
    // to ARCHIVET, with extension GZ. A name left with nothing, such as "___.txt", becomes empty.
    struct Case {
        const char* pc;
        const char* compact;
        const char* padded;
    } cases[] = {
        {"readme.txt", "README.TXT", "README  .TXT"},
        {"DOS.SYS", "DOS.SYS", "DOS     .SYS"},
        {"noext", "NOEXT", "NOEXT      "},
        {"verylongname.c", "VERYLONG.C", "VERYLONG.C "},
        {"archive.tar.gz", "ARCHIVET.GZ", "ARCHIVET.GZ"},
        {"my file-1.text", "MYFILE1.TEX", "MYFILE1 .TEX"},
        {"\u00fcber.dat", "BER.DAT", "BER     .DAT"},
        {"a.", "A", "A          "},
        {"___.txt", "", ""},
        {"-.-", "", ""},
    };
    for (const Case& c : cases) {
        TAtariName a = atariNameOf(c.pc);
        // An empty name is compared as an empty string here, without asking it for its compact or
        // padded form.
        EXPECT_EQ(a.empty() ? std::string() : a.compact(), c.compact) << c.pc;
        EXPECT_EQ(a.empty() ? std::string() : a.padded(), c.padded) << c.pc;
    }
}

TEST(PcNames, WildcardsMatchAsOnTheDirectorySearch) {
    // Case is ignored, and a name without a dot still matches "*.*" and "README.*". A question
    // mark takes one whole character, even one of two UTF-8 bytes. The long row of a's has no
    // final b, so a matcher that retries every split between the stars would take a very long time
    // to say no.
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    } cases[] = {
        {"readme.txt", "*.*", true},
        {"README", "*.*", true},
        {"game.com", "*.COM", true},
        {"game.com.bak", "*.com", false},
        {"a.b.c", "*.c", true},
        {"x.c", "?.c", true},
        {"xy.c", "?.c", false},
        {"\u00fcber.dat", "?ber.dat", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", false},
        {"README", "readme", true},
        {"README", "README.*", true},
        {"READ", "README.*", false},
        {"", "*", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pcWildMatch(c.name, c.mask), c.matches) << c.name << " against " << c.mask;
    }
}

TEST(CopyInFile, CopiesEveryMatchingFileInNameOrder) {
    Answers answers;
    BusyLog busy;
    AdosBuilder b(AdosBuilder::Density::Single);
    MemDisk m(b.image());
    PcDir pc;
    // The files are created out of order on purpose. Upper case sorts before lower case by byte
    // value, so C.COM is expected first, then a.com and b.com. The text file, the dot file and the
    // directory dir.com must all be passed over.
    pc.put("b.com", patternBytes(300, 2));
    pc.put("a.com", patternBytes(200, 1));
    pc.put("C.COM", patternBytes(10, 3));
    pc.put("notes.txt", patternBytes(10, 4));
    pc.put(".hidden.com", patternBytes(10, 5));
    ::mkdir(pc.path("dir.com").c_str(), 0755);
    ASSERT_EQ(m.disk->CopyInFile(pc.pattern("*.com").c_str()), 1) << joined(answers.shown);
    EXPECT_TRUE(answers.shown.empty()) << joined(answers.shown);
    // One window serves the whole command: it opens once, shows one line for each file and closes
    // at the end.
    EXPECT_EQ(busy.log, (std::vector<std::string>{"open Please wait 35x5", "Copying : C.COM", "Copying : a.com",
                                                  "Copying : b.com", "close"}));
    // The directory is read again so that the checks see what is on the disk. Entries stand in the
    // order of copying, hence C before A.
    m.disk->ReadDir(1, 0);
    ASSERT_EQ(m.disk->GetDir()->getCount(), 3);
    EXPECT_EQ(nameOf(m.disk->GetDir()->at(0)), "C       .COM");
    EXPECT_EQ(nameOf(m.disk->GetDir()->at(1)), "A       .COM");
    EXPECT_EQ(readBack(*m.disk, "B", "COM"), patternBytes(300, 2));
    EXPECT_EQ(findings(*m.disk), "");
}

TEST(CopyInFile, NothingMatchingIsReportedWithoutABusyWindow) {
    Answers answers;
    BusyLog busy;
    MemDisk m(AdosBuilder(AdosBuilder::Density::Single).image());
    PcDir pc;
    pc.put("a.txt", patternBytes(10));
    // The first pattern finds no match in a directory that exists, the second names a directory
    // that doesn't; both give the same message and result 0.
    EXPECT_EQ(m.disk->CopyInFile(pc.pattern("*.com").c_str()), 0);
    EXPECT_EQ(m.disk->CopyInFile(pc.pattern("nowhere/*.*").c_str()), 0);
    EXPECT_EQ(answers.shown, (std::vector<std::string>{"File not found ", "File not found "}));
    EXPECT_TRUE(busy.log.empty());
}

// An image that cannot be written is refused at once, before any question.
TEST(CopyInFile, AReadOnlyImageIsRefusedBeforeAnythingIsDone) {
    for (bool sparta : {false, true}) {
        Answers answers(yesToAll());
        BusyLog busy;
        AdosBuilder ab(AdosBuilder::Density::Single);
        ab.addFile("A", "COM", patternBytes(100));
        SpartaBuilder sb(128, 720);
        sb.addFile(SpartaBuilder::mainDir, "A", "COM", patternBytes(100));
        MemDisk m(sparta ? sb.build() : ab.image());
        // The listing is read while the image is still writable, because DeleteFile below needs an
        // entry from it.
        m.disk->ReadDir(1, 0);
        m.dev->SetReadOnly(true);
        Bytes medium = m.medium();
        PcDir pc;
        pc.put("a.com", patternBytes(10));
        EXPECT_EQ(m.disk->CopyInFile(pc.pattern("*.com").c_str()), 0) << "SpartaDOS " << sparta;
        EXPECT_EQ(m.disk->DeleteFile(m.disk->GetDir()->at(0)), 0) << "SpartaDOS " << sparta;
        // One message comes from the copy and one from the delete. No question may appear between
        // them, although this helper would have answered yes.
        EXPECT_EQ(answers.shown, std::vector<std::string>(2, "Error 13: Cannot write image file memory"))
            << "SpartaDOS " << sparta;
        EXPECT_TRUE(busy.log.empty()) << "SpartaDOS " << sparta;
        EXPECT_EQ(m.medium(), medium) << "SpartaDOS " << sparta;
        // Comparing the medium alone would miss a write that put the same bytes back; the write
        // count covers that.
        EXPECT_EQ(m.dev->Writes(), 0u) << "SpartaDOS " << sparta;
    }
}

TEST(CopyInFile, AnExistingFileIsOverwrittenOnlyAfterYes) {
    struct Case {
        const char* what;
        const char* pcName;
        const char* atariName;
        const char* atariExt;
        // Bit 0x80 selects a deleted entry in the setup below. 0x62 differs from 0x42 only by bit
        // 0x20, which marks the file as locked.
        std::uint8_t flags;
        ushort answer;
        bool asked;
        int result;
    } cases[] = {
        {"No keeps the disk as it was", "dos.sys", "DOS", "SYS", 0x42, cmNo, true, 0},
        {"Esc keeps it too", "dos.sys", "DOS", "SYS", 0x42, cmCancel, true, 0},
        {"Yes replaces the file", "dos.sys", "DOS", "SYS", 0x42, cmYes, true, 1},
        {"a name without extension is the same file", "readme", "README", "", 0x42, cmYes, true, 1},
        {"a locked file is overwritten after Yes", "dos.sys", "DOS", "SYS", 0x62, cmYes, true, 1},
        {"a deleted entry of the name asks nothing", "dos.sys", "DOS", "SYS", 0x80, cmNo, false, 1},
    };
    for (const Case& c : cases) {
        Answers answers({{"File ", c.answer}});
        AdosBuilder b(AdosBuilder::Density::Single);
        // A second, unrelated file that must survive; it is one of the two live entries counted at
        // the end.
        b.addFile("FIRST", "", patternBytes(50));
        if (c.flags & 0x80) {
            b.addDeleted(c.atariName, c.atariExt, patternBytes(400, 1));
        } else {
            b.addFile(c.atariName, c.atariExt, patternBytes(400, 1), c.flags);
        }
        MemDisk m(b.image());
        Bytes medium = m.medium();
        PcDir pc;
        pc.put(c.pcName, patternBytes(130, 6));
        EXPECT_EQ(m.disk->CopyInFile(pc.path(c.pcName).c_str()), c.result) << c.what;
        std::vector<std::string> asked;
        if (c.asked) {
            // The question names the file as the PC spells it, not the Atari name it collides
            // with.
            asked.push_back(std::string("File ") + c.pcName +
                            " already exists on the disk. Do you want to overwrite it ?");
        }
        EXPECT_EQ(answers.shown, asked) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(m.medium(), medium) << c.what;
        } else {
            EXPECT_EQ(readBack(*m.disk, c.atariName, c.atariExt), patternBytes(130, 6)) << c.what;
            // Deleted entries are left out of the count. FIRST and the copied file make two; three
            // would mean that the old entry stayed live beside the new one.
            int live = 0;
            for (ccIndex i = 0; i < m.disk->GetDir()->getCount(); ++i) {
                live += m.disk->GetDir()->at(i)->State & fsDeleted ? 0 : 1;
            }
            EXPECT_EQ(live, 2) << c.what;
        }
        EXPECT_EQ(findings(*m.disk), "") << c.what;
    }
}

// readme.txt and README.TXT become the same Atari name: the second is the
// first one's overwrite, never a second entry over the first's.
TEST(CopyInFile, TwoPcFilesOfOneAtariNameInOneCommand) {
    for (ushort answer : {cmYes, cmNo}) {
        Answers answers({{"File ", answer}});
        AdosBuilder b(AdosBuilder::Density::Single);
        MemDisk m(b.image());
        PcDir pc;
        // These names differ only in case, so the test needs a host file system that keeps them
        // apart. README.TXT sorts first and is copied without a question; readme.txt then collides
        // with it.
        pc.put("README.TXT", patternBytes(300, 1));
        pc.put("readme.txt", patternBytes(500, 2));
        ushort before = m.disk->GetFree();
        // After No the result is 0 although the first file was copied, since the command did not
        // copy everything it matched.
        EXPECT_EQ(m.disk->CopyInFile(pc.pattern("*.txt").c_str()), answer == cmYes ? 1 : 0);
        EXPECT_EQ(answers.shown, std::vector<std::string>{
                                     "File readme.txt already exists on the disk. Do you want to overwrite it ?"});
        EXPECT_EQ(readBack(*m.disk, "README", "TXT"), answer == cmYes ? patternBytes(500, 2) : patternBytes(300, 1));
        // At 125 data bytes a sector, 300 bytes take 3 sectors and 500 take 4. After Yes only 4
        // may be gone; 7 would mean the first copy's sectors were never freed.
        EXPECT_EQ(m.disk->GetFree(), before - (answer == cmYes ? 4 : 3)) << "no sector of the first copy is lost";
        EXPECT_EQ(findings(*m.disk), "");
    }
}

// The disk has room for the new file only with the old one's sectors, or not
// even then: in that case nothing at all changes.
TEST(CopyInFile, AnOverwriteThatCannotFitChangesNothing) {
    struct Case {
        const char* what;
        std::size_t newSize;
        int result;
    } cases[] = {
        {"a file that fits in the free sectors and the old file's", 125 * 5, 1},
        {"a file one sector too large", 125 * 6, 0},
    };
    for (const Case& c : cases) {
        Answers answers(yesToAll());
        AdosBuilder b(AdosBuilder::Density::Single);
        // An empty disk of this kind has 707 free sectors. FILL takes 702 and OLD.DAT 3, which
        // leaves 2.
        b.addFile("FILL", "", patternBytes(125 * (707 - 5)));  // two sectors left
        b.addFile("OLD", "DAT", patternBytes(125 * 3, 1));
        MemDisk m(b.image());
        ASSERT_EQ(m.disk->GetFree(), 2);
        Bytes medium = m.medium();
        PcDir pc;
        pc.put("old.dat", patternBytes(c.newSize, 2));
        EXPECT_EQ(m.disk->CopyInFile(pc.path("old.dat").c_str()), c.result) << c.what;
        if (c.result == 1) {
            EXPECT_EQ(readBack(*m.disk, "OLD", "DAT"), patternBytes(c.newSize, 2)) << c.what;
        } else {
            // The 5 sectors reported as free are the 2 unused ones plus the 3 that OLD.DAT would
            // give back. Five sectors of new data therefore fit exactly and six don't.
            EXPECT_EQ(answers.shown, (std::vector<std::string>{
                                         "File old.dat already exists on the disk. Do you want to overwrite it ?",
                                         "old.dat needs 6 sectors, 5 are free", "Cannot copy file. Continue ?\nold.dat"}))
                << c.what;
            // The size has to be checked before the old file is released, or the refusal would
            // already have cost the user OLD.DAT.
            EXPECT_EQ(m.medium(), medium) << c.what;
        }
        EXPECT_EQ(findings(*m.disk), "") << c.what;
    }
}

// The second of three files does not fit in what the first leaves: it is
// refused whole, naming its size and the room, before anything of it is
// written; the first stays, and the user chooses whether the third is tried.
TEST(CopyInFile, ADiskThatRunsOutOfSectorsAsksWhetherToGoOn) {
    for (ushort answer : {cmOK, cmCancel}) {
        Answers answers({{"Cannot copy file", answer}});
        AdosBuilder b(AdosBuilder::Density::Single);
        // Of the ten sectors left, 1.dat takes 2, so 2.dat meets 8 free and needs 20.
        b.addFile("FILL", "", patternBytes(125 * (707 - 10)));  // ten sectors left
        MemDisk m(b.image());
        PcDir pc;
        Bytes second = patternBytes(125 * 20, 2);
        pc.put("1.dat", patternBytes(125 * 2, 1));
        pc.put("2.dat", second);
        pc.put("3.dat", patternBytes(10, 3));
        // The result is 0 for both answers: going on after a failure doesn't turn the command into
        // a success.
        EXPECT_EQ(m.disk->CopyInFile(pc.pattern("*.dat").c_str()), 0) << "not every file was copied whole";
        const std::vector<std::string> told{"2.dat needs 20 sectors, 8 are free", "Cannot copy file. Continue ?\n2.dat"};
        EXPECT_EQ(answers.shown, told) << answer;
        EXPECT_EQ(entryNamed(*m.disk, "2", "DAT"), nullptr) << answer;
        EXPECT_EQ(readBack(*m.disk, "1", "DAT"), patternBytes(125 * 2, 1)) << answer;
        // 3.dat would fit in one sector, so only the answer decides whether it is there. For a
        // missing file the expected content is empty.
        EXPECT_EQ(readBack(*m.disk, "3", "DAT"), answer == cmOK ? patternBytes(10, 3) : Bytes{}) << answer;
        // Eight sectors remain after 1.dat, and seven once 3.dat has taken its one.
        EXPECT_EQ(m.disk->GetFree(), answer == cmOK ? 7 : 8) << answer;
        EXPECT_EQ(findings(*m.disk), "") << answer;
    }
}

TEST(CopyInFile, PcFilesThatCannotBeCopiedAreTold) {
    Answers answers({{"Cannot copy file", cmOK}});
    AdosBuilder b(AdosBuilder::Density::Single);
    MemDisk m(b.image());
    PcDir pc;
    pc.put("___.txt", patternBytes(10, 1));
    pc.put("good.txt", patternBytes(10, 2));
    // Messages are expected in name order: the underscore sorts before g, and g before l. A file
    // without a usable name is skipped with a notice only, while an unreadable one also brings the
    // question whether to continue.
    std::vector<std::string> expected{"File ___.txt has no name that an Atari disk can keep: skipped."};
    if (geteuid() != 0) {  // the superuser reads any file
        pc.put("locked.txt", patternBytes(10, 3));
        ::chmod(pc.path("locked.txt").c_str(), 0);
        expected.push_back(pc.path("locked.txt") + ": Permission denied");
        expected.push_back("Cannot copy file. Continue ?\nlocked.txt");
    }
    EXPECT_EQ(m.disk->CopyInFile(pc.pattern("*.txt").c_str()), 0);
    EXPECT_EQ(answers.shown, expected);
    EXPECT_EQ(readBack(*m.disk, "GOOD", "TXT"), patternBytes(10, 2));
    m.disk->ReadDir(1, 0);
    // Only GOOD.TXT may have an entry; neither of the refused files leaves one behind.
    EXPECT_EQ(m.disk->GetDir()->getCount(), 1);
}

TEST(DeleteFile, AnEntryMarkedDeletedIsDoneWithoutTouchingTheDisk) {
    for (bool sparta : {false, true}) {
        Answers answers;
        AdosBuilder ab(AdosBuilder::Density::Single);
        SpartaBuilder sb(128, 720);
        MemDisk m(sparta ? sb.build() : ab.image());
        // This entry is built by hand and isn't on either image, so the deleted bit in its status
        // is all that DeleteFile can go by.
        TFile gone(static_cast<char>(0x80), "GONE    ", "   ", 0, 1, 100);
        // Opening the image may already have read sectors, so the count is taken here and compared
        // after the call.
        std::uint64_t reads = m.dev->Reads();
        EXPECT_EQ(m.disk->DeleteFile(&gone), 1) << "SpartaDOS " << sparta;
        EXPECT_EQ(m.dev->Writes(), 0u) << "SpartaDOS " << sparta;
        EXPECT_EQ(m.dev->Reads(), reads) << "SpartaDOS " << sparta;
    }
}

// On a SpartaDOS volume the question comes from the listing as on DOS 2.x.
TEST(CopyInFile, SpartaDosAsksBeforeOverwritingToo) {
    Answers answers({{"File ", cmNo}});
    SpartaBuilder sb(128, 720);
    sb.addFile(SpartaBuilder::mainDir, "DOS", "SYS", patternBytes(100));
    MemDisk m(sb.build());
    // The listing is read first because the overwrite question is decided from it.
    ASSERT_EQ(m.disk->ReadDir(0, 0), 1);
    Bytes medium = m.medium();
    PcDir pc;
    pc.put("dos.sys", patternBytes(10));
    EXPECT_EQ(m.disk->CopyInFile(pc.path("dos.sys").c_str()), 0);
    EXPECT_EQ(answers.shown,
              std::vector<std::string>{"File dos.sys already exists on the disk. Do you want to overwrite it ?"});
    EXPECT_EQ(m.medium(), medium);
}

// The free slot that the listing found has been taken since (the user revived
// the deleted OTHER.TXT in the sector view): the first README.TXT goes to the
// directory's end, and the second PC file of that name still overwrites it.
TEST(CopyInFile, SpartaDosTwoPcFilesOfOneAtariNameAfterTheListedFreeSlotWasTaken) {
    Answers answers({{"File ", cmYes}});
    SpartaBuilder sb(128, 720);
    sb.addFile(SpartaBuilder::mainDir, "OTHER", "TXT", patternBytes(200, 3));
    DiskImage img = sb.build();
    // Offset 4 in the directory's sector map skips the two link words and gives the number of its
    // first data sector.
    const auto dirData = static_cast<ushort>(img.le16(sb.dirMap(SpartaBuilder::mainDir), 4));
    const int status = sparta::headerLen + sparta::entStatusOfs;  // of slot 0, OTHER.TXT
    // Only the status byte changes. The data and sector map of OTHER.TXT stay as built, so setting
    // the byte back later makes it a whole file again.
    img.sector(dirData)[status] = sparta::stDeleted;
    MemDisk m(img);
    ASSERT_EQ(m.disk->ReadDir(0, 0), 1);
    // The file is revived through the sector buffer, behind the listing's back: the listing read
    // above still shows slot 0 as free when the copy starts.
    ASSERT_EQ(m.disk->ReadSect(dirData), 1);
    m.disk->setSectByte(status, sparta::stInUse);
    ASSERT_EQ(m.disk->WriteSect(dirData), 1);
    PcDir pc;
    pc.put("README.TXT", patternBytes(300, 1));
    pc.put("readme.txt", patternBytes(500, 2));
    EXPECT_EQ(m.disk->CopyInFile(pc.pattern("*.txt").c_str()), 1) << joined(answers.shown);
    EXPECT_EQ(answers.shown,
              std::vector<std::string>{"File readme.txt already exists on the disk. Do you want to overwrite it ?"});
    EXPECT_EQ(readBack(*m.disk, "README", "TXT"), patternBytes(500, 2));
    int readmes = 0;
    for (ccIndex i = 0; i < m.disk->GetDir()->getCount(); ++i) {
        const TFile* f = m.disk->GetDir()->at(i);
        // Both conditions must hold for an entry to count, so a deleted README.TXT left by the
        // overwrite does no harm.
        readmes += nameOf(f) == "README  .TXT" && !(f->State & fsDeleted) ? 1 : 0;
    }
    EXPECT_EQ(readmes, 1);
    // Had the copy relied on the listed free slot, it would have replaced this entry.
    EXPECT_EQ(readBack(*m.disk, "OTHER", "TXT"), patternBytes(200, 3));
    EXPECT_EQ(findings(*m.disk), "");
}

// Files copied in and deleted on images written by another program.
TEST(CopyInFile, RealImagesTakeFilesAndGiveThemUp) {
    KORVAN_SKIP_WITHOUT_FIXTURES();
    for (const char* file : {"dos_sd_test1.atr", "dos_dd_test1.atr", "dos_ed_test1.atr"}) {
        Answers answers(yesToAll());
        // The work is done on a temporary copy, so the shared fixture stays unchanged for other
        // tests.
        TempFile copy(readFileBytes(kvtest::sharedFixture(file)), ".atr");
        {
            TAtariDisk d(copy.c_str());
            ASSERT_TRUE(d) << file;
            PcDir pc;
            pc.put("new.bin", patternBytes(5000, 8));
            pc.put("a128.dat", patternBytes(700, 9));
            ASSERT_EQ(d.CopyInFile(pc.pattern("*.*").c_str()), 1) << file << "\n" << joined(answers.shown);
            ASSERT_EQ(d.ReadDir(1, 0), 1);
            // The entry passed here comes from the listing read just before, after the copy had
            // changed the directory.
            ASSERT_EQ(d.DeleteFile(entryNamed(d, "A512", "DAT")), 1) << file;
            EXPECT_EQ(findings(d), "") << file;
            EXPECT_EQ(readBack(d, "NEW", "BIN"), patternBytes(5000, 8)) << file;
            EXPECT_EQ(readBack(d, "A128", "DAT"), patternBytes(700, 9)) << file;
            EXPECT_EQ(entryNamed(d, "A512", "DAT"), nullptr) << file;
            for (const char* kept : {"A256", "A1024", "A4096"}) {
                // The number in each name is the file's length: skipping the leading A turns
                // "A1024" into 1024.
                EXPECT_EQ(readBack(d, kept, "DAT").size(), std::stoul(kept + 1)) << file << " " << kept;
            }
        }
        // Only a128.dat was already on the image. Copying new.bin and deleting A512.DAT ask
        // nothing.
        EXPECT_EQ(answers.shown,
                  std::vector<std::string>{"File a128.dat already exists on the disk. Do you want to overwrite it ?"})
            << file;
        // Opened again from the file: the same.
        TAtariDisk again(copy.c_str());
        EXPECT_EQ(findings(again), "") << file;
        EXPECT_EQ(readBack(again, "NEW", "BIN"), patternBytes(5000, 8)) << file;
    }
}

}  // namespace
