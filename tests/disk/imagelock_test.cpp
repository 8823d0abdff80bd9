// The locks on image files between programs: programs that have an image open
// do not stand in each other's way, nor in the way of each other's commits; one
// that holds an image for itself keeps every other program from opening it and
// from committing to it, and cannot take it while another has it open for
// writing. "Another program" is a child process that holds its lock until told.
#include "disk/disk.h"
#include "disk/imagefile.h"
#include "disk/imagelock.h"
#include "disk/journal.h"
#include "disk/writeback.h"
#include "messages.h"
#include "tests/support/imagebuilder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace {

using imgbuild::Bytes;

Bytes dos2Image() {
    imgbuild::AdosBuilder b(imgbuild::AdosBuilder::Density::Single);
    b.addFile("FILE", "TXT", imgbuild::patternBytes(500));
    return b.atr();
}

// A commit of one sector onto the image through the rollback journal.
TCommitReport commitOneSector(const std::string& image) {
    TImageFile file(image.c_str());
    TRollbackJournal journal(imageJournalPlace(image));
    journal.Recover(file);
    TWriteBack layer(file, journal);
    layer.Begin();
    const Bytes sector(128, 0x5A);
    layer.WriteSector(700, sector.data());
    layer.Commit();
    return layer.LastCommit();
}

// Another program: a child that does what take does, says so, and keeps it
// until the object goes.
class OtherProgram {
public:
    explicit OtherProgram(const std::function<bool()>& take) {
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(up[0]);
            close(down[1]);
            const char ok = take() ? 'y' : 'n';
            (void)!write(up[1], &ok, 1);
            char end;
            (void)!read(down[0], &end, 1);
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        toChild = down[1];
        char ok = 'n';
        taken = read(up[0], &ok, 1) == 1 && ok == 'y';
        close(up[0]);
    }
    ~OtherProgram() {
        if (pid <= 0) return;
        close(toChild);
        int status;
        waitpid(pid, &status, 0);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool taken = false;

private:
    pid_t pid = -1;
    int toChild = -1;
};

TEST(ImageLock, ProgramsThatHaveAnImageOpenDoNotStandInEachOthersWay) {
    imgbuild::TempFile image(dos2Image(), ".atr");
    ScriptedMessages messages;
    TAtariDisk first(image.c_str());
    OtherProgram other([&] { return static_cast<bool>(TAtariDisk(image.c_str())); });
    ASSERT_TRUE(first);
    ASSERT_TRUE(other.taken);
    TAtariDisk second(image.c_str());
    EXPECT_TRUE(second) << "one program may have an image open twice";
    const TCommitReport r = commitOneSector(image.path());
    EXPECT_TRUE(r.ok) << r.text;
    EXPECT_TRUE(messages.texts().empty());
}

TEST(ImageLock, AnImageHeldByAnotherProgramIsNeitherOpenedNorCommittedTo) {
    imgbuild::TempFile image(dos2Image(), ".atr");
    const Bytes before = image.contents();
    ScriptedMessages messages;
    {
        std::unique_ptr<TImageHold> hold;
        OtherProgram other([&] {
            hold = std::make_unique<TImageHold>(image.path());
            return hold->ok();
        });
        ASSERT_TRUE(other.taken);
        TAtariDisk disk(image.c_str());
        EXPECT_FALSE(disk);
        ASSERT_EQ(messages.texts().size(), 1u);
        EXPECT_EQ(messages.texts()[0], heldElsewhereText(image.path()));
        EXPECT_FALSE(commitOneSector(image.path()).ok);
        EXPECT_EQ(image.contents(), before);
        TImageFile file(image.c_str());
        TRollbackJournal journal(imageJournalPlace(image.path()));
        EXPECT_EQ(journal.Recover(file).text, "Another program is writing " + image.path() + ".");
        TImageHold second(image.path());
        EXPECT_FALSE(second.ok());
        EXPECT_EQ(second.error(), EWOULDBLOCK);
    }
    TAtariDisk disk(image.c_str());
    EXPECT_TRUE(disk) << "the hold ends with its program";
}

TEST(ImageLock, AHoldIsRefusedWhileAnotherProgramHasTheImageOpenForWriting) {
    imgbuild::TempFile image(dos2Image(), ".atr");
    {
        OtherProgram other([&] {
            static std::unique_ptr<TAtariDisk> open;
            open = std::make_unique<TAtariDisk>(image.c_str());
            return static_cast<bool>(*open);
        });
        ASSERT_TRUE(other.taken);
        TImageHold hold(image.path());
        EXPECT_FALSE(hold.ok());
        EXPECT_EQ(hold.error(), EWOULDBLOCK);
    }
    TImageHold hold(image.path());
    EXPECT_TRUE(hold.ok());
}

TEST(ImageLock, AProgramThatHoldsAnImageOpensItAndCommitsToItItself) {
    imgbuild::TempFile image(dos2Image(), ".atr");
    ScriptedMessages messages;
    TImageHold hold(image.path());
    ASSERT_TRUE(hold.ok());
    TAtariDisk disk(image.c_str());
    EXPECT_TRUE(disk);
    const TCommitReport r = commitOneSector(image.path());
    EXPECT_TRUE(r.ok) << r.text;
    EXPECT_TRUE(messages.texts().empty());
}

}  // namespace
