// The crash harness: a writing command run under a crash plan (crashpoint.h) at
// every one of its operations, and what it leaves checked to be the medium as it
// was before the command or as after it, never between.
//
// A command runs in a child process: a function of the test program (runChild,
// runChildOn for a medium in memory), or a program started with the crash shim
// preloaded (runProgram: kvdisk, Korvan). sweep() first runs it counting, which
// gives the number of operations n and the state after; then, for every plan of
// the list and every k from 1 to n, it runs it again with the plan hitting the
// k-th operation (a power loss also at n + 1: once the command has ended). The caller's attempt puts the state before in place, runs the
// command, reopens the medium (which rolls back what the command left) and
// returns the medium's bytes.
//
// How a test of a kvdisk command uses it:
//
//   kvtest::TempDir dir, state;          // XDG_STATE_HOME for the program: journals land there
//   auto attempt = [&](const crashtest::Plan& plan) {
//       kvtest::writeBytes(dir.file("d.atr"), before);
//       crashtest::Landing l;
//       l.ending = crashtest::runProgram(KVDISK_PATH, {"kvdisk", "put", dir.file("d.atr"), pc}, plan,
//                                        {dir.path(), state.path()}, {"XDG_STATE_HOME=" + state.path()});
//       l.recovery = crashtest::runProgram(KVDISK_PATH, {"kvdisk", "info", dir.file("d.atr")}, {}, {},
//                                          {"XDG_STATE_HOME=" + state.path()}).err;
//       l.medium = kvtest::readBytes(dir.file("d.atr"));
//       return l;
//   };
//   crashtest::SweepResult r = crashtest::sweep(before, crashtest::standardPlans(), attempt);
//   EXPECT_TRUE(r.faults.empty()) << r.Summary();
//
// Kill, Torn and PowerLoss may land before or after; Fail and Short must land
// after when the command says it succeeded (status 0), before when it failed.
#pragma once

#include "disk/memdev.h"
#include "tests/support/crashpoint.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace crashtest {

using Bytes = std::vector<std::uint8_t>;

// How a run ended.
struct Ending {
    bool killed = false;           // by the plan (SIGKILL)
    int status = -1;               // the exit status when not killed
    unsigned long operations = 0;  // counted, when it was not killed
    std::string out;               // a program's standard output and error
    std::string err;
};

// Runs body in a child process with the plan armed over watched; the child
// exits with body's result. Pre: body makes no test assertions (a child cannot
// report them).
Ending runChild(const Plan& plan, const std::vector<std::string>& watched, const std::function<int()>& body);
// The same over a medium in memory: body works on medium in the child, and
// medium then holds what the child's medium held when it ended (killed or not).
Ending runChildOn(TMemoryDevice& medium, const Plan& plan, const std::vector<std::string>& watched,
                  const std::function<int()>& body);
// Runs a program (argv[0] included) with the shim preloaded and armed, stdin
// from /dev/null; environment holds NAME=value entries added to the test's.
Ending runProgram(const std::string& path, const std::vector<std::string>& argv, const Plan& plan,
                  const std::vector<std::string>& watched, const std::vector<std::string>& environment = {});

// A sector device whose every write call is an operation of the plan: the
// medium in memory of a child run. A torn call writes the first half of its
// sectors (of its one sector's bytes) before the process dies; a short one
// writes as much and fails.
class TCrashDevice final : public TSectorDevice {
public:
    explicit TCrashDevice(TSectorDevice& inner) : medium(inner), error(0) {}
    ushort SectorCount() const override { return medium.SectorCount(); }
    ushort HeldSectors() const override { return medium.HeldSectors(); }
    ushort BytesPerSector() const override { return medium.BytesPerSector(); }
    bool IsReadOnly() const override { return medium.IsReadOnly(); }
    const char* KindName() const override { return medium.KindName(); }
    TSectorStatus SectorStatus(ushort n) const override { return medium.SectorStatus(n); }
    int ReadSector(ushort n, uchar* buf) override;
    int WriteSector(ushort n, const uchar* buf) override { return WriteSectors(n, 1, buf); }
    int ReadSectors(ushort first, unsigned count, uchar* buf) override;
    int WriteSectors(ushort first, unsigned count, const uchar* buf) override;
    int LastError() const override { return error; }

private:
    TSectorDevice& medium;
    int error;
};

// What one attempt left.
struct Landing {
    Ending ending;
    Bytes medium;          // after the reopening
    std::string recovery;  // what the reopening said
};

struct SweepResult {
    unsigned long operations = 0;  // of the command, counted in its plain run
    unsigned runs = 0;
    unsigned before = 0;  // runs that landed before the command
    unsigned after = 0;   // and after it
    std::vector<std::string> log;     // the plain run's operations, one line each
    std::vector<std::string> faults;  // one line for each run that landed wrong
    std::string Summary() const;
};

// Plans without a place (at is set by the sweep): kill, torn write, power loss
// (all lost, some lost), ENOSPC, EIO from then on, a short write.
std::vector<Plan> standardPlans();
// One line that says what a plan does: "power loss (all unsynced lost) before operation 7".
std::string describe(const Plan& plan);

// Pre: attempt of a plan of Mode::Count lands on the state after with status 0.
SweepResult sweep(const Bytes& before, const std::vector<Plan>& plans,
                  const std::function<Landing(const Plan&)>& attempt);

}  // namespace crashtest
