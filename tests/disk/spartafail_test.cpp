// SpartaDOS writes that meet a failing medium: whichever read or write of a
// copy-in or a delete fails, the operation fails, a failed write is reported
// once, and the volume is left as it was: every sector in use before holds
// its bytes, and the checker finds nothing. The operation's writes reach the
// medium when its command commits; the commit reads what it replaces first,
// and a read that fails there fails the commit, which is a failed write.
#include "messages.h"
#include "spartadisk.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace imgbuild;
using namespace spartatest;

namespace {

struct Operation {
    const char* what;
    std::function<SpartaBuilder()> build;
    // Lists the directory that the operation changes (the main one is listed).
    std::function<void(SpartaDisk& d)> list;
    std::function<int(SpartaDisk& d, const std::string& pcFile)> run;
    std::size_t pcBytes;  // of the PC file that a copy-in stores
};

// As the copy-in and delete commands do: a failed write is told once, in the
// disk layer's one message.
int command(SpartaDisk& d, const std::function<int()>& op) {
    d->ClearWriteError();
    int result = op();
    if (result == 0 && d->GetWriteError() != 0) {
        d->ReportWriteError();
    }
    return result;
}

// The operation within a command of the test's own, so that the medium is read
// by the operation first (before *opReads reads) and by the commit after.
int inCommand(SpartaDisk& d, const std::function<int()>& op, std::uint64_t* opReads = nullptr) {
    TWriteCommand outer(*d);
    const std::uint64_t before = d.dev->Reads();
    const int done = op();
    if (opReads != nullptr) {
        *opReads = d.dev->Reads() - before;
    }
    return outer.Finish(done) && done;
}

TFile* firstNamed(const TAtariDisk& d, const char* compact) {
    TFile* f = entryNamed(d, compact);
    EXPECT_NE(f, nullptr) << compact;
    return f;
}

std::vector<Operation> operations() {
    auto emptyFiles = [](SpartaBuilder& b, int n) {
        for (int i = 0; i < n; ++i) {
            b.addFile(SpartaBuilder::mainDir, "E" + std::to_string(i), "", Bytes());
        }
    };
    auto mainDir = [](SpartaDisk&) {};
    auto add = [](SpartaDisk& d, const std::string& pc) {
        return d->Sparta_AddFile(pc.c_str(), comparisonName("NEW", "DAT").c_str());
    };
    return {
        {"a copy-in of two maps into a directory that grows a sector",
         [=] {
             SpartaBuilder b(256, 720);
             emptyFiles(b, 10);
             b.addFile(SpartaBuilder::mainDir, "KEEP", "", patternBytes(2000, 1));
             return b;
         },
         mainDir, add, 127 * 256 + 10},
        {"a copy-in of three maps into a directory that grows a map",
         [=] {
             SpartaBuilder b(128, 720);
             emptyFiles(b, 344);
             return b;
         },
         mainDir, add, 125 * 128},
        {"a copy-in into a free slot of a subdirectory",
         [] {
             SpartaBuilder b(128, 720);
             int sub = b.addDir(SpartaBuilder::mainDir, "SUB");
             b.addFile(sub, "OLD", "", patternBytes(900));
             b.addFreeSlot(sub);
             return b;
         },
         [](SpartaDisk& d) { d->ReadDir(0, d->GetDir()->at(0)->Start); }, add, 300},
        {"a delete of a file whose sectors span two bitmap sectors",
         [] {
             SpartaBuilder b(128, 2000);
             b.addFile(SpartaBuilder::mainDir, "KEEP", "", patternBytes(500, 2));
             b.addFile(SpartaBuilder::mainDir, "HUGE", "", patternBytes(1100 * 128, 3));
             return b;
         },
         mainDir,
         [](SpartaDisk& d, const std::string&) {
             return d->Sparta_DeleteFile(firstNamed(*d, "HUGE"));
         },
         0},
        {"a delete of an empty subdirectory",
         [] {
             SpartaBuilder b(256, 720);
             b.addDir(SpartaBuilder::mainDir, "EMPTY");
             b.addFile(SpartaBuilder::mainDir, "KEEP", "", patternBytes(500, 2));
             return b;
         },
         mainDir,
         [](SpartaDisk& d, const std::string&) {
             return d->Sparta_DeleteFile(firstNamed(*d, "EMPTY"));
         },
         0},
    };
}

// Sectors in use before the operation hold the same bytes after it.
void expectVolumeAsBefore(const TMemoryDevice& dev, const DiskImage& before, const SpartaBuilder& b,
                          const std::string& what) {
    DiskImage after = imageOf(dev);
    for (unsigned s = 1; s <= before.sectors(); ++s) {
        if (!b.isFree(before, s)) {
            ASSERT_EQ(Bytes(after.sector(s), after.sector(s) + after.bps()),
                      Bytes(before.sector(s), before.sector(s) + before.bps()))
                << what << ": sector " << s;
        }
    }
}

enum class Fail { Read, Write };

// The PC file of the operation, in tmp.
std::string pcFileFor(const Operation& op, const kvtest::TempDir& tmp) {
    std::string pc = tmp.file("new.dat");
    kvtest::writeBytes(pc, patternBytes(op.pcBytes, 5));
    return pc;
}

void failEachStep(Fail kind) {
    kvtest::TempDir tmp("korvan-spartafail");
    for (const Operation& op : operations()) {
        std::string pc = pcFileFor(op, tmp);
        SpartaBuilder b = op.build();
        DiskImage original = b.build();
        // The steps of the operation when nothing fails; for reads, those of
        // the operation and those of its commit.
        unsigned steps = 0;
        std::uint64_t opReads = 0;
        {
            ScriptedMessages msgs;
            SpartaDisk d = openSparta(original);
            op.list(d);
            std::uint64_t reads = d.dev->Reads(), writes = d.dev->Writes();
            ASSERT_EQ(inCommand(d, [&] { return op.run(d, pc); }, &opReads), 1) << op.what;
            steps = static_cast<unsigned>(kind == Fail::Write ? d.dev->Writes() - writes : d.dev->Reads() - reads);
            ASSERT_GT(steps, 0u) << op.what;
        }
        for (unsigned k = 1; k <= steps; ++k) {
            const bool ofTheCommit = kind == Fail::Write || k > opReads;
            std::string what = std::string(op.what) + (kind == Fail::Write ? ", write " : ", read ") +
                               std::to_string(k) + " of " + std::to_string(steps) +
                               (kind == Fail::Read && ofTheCommit ? ", the commit's" : "");
            ScriptedMessages msgs;
            SpartaDisk d = openSparta(original);
            DiskImage before = imageOf(*d.dev);
            std::vector<std::string> listed = listedNames(*d);
            op.list(d);
            if (kind == Fail::Write) {
                d.dev->FailWrite(k);
            } else {
                d.dev->FailRead(k);
            }
            ASSERT_EQ(command(d, [&] { return inCommand(d, [&] { return op.run(d, pc); }); }), 0) << what;
            if (ofTheCommit) {
                EXPECT_EQ(msgs.texts(), std::vector<std::string>{"Error 5: Cannot write image file memory"}) << what;
            } else {
                // A directory whose header cannot be read is said to be so.
                EXPECT_TRUE(msgs.shown.empty() ||
                            (msgs.shown.size() == 1 && msgs.texts()[0].rfind("The directory ", 0) == 0 &&
                             msgs.texts()[0].find(" cannot be read") != std::string::npos))
                    << what << ": " << msgs.texts()[0];
                EXPECT_EQ(d->GetWriteError(), 0) << what;
            }
            expectVolumeAsBefore(*d.dev, before, b, what);
            d->ReadDir(0, 0);
            EXPECT_EQ(listedNames(*d), listed) << what;
            EXPECT_EQ(CheckSpartaFileSystem(*d), std::vector<std::string>{}) << what;
        }
    }
}

TEST(SpartaFailures, AWriteThatFailsAtAnyStepLeavesTheVolumeAsItWas) {
    failEachStep(Fail::Write);
}

TEST(SpartaFailures, AReadThatFailsAtAnyStepLeavesTheVolumeAsItWas) {
    failEachStep(Fail::Read);
}

// A medium that goes away cannot be put back; the operation still ends at
// once, as a failure that is reported.
TEST(SpartaFailures, AMediumThatStopsWritingEndsTheOperation) {
    kvtest::TempDir tmp("korvan-spartafail");
    for (const Operation& op : operations()) {
        std::string pc = pcFileFor(op, tmp);
        for (unsigned k : {1u, 2u, 5u, 40u}) {
            ScriptedMessages msgs;
            SpartaDisk d = openSparta(op.build().build());
            op.list(d);
            d.dev->FailWrite(k, EIO, true);
            int result = command(d, [&] { return op.run(d, pc); });
            std::string what = std::string(op.what) + ", writes from " + std::to_string(k);
            if (result == 0) {
                EXPECT_EQ(msgs.texts(), std::vector<std::string>{"Error 5: Cannot write image file memory"}) << what;
            } else {
                EXPECT_TRUE(msgs.shown.empty()) << what << ": it needed fewer writes";
            }
        }
    }
}

} // namespace
