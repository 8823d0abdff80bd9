// A SpartaDOS copy-in that gives up for want of room puts back what it had
// written (the directory's new slot). When one of those writes fails, the
// volume is not as it was, and the user is told so.
#include "spartadisk.h"
#include "writetest.h"

#include <gtest/gtest.h>

using namespace imgbuild;
using namespace spartatest;

namespace {

// A full volume whose directory can take one more slot in its last sector:
// the copy-in of a new file writes the slot and the directory's length, finds
// no sector for the file's map, and writes the directory sector back.
SpartaDisk fullVolume(writetest::PcDir& pc) {
    SpartaBuilder b(128, 720);
    b.addFile(SpartaBuilder::mainDir, "KEEP", "", patternBytes(300, 1));
    SpartaDisk d = openSparta(b.build());
    writetest::Answers answers(writetest::yesToAll());
    d->CopyInFile(pc.put("fill.dat", patternBytes(128 * 720, 2)).c_str());
    d->ReadDir(0, 0);
    if (d->Sparta_Fits(0, nullptr)) {
        d->CopyInFile(pc.put("last", {}).c_str());  // its map takes the last sector
        d->ReadDir(0, 0);
    }
    return d;
}

TEST(SpartaPutBack, AWriteThatFailsWhilePuttingBackIsReported) {
    writetest::PcDir pc;
    const std::string pcFile = pc.put("new.dat", patternBytes(10, 3));
    unsigned writes = 0;
    {
        SpartaDisk dry = fullVolume(pc);
        ASSERT_EQ(dry->Sparta_Fits(0, nullptr), 0) << "not even an empty file fits";
        writetest::Answers answers(writetest::yesToAll());
        const std::uint64_t before = dry.dev->Writes();
        EXPECT_EQ(dry->CopyInFile(pcFile.c_str()), 0);
        EXPECT_EQ(answers.shown, std::vector<std::string>{"Cannot copy file. Continue ?\nnew.dat"});
        EXPECT_EQ(writetest::findings(*dry), "");
        writes = static_cast<unsigned>(dry.dev->Writes() - before);
        ASSERT_GE(writes, 2u) << "the slot, and the sector written back";
    }
    SpartaDisk d = fullVolume(pc);
    writetest::Answers answers(writetest::yesToAll());
    d.dev->FailWrite(writes);  // the last one: the directory sector put back
    EXPECT_EQ(d->CopyInFile(pcFile.c_str()), 0);
    EXPECT_EQ(answers.shown, std::vector<std::string>{"Error 5: Cannot write image file memory"});
}

}  // namespace
