// A SpartaDOS copy-in that does not fit is refused before it writes: a full
// volume's medium gets no write at all, not even the directory's new slot
// that an earlier writer wrote and then put back, and nothing is left to put
// back when a write fails.
#include "spartadisk.h"
#include "writetest.h"

#include <gtest/gtest.h>

using namespace imgbuild;
using namespace spartatest;

namespace {

// A volume whose allocatable sectors one file takes, and whose directory could
// still take one more slot in its last sector.
SpartaDisk fullVolume(writetest::PcDir& pc) {
    SpartaBuilder b(128, 720);
    b.addFile(SpartaBuilder::mainDir, "KEEP", "", patternBytes(300, 1));
    SpartaDisk d = openSparta(b.build());
    writetest::Answers answers(writetest::yesToAll());
    // The largest file of whole sectors that fits: its maps and data sectors.
    std::uint64_t bytes = 0;
    while (d->Sparta_Fits(bytes + 128, nullptr)) bytes += 128;
    d->CopyInFile(pc.put("fill.dat", patternBytes(bytes, 2)).c_str());
    d->ReadDir(0, 0);
    if (d->Sparta_Fits(0, nullptr)) {
        d->CopyInFile(pc.put("last", {}).c_str());  // its map takes the last sector
        d->ReadDir(0, 0);
    }
    return d;
}

TEST(SpartaPutBack, ACopyInThatCannotFitWritesNothing) {
    writetest::PcDir pc;
    const std::string pcFile = pc.put("new.dat", patternBytes(10, 3));
    SpartaDisk d = fullVolume(pc);
    ASSERT_EQ(d->Sparta_Fits(0, nullptr), 0) << "not even an empty file fits";
    writetest::Answers answers(writetest::yesToAll());
    const std::uint64_t before = d.dev->Writes();
    const Bytes medium = mediumBytes(*d.dev);
    EXPECT_EQ(d->CopyInFile(pcFile.c_str()), 0);
    ASSERT_EQ(answers.shown.size(), 2u);
    EXPECT_EQ(answers.shown[0].rfind("new.dat needs 2 sectors, ", 0), 0u) << answers.shown[0];
    EXPECT_EQ(answers.shown[1], "Cannot copy file. Continue ?\nnew.dat");
    EXPECT_EQ(d.dev->Writes(), before);
    EXPECT_EQ(mediumBytes(*d.dev), medium);
    EXPECT_EQ(writetest::findings(*d), "");
}

}  // namespace
