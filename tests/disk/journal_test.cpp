// The rollback journal on image files and media in memory: what a commit writes
// and where, what it says when a write fails, and what an open does with the
// journal that an interrupted commit left: its own written back, a torn one
// removed, one of another disk, another user, a link or a FIFO never applied.
#include "disk/imagefile.h"
#include "disk/journal.h"
#include "disk/journalfile.h"
#include "journaltest.h"
#include "recovered.h"
#include "tests/support/crashharness.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using journaltest::Bytes;
using journaltest::Rig;
using journaltest::Writes;
using Kind = TRecoveryReport::Kind;

// lstat looks at the name itself, so a symbolic link counts as existing even if its target is
// gone, and a FIFO is examined without an open that could block.
bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Keeps the permission, set-id and sticky bits and drops the file type. A missing file gives 0,
// which none of the expected modes equals, so a journal that was not made fails the comparison.
mode_t modeOf(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A commit of the writes onto the image, in this process.
TCommitReport commitOnImage(const std::string& image, const Writes& w) {
    TImageFile file(image.c_str());
    TRollbackJournal journal(imageJournalPlace(image));
    // Recover has to come before the first write: it deals with a journal left by an earlier
    // commit, and without it the layer refuses to write (see ACommitWithoutACheckFirstIsRefused).
    journal.Recover(file);
    TWriteBack layer(file, journal);
    // The transaction gathers all the writes into one commit. Outside a transaction, a WriteSector
    // is a commit of its own.
    TTransaction tx(layer);
    for (const auto& s : w) layer.WriteSector(s.first, s.second.data());
    tx.Commit();
    return layer.LastCommit();
}

// The same in a child process under a plan.
crashtest::Ending commitInChild(const Rig& rig, const Writes& w, const crashtest::Plan& plan) {
    return crashtest::runChild(plan, rig.watched(), [&] { return commitOnImage(rig.image, w).ok ? 0 : 1; });
}

// The operations of the commit, one line each ("7 write /path 256"), the image
// put back as it was before afterwards.
std::vector<std::string> operationsOf(const Rig& rig, const Bytes& before, const Writes& w) {
    kvtest::TempDir logs("korvan-journal-log");
    // A plan with nothing but a log name lets the commit run to its end and records its
    // operations. Their numbers later tell where to kill or fail the same commit, so the image has
    // to hold the same bytes at every start.
    crashtest::Plan counting;
    counting.log = logs.file("log");
    kvtest::writeBytes(rig.image, before);
    commitInChild(rig, w, counting);
    kvtest::writeBytes(rig.image, before);
    std::vector<std::string> lines;
    std::string text = kvtest::readFile(counting.log), line;
    // A line is kept once its newline arrives; an unfinished last line is dropped.
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

// The number of the first operation of that kind on that path (0: none).
unsigned long firstOperation(const std::vector<std::string>& ops, const std::string& op, const std::string& path) {
    for (const std::string& l : ops) {
        unsigned long k = 0;
        char o[32], p[4096];
        // The line "7 write /path 256" gives k = 7, o = "write" and p = "/path", and the size is
        // left unread. %s stops at white space, so a path with a blank in it would not be found.
        // The widths 31 and 4095 leave room for the closing zero.
        if (std::sscanf(l.c_str(), "%lu %31s %4095s", &k, o, p) == 3 && op == o && path == p) return k;
    }
    return 0;
}

// The child dies at operation k itself, so the operations before k are done and k is not: killed
// at the first write in place, it leaves the image untouched.
crashtest::Plan killAt(unsigned long k) {
    crashtest::Plan p;
    p.mode = crashtest::Mode::Kill;
    p.at = k;
    return p;
}

// A disk of 720 sectors of 256 bytes, and a transaction of 40 sectors on it: a
// run of 20 (a few of them zeros before), 20 single ones.
struct Case {
    Rig rig;
    Bytes before;
    Writes writes;

    explicit Case(unsigned seed = 1) {
        imgbuild::DiskImage img = journaltest::randomDisk(256, 720, seed);
        for (unsigned n = 100; n < 105; ++n) std::fill(img.sector(n), img.sector(n) + 256, 0);
        before = img.atr();
        kvtest::writeBytes(rig.image, before);
        // Sectors 100 to 104 go from zeros to nonzero bytes (sector 100 gets 0x64), so they are
        // real changes whose old contents fit one fill run. The second loop adds 200, 220 and so
        // on up to 580. The numbers ascend, which lets a test compare them directly with the order
        // in the journal.
        for (unsigned n = 100; n < 120; ++n) writes.emplace_back(static_cast<ushort>(n), Bytes(256, static_cast<uint8_t>(n)));
        for (unsigned n = 200; n < 600; n += 20) writes.emplace_back(static_cast<ushort>(n), Bytes(256, 0x5A));
    }
    // The commit killed at its first write in place: the journal whole, the image as before.
    std::string leaveJournal() {
        const auto ops = operationsOf(rig, before, writes);
        // The number depends on how many operations it takes to build the journal, so a trial run
        // finds it instead of a constant. The 0 that firstOperation gives for "not found" must not
        // reach killAt.
        const unsigned long k = firstOperation(ops, "write", imageJournalPlace(rig.image).identity);
        EXPECT_GT(k, 0u);
        EXPECT_TRUE(commitInChild(rig, writes, killAt(k)).killed);
        return rig.besideJournal();
    }
    // The commit killed halfway through its writes in place.
    void leaveHalfWritten() {
        const auto ops = operationsOf(rig, before, writes);
        const unsigned long k = firstOperation(ops, "write", imageJournalPlace(rig.image).identity);
        // Three operations on from the first write in place, the image holds some new sectors and
        // some old ones, and the journal is needed to undo it.
        EXPECT_TRUE(commitInChild(rig, writes, killAt(k + 3)).killed);
    }
};

TEST(Journal, ACommitWritesTheChangesAndLeavesNoJournal) {
    Case c;
    const TCommitReport r = commitOnImage(c.rig.image, c.writes);
    EXPECT_TRUE(r.ok) << r.text;
    EXPECT_TRUE(r.text.empty());
    // The same writes made straight onto a copy.
    const std::string copy = c.rig.dir.file("straight.atr");
    // The copy shows what the image must hold when journal and layer are left out of the path: the
    // same sectors in the same places, and no other byte changed.
    kvtest::writeBytes(copy, c.before);
    {
        TImageFile straight(copy.c_str());
        journaltest::writeStraight(straight, c.writes);
    }
    EXPECT_EQ(imgbuild::readFileBytes(c.rig.image), imgbuild::readFileBytes(copy));
    EXPECT_FALSE(exists(c.rig.besideJournal()));
    // With the check above, this covers both places where a journal can lie.
    EXPECT_TRUE(kvtest::namesIn(c.rig.state.path()).empty());
}

TEST(Journal, SectorsThatKeepTheirContentsAreNeitherJournalledNorWritten) {
    Case c;
    Writes same;
    {
        // Each sector is written back with the bytes just read. The log must stay empty, so a
        // commit that changes nothing does not even create a journal.
        TImageFile file(c.rig.image.c_str());
        for (ushort n : {5, 6, 7, 300}) {
            Bytes b(256);
            file.ReadSector(n, b.data());
            same.emplace_back(n, b);
        }
    }
    EXPECT_TRUE(operationsOf(c.rig, c.before, same).empty());
}

TEST(Journal, TheJournalHoldsTheOldContentsInRunsAndNamesItsImage) {
    Case c;
    const std::string path = c.leaveJournal();
    ASSERT_TRUE(exists(path));
    Bytes bytes = imgbuild::readFileBytes(path);
    TJournalContents j;
    ASSERT_TRUE(parseJournal(bytes, &j));
    EXPECT_EQ(j.header.identity, imageJournalPlace(c.rig.image).identity);
    EXPECT_EQ(j.header.bps, 256);
    EXPECT_EQ(j.header.sectors, 720u);
    struct stat st;
    ASSERT_EQ(stat(c.rig.image.c_str(), &st), 0);
    // Inode and size tie the journal to one file. WhatIsNotAJournalOfThisImageIsNeverApplied
    // replaces the file in one row and shortens it in another, and expects a refusal both times.
    EXPECT_EQ(j.header.inode, static_cast<std::uint64_t>(st.st_ino));
    EXPECT_EQ(j.header.size, static_cast<std::uint64_t>(st.st_size));
    // Every changed sector once, ascending, with its old contents: 100-104 were
    // zeros (one fill run), the rest as the disk held them.
    ASSERT_FALSE(j.runs.empty());
    EXPECT_EQ(j.runs[0].first, 100);
    EXPECT_EQ(j.runs[0].kind, TJournalRunKind::Fill);
    // The run has to cover the five zeroed sectors; how far it goes beyond them is not fixed here.
    EXPECT_GE(j.runs[0].count, 5u);
    // Seed 1 is Case's default, so this rebuilds the disk as it was before the commit. The seed
    // and the zeroed range have to stay the same here and in Case.
    imgbuild::DiskImage img = journaltest::randomDisk(256, 720, 1);
    for (unsigned n = 100; n < 105; ++n) std::fill(img.sector(n), img.sector(n) + 256, 0);
    std::vector<ushort> covered;
    for (const TJournalRun& run : j.runs) {
        // A fill run keeps one byte for all its sectors, the other kind 256 bytes for each: the
        // old contents of the third sector in such a run start at data + 512.
        for (unsigned i = 0; i < run.count; ++i) {
            const ushort n = static_cast<ushort>(run.first + i);
            covered.push_back(n);
            const Bytes was(img.sector(n), img.sector(n) + 256);
            const Bytes kept = run.kind == TJournalRunKind::Fill ? Bytes(256, run.fill)
                                                                 : Bytes(run.data + i * 256, run.data + (i + 1) * 256);
            EXPECT_EQ(kept, was) << "sector " << n;
        }
    }
    std::vector<ushort> changed;
    for (const auto& w : c.writes) changed.push_back(w.first);
    // One comparison checks three things: no changed sector is missing, none appears twice or out
    // of order, and none is covered that was not changed.
    EXPECT_EQ(covered, changed);
    EXPECT_EQ(imgbuild::readFileBytes(c.rig.image), c.before);
}

TEST(Journal, TheJournalHasTheImagesPermissionsAndNothingBeyond) {
    struct Row {
        mode_t image;
        mode_t journal;
    } rows[] = {{0600, 0600}, {0640, 0640}, {0604, 0604}, {0666, 0666}, {0620, 0620}};
    for (const Row& row : rows) {
        Case c;
        ASSERT_EQ(chmod(c.rig.image.c_str(), row.image), 0);
        const auto ops = operationsOf(c.rig, c.before, c.writes);
        const unsigned long k = firstOperation(ops, "write", imageJournalPlace(c.rig.image).identity);
        // The child clears its umask, which would otherwise take bits away (0666 under a mask of
        // 022 gives 0644) and could hide a mode that is too wide. Killed at the first write in
        // place, it leaves the journal there to be looked at.
        crashtest::runChild(killAt(k), c.rig.watched(), [&] {
            umask(0);
            return commitOnImage(c.rig.image, c.writes).ok ? 0 : 1;
        });
        EXPECT_EQ(modeOf(c.rig.besideJournal()), row.journal) << "image mode " << std::oct << row.image;
    }
}

TEST(Journal, AnOpenRollsBackACommitThatStoppedHalfwayAndSaysSo) {
    Case c;
    c.leaveHalfWritten();
    EXPECT_NE(imgbuild::readFileBytes(c.rig.image), c.before);
    TRecoveryReport r;
    EXPECT_EQ(journaltest::recoveredImage(c.rig.image, &r), c.before);
    EXPECT_EQ(r.kind, Kind::RolledBack);
    EXPECT_EQ(r.text, "Restored " + c.rig.image + " as it was before its last command, which did not finish.");
    // The journal has to go once its contents are back: left in place, it could undo later changes
    // at another open.
    EXPECT_FALSE(exists(c.rig.besideJournal()));
    // A second open finds nothing to do.
    EXPECT_EQ(journaltest::recoveredImage(c.rig.image, &r), c.before);
    EXPECT_EQ(r.kind, Kind::None);
    EXPECT_TRUE(r.text.empty());
}

TEST(Journal, AFailedWriteIsReportedAndTheImageStaysAsBefore) {
    Case c;
    const auto ops = operationsOf(c.rig, c.before, c.writes);
    const std::string image = imageJournalPlace(c.rig.image).identity;
    const unsigned long firstJournalWrite = firstOperation(ops, "write", c.rig.besideJournal());
    const unsigned long firstInPlace = firstOperation(ops, "write", image);
    ASSERT_GT(firstJournalWrite, 0u);
    // Everything else rests on this order: writing the journal starts before the first sector of
    // the image is overwritten.
    ASSERT_GT(firstInPlace, firstJournalWrite);
    // A failure while journalling finds the image still untouched. One at firstInPlace + 1 comes
    // after a write in place, which has to be undone from the journal. With andAfter the later
    // operations fail too, the undoing included, so the journal must stay for the next open.
    struct Row {
        const char* name;
        unsigned long at;
        int error;
        bool andAfter;
        bool restored;
        std::string text;
    } rows[] = {
        {"the journal cannot be written", firstJournalWrite, ENOSPC, false, true,
         "Writing " + c.rig.image + " failed (No space left on device); it was not changed."},
        {"a write in place fails", firstInPlace + 1, EIO, false, true,
         "Writing " + c.rig.image + " failed (Input/output error); it is as it was before the command."},
        {"the medium goes away", firstInPlace + 1, EIO, true, false,
         "Writing " + c.rig.image +
             " failed (Input/output error) and it could not be restored; it will be when it is opened again."},
    };
    for (const Row& row : rows) {
        kvtest::writeBytes(c.rig.image, c.before);
        crashtest::Plan plan;
        plan.mode = crashtest::Mode::Fail;
        plan.at = row.at;
        plan.error = row.error;
        plan.andAfter = row.andAfter;
        TImageFile file(c.rig.image.c_str());
        TRollbackJournal journal(imageJournalPlace(c.rig.image));
        ASSERT_EQ(journal.Recover(file).kind, Kind::None) << row.name;
        TWriteBack layer(file, journal);
        // Armed after the check and disarmed before the results are read, so that the plan meets
        // the transaction alone. The inner block ends tx, destructor included, while the plan is
        // still in force.
        crashtest::arm(plan, c.rig.watched());
        int ok;
        {
            TTransaction tx(layer);
            for (const auto& s : c.writes) layer.WriteSector(s.first, s.second.data());
            ok = tx.Commit();
        }
        crashtest::disarm();
        EXPECT_FALSE(ok) << row.name;
        EXPECT_EQ(layer.LastCommit().restored, row.restored) << row.name;
        EXPECT_EQ(layer.LastCommit().text, row.text) << row.name;
        if (row.restored) {
            EXPECT_EQ(imgbuild::readFileBytes(c.rig.image), c.before) << row.name;
            EXPECT_FALSE(exists(c.rig.besideJournal())) << row.name;
        } else {
            // Nothing more is written until the journal has been written back.
            EXPECT_FALSE(layer.WriteSector(1, Bytes(256, 1).data())) << row.name;
            // EBUSY and not the medium's EIO: the plan is disarmed by now, so the write is refused
            // by the layer itself. A new commit could cost the old contents that the journal still
            // holds.
            EXPECT_EQ(layer.LastError(), EBUSY) << row.name;
            TRecoveryReport r;
            EXPECT_EQ(journaltest::recoveredImage(c.rig.image, &r), c.before) << row.name;
            EXPECT_EQ(r.kind, Kind::RolledBack) << row.name;
        }
    }
}

TEST(Journal, ACommitWithoutACheckFirstIsRefused) {
    Case c;
    TImageFile file(c.rig.image.c_str());
    TRollbackJournal journal(imageJournalPlace(c.rig.image));
    TWriteBack layer(file, journal);
    // No Recover has run, so a journal of an earlier commit might still be waiting with the only
    // copy of the old contents. The layer refuses with EINVAL and leaves the image alone.
    EXPECT_FALSE(layer.WriteSector(5, Bytes(256, 1).data()));
    EXPECT_EQ(layer.LastError(), EINVAL);
    EXPECT_EQ(imgbuild::readFileBytes(c.rig.image), c.before);
}

TEST(Journal, ATornJournalIsRemovedAndTheImageLeftAsItIs) {
    Case c;
    const Bytes whole = imgbuild::readFileBytes(c.leaveJournal());
    ASSERT_FALSE(whole.empty());
    // Cut short at every length, and every byte after the magic changed.
    std::vector<std::pair<std::string, Bytes>> torn;
    // Below 600 bytes each length is tried, beyond that one in 97, which keeps the number of opens
    // down. Length 0 is a journal that was created but not filled.
    for (std::size_t len = 0; len < whole.size(); len += (len < 600 ? 1 : 97)) {
        torn.emplace_back("cut at " + std::to_string(len), Bytes(whole.begin(), whole.begin() + len));
    }
    // The changes start behind the magic, because a nonempty file with another magic can count as
    // somebody else's and is then kept, as the next test shows. XOR with 0x40 flips one bit, so
    // the byte differs from the original whatever it was.
    for (std::size_t at = journalMagicLen; at < whole.size(); at += (at < 600 ? 1 : 89)) {
        Bytes b = whole;
        b[at] ^= 0x40;
        torn.emplace_back("byte " + std::to_string(at) + " changed", b);
    }
    torn.emplace_back("all zeros (never written before the power went)", Bytes(whole.size(), 0));
    for (const auto& t : torn) {
        kvtest::writeBytes(c.rig.besideJournal(), t.second);
        TRecoveryReport r;
        // The image is still the old one here, since leaveJournal stopped before the first write
        // in place. Removing the torn journal therefore loses nothing.
        ASSERT_EQ(journaltest::recoveredImage(c.rig.image, &r), c.before) << t.first;
        EXPECT_EQ(r.kind, Kind::Discarded) << t.first;
        EXPECT_FALSE(exists(c.rig.besideJournal())) << t.first;
    }
    // The whole journal itself is written back (onto an image it did not change yet).
    kvtest::writeBytes(c.rig.besideJournal(), whole);
    TRecoveryReport r;
    EXPECT_EQ(journaltest::recoveredImage(c.rig.image, &r), c.before);
    // The control for the cases above: the undamaged bytes are accepted, so it was the damage that
    // had the others discarded.
    EXPECT_EQ(r.kind, Kind::RolledBack);
}

TEST(Journal, WhatIsNotAJournalOfThisImageIsNeverApplied) {
    struct Row {
        const char* name;
        // Changes the scene after the journal is left: the image half written.
        std::function<void(Case&, const Bytes& journal)> scene;
        std::string why;
        bool left;  // the file at the journal's name is still there
    };
    const std::vector<Row> rows = {
        {"a journal beside an image that replaced the one it belongs to (another inode)",
         [](Case& c, const Bytes&) {
             // The copy is made while the old image still exists, so the two cannot share an
             // inode. rename then puts it under the image's name with the same contents and size.
             const std::string copy = c.rig.dir.file("copy.atr");
             kvtest::writeBytes(copy, imgbuild::readFileBytes(c.rig.image));
             ASSERT_EQ(rename(copy.c_str(), c.rig.image.c_str()), 0);
         },
         "it belongs to another disk", true},
        {"a journal of a disk of another size",
         [](Case& c, const Bytes&) {
             // The file loses its last 256 bytes, so its size no longer agrees with the one in the
             // journal's header.
             Bytes b = imgbuild::readFileBytes(c.rig.image);
             b.resize(b.size() - 256);
             kvtest::writeBytes(c.rig.image, b);
         },
         "it belongs to another disk", true},
        {"a journal whose magic is not the journal's",
         [](Case& c, const Bytes& j) {
             Bytes b = j;
             b[0] = 'X';
             kvtest::writeBytes(c.rig.besideJournal(), b);
         },
         "it is not a journal", true},
        {"a file of another kind at the name",
         [](Case& c, const Bytes&) { kvtest::writeFile(c.rig.besideJournal(), "notes of the user\n"); },
         "it is not a journal", true},
        {"a symbolic link at the name, to the journal itself",
         [](Case& c, const Bytes& j) {
             // The link leads to a good journal, so the refusal comes from the link and not from
             // the contents. The name has to be freed first, because symlink does not replace an
             // existing file.
             const std::string elsewhere = c.rig.dir.file("elsewhere");
             kvtest::writeBytes(elsewhere, j);
             unlink(c.rig.besideJournal().c_str());
             ASSERT_EQ(symlink(elsewhere.c_str(), c.rig.besideJournal().c_str()), 0);
         },
         "it is a symbolic link", true},
        {"a FIFO at the name (an open would wait for a writer)",
         [](Case& c, const Bytes&) {
             unlink(c.rig.besideJournal().c_str());
             ASSERT_EQ(mkfifo(c.rig.besideJournal().c_str(), 0600), 0);
         },
         "it is not a file", true},
    };
    for (const Row& row : rows) {
        Case c;
        const Bytes journal = imgbuild::readFileBytes(c.leaveJournal());
        c.leaveHalfWritten();
        // Every scene starts from the whole journal saved above, whatever the second commit left
        // at the name.
        kvtest::writeBytes(c.rig.besideJournal(), journal);
        row.scene(c, journal);
        // The yardstick is the image after the scene, not the one before the commit: a journal
        // that does not belong to it must not bring back a single sector.
        const Bytes between = imgbuild::readFileBytes(c.rig.image);
        TRecoveryReport r;
        EXPECT_EQ(journaltest::recoveredImage(c.rig.image, &r), between) << row.name;
        EXPECT_EQ(r.kind, Kind::Foreign) << row.name;
        EXPECT_EQ(r.text, c.rig.besideJournal() + " was left as it is: " + row.why + ".") << row.name;
        EXPECT_EQ(exists(c.rig.besideJournal()), row.left) << row.name;
    }
}

TEST(Journal, AJournalOfAnotherUserIsNeverApplied) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    Case c;
    const Bytes journal = imgbuild::readFileBytes(c.leaveJournal());
    c.leaveHalfWritten();
    kvtest::writeBytes(c.rig.besideJournal(), journal);
    // The bytes are those of a good journal; the owner is the one thing changed.
    ASSERT_EQ(chown(c.rig.besideJournal().c_str(), 65534, 65534), 0);
    const Bytes between = imgbuild::readFileBytes(c.rig.image);
    TRecoveryReport r;
    EXPECT_EQ(journaltest::recoveredImage(c.rig.image, &r), between);
    EXPECT_EQ(r.text, c.rig.besideJournal() + " was left as it is: it belongs to another user.");
}

TEST(Journal, ALinkAtTheJournalsNameIsNotWrittenThroughTheJournalGoesToTheStateDirectory) {
    Case c;
    const std::string victim = c.rig.dir.file("victim");
    kvtest::writeFile(victim, "keep me");
    // A journal written through this name would land in victim, whose text is compared again after
    // the recovery and after a whole commit.
    ASSERT_EQ(symlink(victim.c_str(), c.rig.besideJournal().c_str()), 0);
    const auto ops = operationsOf(c.rig, c.before, c.writes);
    const unsigned long k = firstOperation(ops, "write", imageJournalPlace(c.rig.image).identity);
    ASSERT_GT(k, 0u);
    EXPECT_GT(firstOperation(ops, "create", c.rig.stateJournal()), 0u);
    EXPECT_TRUE(commitInChild(c.rig, c.writes, killAt(k + 2)).killed);
    EXPECT_TRUE(exists(c.rig.stateJournal()));
    EXPECT_EQ(modeOf(c.rig.stateJournal()), 0600u);
    EXPECT_EQ(modeOf(c.rig.stateDir()), 0700u);
    TRecoveryReport r;
    // An open has to look in both places: the name beside the image is taken by the link, and the
    // journal that counts lies in the state directory.
    EXPECT_EQ(journaltest::recoveredImage(c.rig.image, &r), c.before);
    EXPECT_EQ(r.kind, Kind::RolledBack);
    EXPECT_EQ(kvtest::readFile(victim), "keep me");
    EXPECT_FALSE(exists(c.rig.stateJournal()));
    // A whole commit then goes the same way and leaves the link alone.
    EXPECT_TRUE(commitOnImage(c.rig.image, c.writes).ok);
    EXPECT_EQ(kvtest::readFile(victim), "keep me");
}

TEST(Journal, AJournalUnderTheStateDirectoryIsAppliedOnlyToThePathItNames) {
    Case c;
    // A journal that cannot lie beside the image lies under the state directory.
    kvtest::writeFile(c.rig.besideJournal(), "in the way");
    const auto ops = operationsOf(c.rig, c.before, c.writes);
    const unsigned long k = firstOperation(ops, "write", imageJournalPlace(c.rig.image).identity);
    EXPECT_TRUE(commitInChild(c.rig, c.writes, killAt(k + 3)).killed);
    ASSERT_TRUE(exists(c.rig.stateJournal()));
    // A second name for the same file (a hard link): its journal name differs, and
    // a copy of the journal put there names the first path.
    const std::string other = c.rig.dir.file("link.atr");
    // The hard link shares the image's inode and size, so neither can tell the two names apart.
    // What is left to refuse the copy is the path in its header.
    ASSERT_EQ(link(c.rig.image.c_str(), other.c_str()), 0);
    // The journal's file name is derived from the image's path, so this puts the copy exactly
    // where an open of link.atr looks.
    const std::string otherJournal = c.rig.stateDir() + "/" + stateJournalName(imageJournalPlace(other).identity);
    kvtest::writeBytes(otherJournal, imgbuild::readFileBytes(c.rig.stateJournal()));
    const Bytes between = imgbuild::readFileBytes(c.rig.image);
    TRecoveryReport r;
    EXPECT_EQ(journaltest::recoveredImage(other, &r), between);
    EXPECT_EQ(r.text, otherJournal + " was left as it is: it belongs to another disk.");
    // Refusing the copy did not use up the real journal, which still restores the image under its
    // own path.
    EXPECT_EQ(journaltest::recoveredImage(c.rig.image, &r), c.before);
    EXPECT_EQ(r.kind, Kind::RolledBack);
}

TEST(Journal, ADirectoryThatCannotBeWrittenSendsTheJournalUnderTheStateDirectory) {
    Case c;
    // The image's directory: others may enter it, nobody but root may write it.
    ASSERT_EQ(chmod(c.rig.dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(c.rig.state.path().c_str(), 0777), 0);
    // Started as root, the test hands the image and the state directory to another user and keeps
    // the image's directory to itself. Started by an ordinary user, it takes away its own write
    // permission on that directory instead.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(c.rig.image.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(c.rig.state.path().c_str(), 65534, 65534), 0);
    } else {
        ASSERT_EQ(chmod(c.rig.dir.path().c_str(), 0555), 0);
    }
    kvtest::TempDir report("korvan-journal-report");
    // The check may run as another user, who must be able to write here. The summary carries the
    // details out, as the check itself returns no more than true or false.
    ASSERT_EQ(chmod(report.path().c_str(), 0777), 0);
    const std::string summary = report.file("summary");
    const bool clean = kvtest::asUnprivilegedUser([&] {
        std::vector<crashtest::Plan> plans(2);
        plans[0].mode = crashtest::Mode::Kill;
        plans[1].mode = crashtest::Mode::PowerLoss;
        bool sawStateJournal = false, sawBeside = false;
        auto attempt = [&](const crashtest::Plan& plan) {
            // Every attempt starts from the same image, so where it lands depends on its plan and
            // not on the attempt before.
            kvtest::writeBytes(c.rig.image, c.before);
            crashtest::Landing l;
            l.ending = commitInChild(c.rig, c.writes, plan);
            // Looked up before the recovery below, which removes the journal it applies.
            sawStateJournal = sawStateJournal || exists(c.rig.stateJournal());
            sawBeside = sawBeside || exists(c.rig.besideJournal());
            TRecoveryReport r;
            l.medium = journaltest::recoveredImage(c.rig.image, &r);
            l.recovery = r.text;
            return l;
        };
        const crashtest::SweepResult r = crashtest::sweep(c.before, plans, attempt);
        kvtest::writeFile(summary, r.Summary() + (sawStateJournal ? "" : "\nno journal under the state directory") +
                                       (sawBeside ? "\na journal beside the image" : ""));
        // A sweep without faults is not enough. Some attempts must end with the old image and some
        // with the new one, or both sides of the commit were not reached; and the journal must
        // have been seen in the state directory but not beside the image.
        return r.faults.empty() && sawStateJournal && !sawBeside && r.before > 0 && r.after > 0;
    });
    EXPECT_TRUE(clean) << (kvtest::fileExists(summary) ? kvtest::readFile(summary) : "the check did not run");
    // Files in a directory without write permission cannot be deleted by an ordinary user, so the
    // permission comes back before the temporary directory is cleared away.
    chmod(c.rig.dir.path().c_str(), 0700);
}

TEST(Journal, AnotherProgramWritingTheImageHoldsTheCommitBack) {
    Case c;
    TImageFile file(c.rig.image.c_str());
    TRollbackJournal journal(imageJournalPlace(c.rig.image));
    ASSERT_EQ(journal.Recover(file).kind, Kind::None);
    // A flock lock belongs to the open file description, so a second open in this process
    // conflicts with the first just as another program's would.
    const int other = open(c.rig.image.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    TWriteBack layer(file, journal);
    EXPECT_FALSE(layer.WriteSector(5, Bytes(256, 1).data()));
    EXPECT_EQ(layer.LastCommit().text, "Another program is writing " + c.rig.image + ".");
    TRollbackJournal second(imageJournalPlace(c.rig.image));
    // Checking for a journal fails as well while the lock is held: what looks like a leftover
    // could be the journal of a commit still under way.
    EXPECT_EQ(second.Recover(file).kind, Kind::Failed);
    // No other descriptor shares this open, so closing it drops the lock. The same layer then
    // commits: this refusal does not last, unlike the one after a failed restore.
    close(other);
    EXPECT_TRUE(layer.WriteSector(5, Bytes(256, 1).data()));
}

// A diskette: the journal under the state directory, and applied only when every
// sector it covers holds its old or its new contents, or cannot be read.
TEST(Journal, ADiskettesJournalIsAppliedOnlyToTheDisketteItWasMadeFor) {
    Rig rig;
    // The first string identifies the medium, and the second is how messages name it, as in the
    // text expected at the end.
    const TJournalPlace place = mediumJournalPlace("test diskette", "the diskette in the test drive");
    imgbuild::DiskImage img = journaltest::randomDisk(256, 720, 9);
    TMemoryDevice medium(256, 720);
    for (unsigned n = 1; n <= 720; ++n) std::copy(img.sector(n), img.sector(n) + 256, medium.Sector(static_cast<ushort>(n)));
    const Writes w = journaltest::randomWrites(medium, 4, 40);
    // A copy of the whole device. The counting run below commits to medium, and leaveHalf puts the
    // old contents back from here.
    const TMemoryDevice before = medium;
    std::vector<std::string> ops;
    {
        kvtest::TempDir logs("korvan-journal-log");
        crashtest::Plan counting;
        counting.log = logs.file("log");
        crashtest::runChildOn(medium, counting, rig.watched(), [&] {
            crashtest::TCrashDevice dev(medium);
            TRollbackJournal journal(place);
            journal.Recover(dev);
            return journaltest::commitWrites(dev, journal, w) ? 0 : 1;
        });
        std::string text = kvtest::readFile(counting.log);
        for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) ops.push_back(text.substr(at, nl - at));
    }
    unsigned long firstDevice = 0;
    // The lines are indexed from 0 and the operations numbered from 1, hence i + 1. While
    // firstDevice is 0 nothing has been found, which also ends the loop at the first match.
    for (std::size_t i = 0; i < ops.size() && firstDevice == 0; ++i) {
        if (ops[i].find(" device ") != std::string::npos) firstDevice = i + 1;
    }
    ASSERT_GT(firstDevice, 0u);
    auto leaveHalf = [&] {
        medium = before;
        // Killed one operation after the first on the device, so the commit has begun in place but
        // is not complete. runChildOn brings the child's writes back into medium, which a plain
        // fork would not do.
        crashtest::runChildOn(medium, killAt(firstDevice + 1), rig.watched(), [&] {
            crashtest::TCrashDevice dev(medium);
            TRollbackJournal journal(place);
            journal.Recover(dev);
            return journaltest::commitWrites(dev, journal, w) ? 0 : 1;
        });
    };
    auto sameAs = [](const TMemoryDevice& a, const TMemoryDevice& b) {
        for (ushort n = 1; n <= 720; ++n) {
            if (!std::equal(a.Sector(n), a.Sector(n) + 256, b.Sector(n))) return false;
        }
        return true;
    };
    TRollbackJournal journal(place);
    const std::string journalPath = journal.StatePath();
    ASSERT_FALSE(journalPath.empty());

    // Another diskette in the drive: left alone, and so is the journal.
    leaveHalf();
    ASSERT_TRUE(exists(journalPath));
    // Same geometry, other contents (seed 10 instead of 9). A diskette has no inode or file size
    // to compare, so its sectors have to tell: here they hold neither the old nor the new
    // contents.
    TMemoryDevice another(256, 720);
    imgbuild::DiskImage anotherImg = journaltest::randomDisk(256, 720, 10);
    for (unsigned n = 1; n <= 720; ++n) std::copy(anotherImg.sector(n), anotherImg.sector(n) + 256, another.Sector(static_cast<ushort>(n)));
    const TMemoryDevice untouched = another;
    TRecoveryReport r = journal.Recover(another);
    EXPECT_EQ(r.kind, Kind::Foreign);
    EXPECT_EQ(r.text, journalPath + " was left as it is: it belongs to another disk.");
    EXPECT_TRUE(sameAs(another, untouched));
    EXPECT_TRUE(exists(journalPath));

    // The diskette it was made for, half written: restored.
    r = journal.Recover(medium);
    // The same journal object is asked again, so refusing one diskette does not keep it from
    // restoring the right one. Sectors already overwritten match their new contents and the others
    // their old ones, so a half-written diskette passes the check.
    EXPECT_EQ(r.kind, Kind::RolledBack);
    EXPECT_EQ(r.text, "Restored the diskette in the test drive as it was before its last command, which did not finish.");
    EXPECT_TRUE(sameAs(medium, before));
    EXPECT_FALSE(exists(journalPath));
}

}  // namespace
