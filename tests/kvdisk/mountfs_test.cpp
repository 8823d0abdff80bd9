// kvdisk mount's file tree without a kernel: TMountFs over images from the
// builder, its names, sizes, times and modes, and what each change does to the
// disk, read back by a disk object of its own.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "disk/fscheck.h"
#include "disk/memdev.h"
#include "kvdisk/mountfs.h"
#include "tests/support/imagebuilder.h"

namespace {

using imgbuild::Bytes;

// An image file and the tree over it.
struct Mounted {
    // The disk opens the image by the temporary file's name and the tree is built over that disk,
    // so both see one file; readOnly is handed to the tree alone.
    explicit Mounted(const Bytes& image, bool readOnly = false)
        : file(image, ".atr"), disk(std::make_unique<TAtariDisk>(file.c_str())),
          fs(std::make_unique<TMountFs>(*disk, readOnly, file.path())) {}

    // The disk as another program reads it after the changes.
    std::vector<std::pair<std::string, Bytes>> files() {
        // The tree was built over *disk, so it goes first. After this call fs and disk are null,
        // and a test can use only the image file.
        fs.reset();
        disk.reset();
        // A fresh disk object has none of the first one's memory, so what it lists is what reached
        // the image file.
        TAtariDisk d(file.c_str());
        TMountFs other(d, true, file.path());
        std::vector<std::pair<std::string, struct stat>> names;
        other.ReadDir("/", &names);
        std::vector<std::pair<std::string, Bytes>> out;
        for (const auto& n : names) {
            std::uint64_t fh = 0;
            // A directory, or a file that cannot be opened, is given as its name with a slash and
            // no bytes. A file that fails to open thus shows up as "NEW.TXT/" and does not pass
            // for an empty one.
            if (S_ISDIR(n.second.st_mode) || other.Open("/" + n.first, O_RDONLY, &fh) != 0) {
                out.emplace_back(n.first + "/", Bytes{});
                continue;
            }
            Bytes b(static_cast<std::size_t>(n.second.st_size));
            other.Read(fh, reinterpret_cast<char*>(b.data()), b.size(), 0);
            other.Release(fh);
            out.emplace_back(n.first, b);
        }
        return out;
    }

    // The order of these three matters: the file must exist before the disk opens it, and the disk
    // before the tree is built over it. They are destroyed the other way round.
    imgbuild::TempFile file;
    std::unique_ptr<TAtariDisk> disk;
    std::unique_ptr<TMountFs> fs;
};

// Stores bytes as a program would, with create, one write at offset 0 and close, and gives 0 or a
// negative errno. The handle is released after a failed write too, and the write's error then wins
// over the close's. It also serves to replace a file that is there already.
int writeFile(TMountFs& fs, const std::string& path, const Bytes& bytes) {
    std::uint64_t fh = 0;
    int r = fs.Create(path, O_WRONLY | O_CREAT | O_TRUNC, &fh);
    if (r != 0) return r;
    r = fs.Write(fh, reinterpret_cast<const char*>(bytes.data()), bytes.size(), 0);
    const int closed = fs.Release(fh);
    return r < 0 ? r : closed;
}

// The order of the entries is the order the tests index the listing by. "A/B.C" and "A_B.C" come
// out as one PC name, and their lengths of 5 and 6 bytes tell which entry got which name.
Bytes dos2WithFiles() {
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
    b.addFile("SHORT", "TXT", imgbuild::patternBytes(300));
    b.addFile("LOCKED", "COM", imgbuild::patternBytes(40, 3), 0x62);
    b.addFile("A/B", "C", imgbuild::patternBytes(5));
    b.addFile("A_B", "C", imgbuild::patternBytes(6));
    return b.atr();
}

// The tests rely on NOTES.TXT being dated, GAMES holding one file and EMPTY holding none: one
// directory must refuse to be removed and the other must go.
Bytes spartaWithFiles() {
    imgbuild::SpartaBuilder b(256, 720);
    const int text = b.addFile(imgbuild::SpartaBuilder::mainDir, "NOTES", "TXT", imgbuild::patternBytes(1000));
    // Day, month and year of the century, then hour, minute and second: 24 December 2017,
    // 18:30:05.
    const std::uint8_t date[3] = {24, 12, 17};
    const std::uint8_t time[3] = {18, 30, 5};
    b.setEntryDate(text, date, time);
    const int sub = b.addDir(imgbuild::SpartaBuilder::mainDir, "GAMES");
    b.addFile(sub, "PAC", "COM", imgbuild::patternBytes(600, 1));
    b.addDir(imgbuild::SpartaBuilder::mainDir, "EMPTY");
    return b.build().atr();
}

// Of 720 sectors: links that carry file numbers.
Bytes mydosWithFiles() {
    // One file in the root and one in a subdirectory, so that a read has to match file numbers
    // against the right directory.
    imgbuild::MydosBuilder b(128, 720);
    const int sub = b.addDir(imgbuild::MydosBuilder::root, "GAMES");
    b.addFile(imgbuild::MydosBuilder::root, "NOTES", "TXT", imgbuild::patternBytes(1000));
    b.addFile(sub, "PAC", "COM", imgbuild::patternBytes(600, 1));
    b.addDir(imgbuild::MydosBuilder::root, "EMPTY");
    return b.atr();
}

// A path that cannot be looked up counts as no directory, so a failed GetAttr fails the
// expectation as well.
bool isDirectory(TMountFs& fs, const std::string& path) {
    struct stat st;
    return fs.GetAttr(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// A failed open, a failed read and an empty file all give an empty result, so callers compare with
// contents that are not empty. The buffer of 100000 bytes is far above the largest file read here,
// 3000 bytes, so one read gets the whole.
Bytes readAll(TMountFs& fs, const std::string& path) {
    std::uint64_t fh = 0;
    if (fs.Open(path, O_RDONLY, &fh) != 0) return {};
    Bytes b(100000);
    const int n = fs.Read(fh, reinterpret_cast<char*>(b.data()), b.size(), 0);
    fs.Release(fh);
    b.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return b;
}

TEST(MountFsNames, ANewNameIsTakenOnlyWhenTheDiskHoldsItAsGiven) {
    // A part too long for 8.3 is ENAMETOOLONG: TOOLONGNAME has 11 letters for 8, TEXT has 4 for 3.
    // What cannot be held for another reason is EINVAL, and that wins for ".hidden", whose name
    // part is empty though its extension is too long as well. Lower case is accepted.
    const struct {
        const char* name;
        int expected;
    } rows[] = {
        {"README.TXT", 0},         {"notes.txt", 0},           {"DOS", 0},
        {"TOOLONGNAME.TXT", -ENAMETOOLONG}, {"A.TEXT", -ENAMETOOLONG}, {"bad name.txt", -EINVAL},
        {".hidden", -EINVAL},      {"A_B.C", -EINVAL},         {"A.", -EINVAL},
        {"README.TXT~", -EINVAL},  {"x.y.z", -EINVAL},
    };
    for (const auto& row : rows) EXPECT_EQ(TMountFs::CheckNewName(row.name), row.expected) << row.name;
}

TEST(MountFsDos2, ListsCopyOutNamesWithSizesFromTheChainsReadOnce) {
    Mounted m(dos2WithFiles());
    std::vector<std::pair<std::string, struct stat>> names;
    ASSERT_EQ(m.fs->ReadDir("/", &names), 0);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0].first, "SHORT.TXT");
    EXPECT_EQ(names[0].second.st_size, 300);
    EXPECT_EQ(names[1].first, "LOCKED.COM");
    EXPECT_EQ(names[1].second.st_mode, static_cast<mode_t>(S_IFREG | 0444)) << "a locked file has no write bit";
    EXPECT_EQ(names[2].first, "A_B.C") << "the '/' of an Atari name, as copy-out makes it";
    EXPECT_EQ(names[3].first, "A_B.C~2") << "a second entry of one PC name is told apart";
    EXPECT_EQ(names[3].second.st_size, 6);
    // Taken after ReadDir, which had to follow the chains to get the sizes. The GetAttr below must
    // then be answered without one more sector read.
    const std::uint64_t reads = m.disk->GetSectorReads();
    struct stat st;
    ASSERT_EQ(m.fs->GetAttr("/SHORT.TXT", &st), 0);
    EXPECT_EQ(m.disk->GetSectorReads(), reads) << "a length is read from its chain once";
    ASSERT_EQ(m.fs->GetAttr("/short.txt", &st), 0) << "letters in either case name the file";
    EXPECT_EQ(m.fs->GetAttr("/NONE.TXT", &st), -ENOENT);
    // A path that goes on below a file is ENOTDIR, as distinct from the ENOENT of a name that is
    // not there.
    EXPECT_EQ(m.fs->GetAttr("/SHORT.TXT/X", &st), -ENOTDIR);
}

TEST(MountFsDos2, LockedFilesAndDirectoriesAreRefusedAsTheDiskRefusesThem) {
    Mounted m(dos2WithFiles());
    std::uint64_t fh = 0;
    // The open for writing is refused at once, and not first at the close, so a program learns of
    // the lock before it has written anything.
    EXPECT_EQ(m.fs->Open("/LOCKED.COM", O_WRONLY, &fh), -EPERM);
    EXPECT_EQ(m.fs->Unlink("/LOCKED.COM"), -EPERM);
    EXPECT_EQ(m.fs->Truncate("/LOCKED.COM", 0, nullptr), -EPERM);
    EXPECT_EQ(m.fs->MakeDir("/SUB"), -EPERM) << "Atari DOS 2.0 has no directories";
    EXPECT_EQ(m.fs->Create("/bad name", O_WRONLY | O_CREAT, &fh), -EINVAL);
    EXPECT_EQ(m.fs->Create("/LONGERNAME.TXT", O_WRONLY | O_CREAT, &fh), -ENAMETOOLONG);
    EXPECT_EQ(m.fs->Rename("/SHORT.TXT", "/OTHER.TXT", 2), -EINVAL) << "RENAME_EXCHANGE";
    EXPECT_EQ(m.fs->Chmod("/SHORT.TXT", 0644), 0) << "a mode that keeps the file as it is";
    struct statvfs vfs;
    ASSERT_EQ(m.fs->StatFs(&vfs), 0);
    EXPECT_EQ(vfs.f_bsize, 128u);
    // The free blocks are the volume's own count, in units of the 128 byte sectors given as
    // f_bsize.
    EXPECT_EQ(vfs.f_bfree, m.disk->Volume().FreeCount());
}

TEST(MountFsDos2, AFileWrittenIsStoredWholeAtItsCloseAndReplacesTheOldOne) {
    Mounted m(dos2WithFiles());
    const Bytes text = imgbuild::patternBytes(2000, 7);
    // Created in lower case and opened below as NEW.TXT: the disk holds the name in capitals, and
    // the lookup takes either.
    ASSERT_EQ(writeFile(*m.fs, "/new.txt", text), 0);
    ASSERT_EQ(writeFile(*m.fs, "/SHORT.TXT", imgbuild::patternBytes(10, 2)), 0);
    // An editor's save: the file opened with O_TRUNC and written again.
    std::uint64_t fh = 0;
    ASSERT_EQ(m.fs->Open("/NEW.TXT", O_WRONLY | O_TRUNC, &fh), 0);
    struct stat st;
    ASSERT_EQ(m.fs->GetAttr("/NEW.TXT", &st), 0);
    EXPECT_EQ(st.st_size, 0) << "while open, the size of what is written so far";
    ASSERT_EQ(m.fs->Write(fh, reinterpret_cast<const char*>(text.data()), text.size(), 0), 2000);
    // A close reaches a FUSE file system as a flush for each descriptor closed and one release for
    // the last, so both are called here in that order.
    ASSERT_EQ(m.fs->Flush(fh), 0);
    ASSERT_EQ(m.fs->Release(fh), 0);
    // NEW.TXT was made while this entry still stood before it. Of the five entries four are left,
    // and NEW.TXT moves up to index 3 of the listing checked below.
    ASSERT_EQ(m.fs->Unlink("/A_B.C~2"), 0);
    const auto files = m.files();
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0].first, "SHORT.TXT");
    EXPECT_EQ(files[0].second, imgbuild::patternBytes(10, 2));
    EXPECT_EQ(files[3].first, "NEW.TXT");
    EXPECT_EQ(files[3].second, text);
    // files() has dropped the mount, so the checker reads the image through an object that took no
    // part in the changes.
    TAtariDisk d(m.file.c_str());
    EXPECT_TRUE(d.CheckVolume().empty());
}

TEST(MountFsDos2, AFileThatDoesNotFitIsRefusedBeforeAnythingIsWritten) {
    Mounted m(dos2WithFiles());
    const Bytes before = m.file.contents();
    std::uint64_t fh = 0;
    ASSERT_EQ(m.fs->Open("/SHORT.TXT", O_WRONLY, &fh), 0);
    // 102400 bytes are more than a whole single density disk, 720 * 128 = 92160, so no amount of
    // free space could take them.
    const Bytes big(100 * 1024, 0x55);
    EXPECT_EQ(m.fs->Write(fh, reinterpret_cast<const char*>(big.data()), big.size(), 0), -ENOSPC);
    // The close has to repeat the failure. A program that ignores the result of its write would
    // otherwise take the file for saved.
    EXPECT_EQ(m.fs->Release(fh), -ENOSPC);
    // Ten gigabytes by path, with no open handle (nullptr); the second truncate below goes through
    // the handle instead.
    EXPECT_EQ(m.fs->Truncate("/SHORT.TXT", std::uint64_t{10} << 30, nullptr), -ENOSPC)
        << "refused before any memory is taken for it";
    // Compared before NEW.DAT is created, since that create changes the image by itself.
    EXPECT_EQ(m.file.contents(), before) << "the file stays as it was";
    ASSERT_EQ(m.fs->Create("/NEW.DAT", O_WRONLY | O_CREAT, &fh), 0);
    EXPECT_EQ(m.fs->Truncate("/NEW.DAT", std::uint64_t{10} << 30, &fh), -ENOSPC);
    // A truncate that failed on the handle makes the close fail too, and the new entry stays
    // listed with its length of 0.
    EXPECT_EQ(m.fs->Release(fh), -ENOSPC);
    struct stat st;
    ASSERT_EQ(m.fs->GetAttr("/NEW.DAT", &st), 0);
    EXPECT_EQ(st.st_size, 0) << "as it was made";
}

TEST(MountFsDos2, AReadOnlyMountRefusesEveryChange) {
    Mounted m(dos2WithFiles(), true);
    std::uint64_t fh = 0;
    EXPECT_EQ(m.fs->Open("/SHORT.TXT", O_RDWR, &fh), -EROFS);
    EXPECT_EQ(m.fs->Create("/NEW.TXT", O_WRONLY | O_CREAT, &fh), -EROFS);
    EXPECT_EQ(m.fs->Unlink("/SHORT.TXT"), -EROFS);
    EXPECT_EQ(m.fs->Truncate("/SHORT.TXT", 0, nullptr), -EROFS);
    EXPECT_EQ(m.fs->Open("/SHORT.TXT", O_RDONLY, &fh), 0);
    char buf[400];
    // The buffer is longer than the file: the read gives the 300 bytes there are, and a read
    // starting at the end gives 0, which is how a program sees the end of the file.
    EXPECT_EQ(m.fs->Read(fh, buf, sizeof buf, 0), 300);
    EXPECT_EQ(m.fs->Read(fh, buf, sizeof buf, 300), 0);
    m.fs->Release(fh);
}

TEST(MountFsSparta, DatesBecomeTimesAndDirectoriesAreEntered) {
    Mounted m(spartaWithFiles());
    struct stat st;
    ASSERT_EQ(m.fs->GetAttr("/NOTES.TXT", &st), 0);
    std::tm local{};
    const std::time_t when = st.st_mtim.tv_sec;
    // The disk stores a clock reading without a time zone. Turning st_mtim back with localtime_r
    // gives the same reading in whatever zone the test runs.
    localtime_r(&when, &local);
    // struct tm counts years from 1900 and months from 0, so 2017 is 117 and December is 11.
    EXPECT_EQ(local.tm_year, 117);
    EXPECT_EQ(local.tm_mon, 11);
    EXPECT_EQ(local.tm_mday, 24);
    EXPECT_EQ(local.tm_hour, 18);
    EXPECT_EQ(local.tm_min, 30);
    EXPECT_EQ(st.st_size, 1000);
    ASSERT_EQ(m.fs->GetAttr("/GAMES", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    std::vector<std::pair<std::string, struct stat>> names;
    ASSERT_EQ(m.fs->ReadDir("/GAMES", &names), 0);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].first, "PAC.COM");
    EXPECT_EQ(names[0].second.st_size, 600);
    EXPECT_EQ(m.fs->RemoveDir("/GAMES"), -ENOTEMPTY);
    ASSERT_EQ(writeFile(*m.fs, "/GAMES/NEW.DAT", imgbuild::patternBytes(3000)), 0);
    ASSERT_EQ(m.fs->ReadDir("/GAMES", &names), 0);
    // PAC.COM and NEW.DAT. The vector still held one name from the listing before, so ReadDir must
    // replace its contents; adding to them would give 3.
    EXPECT_EQ(names.size(), 2u);
    ASSERT_EQ(m.fs->RemoveDir("/EMPTY"), 0) << "an empty SpartaDOS directory goes as a file does";
    EXPECT_EQ(m.fs->GetAttr("/EMPTY", &st), -ENOENT);
    // The mount is still up here, so each change must have reached the image file by the time its
    // call returned.
    TAtariDisk d(m.file.c_str());
    EXPECT_TRUE(d.CheckVolume().empty());
}

// MyDOS reads a file by the file numbers of the directory listed: one file of
// the root is read whole, and has its size, after another directory was listed
// or written.
TEST(MountFsMydos, AFileIsReadWholeWhicheverDirectoryWasListedLast) {
    Mounted m(mydosWithFiles());
    struct stat st;
    // The subdirectory is looked at first and the root after it, then the same pair is read, so
    // each file is reached with the other directory listed just before.
    ASSERT_EQ(m.fs->GetAttr("/GAMES/PAC.COM", &st), 0);
    EXPECT_EQ(st.st_size, 600);
    ASSERT_EQ(m.fs->GetAttr("/NOTES.TXT", &st), 0);
    EXPECT_EQ(st.st_size, 1000);
    EXPECT_EQ(readAll(*m.fs, "/GAMES/PAC.COM"), imgbuild::patternBytes(600, 1));
    EXPECT_EQ(readAll(*m.fs, "/NOTES.TXT"), imgbuild::patternBytes(1000));
    // Two files of one name in two directories, with different lengths and patterns. A mix-up of
    // the directories would show in the size or in the bytes.
    ASSERT_EQ(writeFile(*m.fs, "/NEW.DAT", imgbuild::patternBytes(2000, 3)), 0);
    ASSERT_EQ(writeFile(*m.fs, "/GAMES/NEW.DAT", imgbuild::patternBytes(300, 2)), 0);
    ASSERT_EQ(m.fs->GetAttr("/NEW.DAT", &st), 0);
    EXPECT_EQ(st.st_size, 2000);
    EXPECT_EQ(readAll(*m.fs, "/NEW.DAT"), imgbuild::patternBytes(2000, 3));
    EXPECT_EQ(readAll(*m.fs, "/GAMES/NEW.DAT"), imgbuild::patternBytes(300, 2));
}

// mkdir, rmdir, a rename and chmod are the volume's own commands: each one
// either does what the volume does, seen through the mount and by the checker,
// or, where the volume does not do it, is answered with the errno the manual
// gives and leaves the image as it was, byte for byte.
TEST(MountFsDirectories, EachCommandIsTheVolumesOrItsErrnoAndNothingChanges) {
    struct Case {
        const char* what;
        Bytes (*image)();
        const char* file;   // a file of the root, 1000 bytes of patternBytes(1000)
        const char* empty;  // an empty directory of the root, or null
        bool dirs;          // the file system has directories
    } cases[] = {
        {"MyDOS", mydosWithFiles, "NOTES.TXT", "EMPTY", true},
        {"SpartaDOS", spartaWithFiles, "NOTES.TXT", "EMPTY", true},
        {"Atari DOS 2.0", dos2WithFiles, "SHORT.TXT", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = std::string("/") + c.file;
        Mounted m(c.image());
        const Bytes bytes = readAll(*m.fs, file);
        ASSERT_FALSE(bytes.empty());
        // True when the command was done, and the caller then checks its effect. Otherwise the
        // errno must be the one given here as a positive number, and the caller compares the image
        // with the copy taken just before the command.
        auto unchangedUnless = [&](int r, int refused, const char* op) {
            if (r != 0) {
                EXPECT_EQ(r, -refused) << op;
            }
            return r == 0;
        };
        Bytes before = m.file.contents();
        // Where directories exist but the volume does not make them the answer is ENOSYS; EPERM is
        // what mkdir gives for a file system without directories.
        if (unchangedUnless(m.fs->MakeDir("/NEWDIR"), c.dirs ? ENOSYS : EPERM, "mkdir")) {
            EXPECT_TRUE(isDirectory(*m.fs, "/NEWDIR"));
            std::vector<std::pair<std::string, struct stat>> names;
            ASSERT_EQ(m.fs->ReadDir("/NEWDIR", &names), 0);
            EXPECT_TRUE(names.empty());
            ASSERT_EQ(writeFile(*m.fs, "/NEWDIR/IN.DAT", imgbuild::patternBytes(300, 4)), 0);
            EXPECT_EQ(readAll(*m.fs, "/NEWDIR/IN.DAT"), imgbuild::patternBytes(300, 4));
        } else {
            EXPECT_EQ(m.file.contents(), before) << "mkdir";
        }
        // Taken afresh for each command, because the one before may have changed the image
        // rightly.
        before = m.file.contents();
        if (unchangedUnless(m.fs->Chmod(file, 0444), EPERM, "chmod a-w")) {
            struct stat st;
            ASSERT_EQ(m.fs->GetAttr(file, &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0444u);
            std::uint64_t fh = 0;
            EXPECT_EQ(m.fs->Open(file, O_WRONLY, &fh), -EPERM) << "locked";
            EXPECT_EQ(m.fs->Unlink(file), -EPERM) << "locked";
            // The rename that follows needs the file unlocked again, and this also checks the way
            // back from the lock.
            ASSERT_EQ(m.fs->Chmod(file, 0644), 0) << "unlocked again";
            ASSERT_EQ(m.fs->GetAttr(file, &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0644u);
        } else {
            EXPECT_EQ(m.file.contents(), before) << "chmod";
        }
        before = m.file.contents();
        const bool renamed = unchangedUnless(m.fs->Rename(file, "/RENAMED.TXT", 0), EXDEV, "rename");
        if (renamed) {
            struct stat st;
            EXPECT_EQ(m.fs->GetAttr(file, &st), -ENOENT);
            EXPECT_EQ(readAll(*m.fs, "/RENAMED.TXT"), bytes);
        } else {
            EXPECT_EQ(m.file.contents(), before) << "rename";
        }
        if (c.empty != nullptr) {
            const std::string dir = std::string("/") + c.empty;
            before = m.file.contents();
            if (unchangedUnless(m.fs->Rename(dir, "/MOVED", 0), EXDEV, "rename of a directory")) {
                EXPECT_TRUE(isDirectory(*m.fs, "/MOVED"));
                // Moved back, so that the removal below finds the directory under its first name.
                ASSERT_EQ(m.fs->Rename("/MOVED", dir, 0), 0);
            } else {
                EXPECT_EQ(m.file.contents(), before) << "rename of a directory";
            }
            EXPECT_EQ(m.fs->RemoveDir("/GAMES"), -ENOTEMPTY);
            ASSERT_EQ(m.fs->RemoveDir(dir), 0) << "an empty directory goes";
            struct stat st;
            EXPECT_EQ(m.fs->GetAttr(dir, &st), -ENOENT);
        }
        // The file goes by its new name if the rename was done. Under the old one the answer would
        // be ENOENT and would say nothing of files.
        EXPECT_EQ(m.fs->RemoveDir(renamed ? "/RENAMED.TXT" : file), -ENOTDIR);
        // The mount is taken down before the check, so the checker sees the image as it is left
        // behind.
        m.fs.reset();
        m.disk.reset();
        TAtariDisk d(m.file.c_str());
        for (const TFinding& f : d.CheckVolume()) ADD_FAILURE() << f.text;
    }
}

// A file open while it is renamed or locked is written at its close as what it
// is then: under its new name, or refused when it is locked.
TEST(MountFsDirectories, AnOpenFileFollowsItsRenameAndItsLock) {
    Mounted m(spartaWithFiles());
    std::uint64_t fh = 0;
    ASSERT_EQ(m.fs->Open("/NOTES.TXT", O_WRONLY | O_TRUNC, &fh), 0);
    const Bytes text = imgbuild::patternBytes(500, 6);
    ASSERT_EQ(m.fs->Write(fh, reinterpret_cast<const char*>(text.data()), text.size(), 0), 500);
    const int renamed = m.fs->Rename("/NOTES.TXT", "/LATER.TXT", 0);
    // EXDEV is the one refusal allowed, since it makes mv fall back to copy and delete. The rest
    // of the test needs the rename, so it is skipped.
    if (renamed != 0) {
        EXPECT_EQ(renamed, -EXDEV);
        GTEST_SKIP() << "the volume does not rename";
    }
    ASSERT_EQ(m.fs->Release(fh), 0);
    struct stat st;
    EXPECT_EQ(m.fs->GetAttr("/NOTES.TXT", &st), -ENOENT) << "not written again under its old name";
    EXPECT_EQ(readAll(*m.fs, "/LATER.TXT"), text);
    // The truncation lives in the open handle until the close. The lock set in between makes the
    // close fail, and the old text is still there whole.
    ASSERT_EQ(m.fs->Open("/LATER.TXT", O_WRONLY | O_TRUNC, &fh), 0);
    ASSERT_EQ(m.fs->Chmod("/LATER.TXT", 0444), 0);
    EXPECT_EQ(m.fs->Release(fh), -EPERM);
    EXPECT_EQ(readAll(*m.fs, "/LATER.TXT"), text) << "a locked file is not written";
}

// A disk on a memory device, as an image file is but kept in memory, with the
// device at hand to fail a write of it.
struct InMemory {
    explicit InMemory(const imgbuild::DiskImage& img) {
        auto d = std::make_unique<TMemoryDevice>(static_cast<ushort>(img.bps()), static_cast<ushort>(img.sectors()));
        // Sectors are numbered from 1 on both sides, and each is copied straight into the device,
        // past any disk object.
        for (unsigned n = 1; n <= img.sectors(); ++n) {
            std::copy(img.sector(n), img.sector(n) + img.bps(), d->Sector(static_cast<ushort>(n)));
        }
        // Kept before the move below empties d. The disk owns the device from then on, so dev may
        // be used only as long as disk lives.
        dev = d.get();
        disk = std::make_unique<TAtariDisk>(std::move(d), "memory");
        fs = std::make_unique<TMountFs>(*disk, false, "");
    }
    // Reads the device's sectors directly, so it gives what was really written and nothing that
    // the disk object only holds in memory.
    Bytes medium() const {
        Bytes all;
        for (unsigned n = 1; n <= dev->SectorCount(); ++n) {
            all.insert(all.end(), dev->Sector(static_cast<ushort>(n)), dev->Sector(static_cast<ushort>(n)) + dev->BytesPerSector());
        }
        return all;
    }

    TMemoryDevice* dev;
    std::unique_ptr<TAtariDisk> disk;
    std::unique_ptr<TMountFs> fs;
};

// A close whose commit fails at its k-th write, for every k: the close answers
// with the failure, the medium is as before it, byte for byte, and the mount
// goes on: the same file written again lands whole and the checker is content.
TEST(MountFsFailures, ACloseFailingAtAnyWriteLeavesTheDiskAsItWas) {
    struct Case {
        const char* what;
        imgbuild::DiskImage (*image)();
        const char* file;  // a file there already, replaced
    } cases[] = {
        {"Atari DOS 2.0",
         [] {
             imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
             b.addFile("SHORT", "TXT", imgbuild::patternBytes(300));
             b.addFile("OTHER", "DAT", imgbuild::patternBytes(900, 1));
             return b.image();
         },
         "/SHORT.TXT"},
        {"MyDOS",
         [] {
             imgbuild::MydosBuilder b(128, 720);
             const int sub = b.addDir(imgbuild::MydosBuilder::root, "GAMES");
             b.addFile(sub, "NOTES", "TXT", imgbuild::patternBytes(1000));
             return b.image();
         },
         "/GAMES/NOTES.TXT"},
        {"SpartaDOS",
         [] {
             imgbuild::SpartaBuilder b(256, 720);
             b.addFile(imgbuild::SpartaBuilder::mainDir, "NOTES", "TXT", imgbuild::patternBytes(1000));
             return b.build();
         },
         "/NOTES.TXT"},
    };
    // Longer than the files it replaces, 300 and 1000 bytes, so the commit needs more sectors than
    // the old file gives back.
    const Bytes text = imgbuild::patternBytes(3000, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint64_t writes = 0;
        {
            // A run without failures counts the writes of one commit. The count before it is taken
            // off, so writes made while mounting do not add to it.
            InMemory m(c.image());
            const std::uint64_t before = m.dev->Writes();
            ASSERT_EQ(writeFile(*m.fs, c.file, text), 0);
            writes = m.dev->Writes() - before;
        }
        // With only a write or two there would be no middle of a commit to fail in, and the loop
        // would prove little.
        ASSERT_GT(writes, 2u);
        for (unsigned k = 1; k <= writes; ++k) {
            SCOPED_TRACE("write " + std::to_string(k));
            // Each k starts from a new image. Failures thus do not build on one another, and the
            // k-th write is the same one that the run above counted.
            InMemory m(c.image());
            const Bytes old = readAll(*m.fs, c.file);
            const Bytes before = m.medium();
            m.dev->FailWrite(k, ENOSPC);
            EXPECT_EQ(writeFile(*m.fs, c.file, text), -ENOSPC);
            // Failing is switched off before the reads and the second write, which belong to the
            // check that the mount goes on.
            m.dev->FailWrite(0);
            EXPECT_TRUE(m.medium() == before) << "the medium changed";
            EXPECT_EQ(readAll(*m.fs, c.file), old);
            // The same mount is used again without a new start, so the free sectors and directory
            // it holds in memory must have gone back along with the medium.
            ASSERT_EQ(writeFile(*m.fs, c.file, text), 0);
            EXPECT_EQ(readAll(*m.fs, c.file), text);
            for (const TFinding& f : m.disk->CheckVolume()) ADD_FAILURE() << f.text;
        }
    }
}

}  // namespace
