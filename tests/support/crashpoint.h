// Crash points for the tests of writing commands: the operations that a process
// makes on the files below chosen paths (creating, writing, syncing, starting the
// writing back with sync_file_range, truncating, removing and renaming them) and on a test medium in memory are counted, and
// the k-th of them kills the process, tears it, loses the machine's power, or
// fails with an errno.
//
// The counting lives in the crash shim (crashshim.cpp), which takes the place of
// the C library's file functions: linked into a test program, whose children
// arm it with arm() (crashharness.h runs them); or preloaded into a program
// started with the environment that crashEnvironment() gives (kvdisk, Korvan),
// which arms it from its variables. Only what a program does through the file
// functions and crashtest::operation is seen; a descriptor made by dup is not.
#pragma once

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace crashtest {

enum class Mode {
    Count,      // nothing happens: the operations are counted (and logged)
    Kill,       // SIGKILL before the k-th operation
    Torn,       // the k-th operation, a write, is made in part (half its bytes), then SIGKILL
    PowerLoss,  // the machine stops before the k-th (or, for the one after the last, once the
                // run ends): writes and directory changes not yet synced are lost
    Fail,       // the k-th operation fails with the errno and does nothing
    Short,      // the k-th operation, a write, takes half its bytes and says so; any other fails
};

struct Plan {
    Mode mode = Mode::Count;
    unsigned long at = 0;   // the operation hit, 1 for the first; 0 for none
    int error = EIO;        // Fail, Short
    bool andAfter = false;  // Fail: every operation after the k-th fails too
    bool loseAll = true;    // PowerLoss: every change not yet synced is lost; false: each by chance
    unsigned seed = 1;      // PowerLoss with loseAll false
    std::string log;        // a file that gets one line per operation ("7 sync /path 0"); empty for none
    // Syncs of watched files reach the disk. Off, they are counted (and fail
    // when the plan says so) but return at once: kills keep what the system
    // caches, and power losses are modelled, so only the time would differ.
    bool realSyncs = false;
    // Not 0: what time() answers (seconds since 1970), so that a command that
    // stamps what it writes (a SpartaDOS directory entry) writes the same bytes
    // in every run. The sweep's counting run takes the clock of the first plan.
    long long clock = 0;
};

// How an operation on a medium in memory is to go on.
enum class Verdict {
    Go,     // do it
    Fail,   // do nothing and fail with errno
    Part,   // do half of it, then call die()
    Short,  // do half of it and fail with errno
};

// Arms the plan for the operations on what lies below the watched paths
// (absolute; a directory's whole tree), counting from 0 again.
void arm(const Plan& plan, const std::vector<std::string>& watched);
void disarm();
// Operations counted since arm().
unsigned long operations();
// Called just before the plan ends the process (Kill, Torn, PowerLoss), with
// nothing counted any more: a test medium in memory saves itself here.
void onDeath(std::function<void()> last);
// One operation of a medium in memory, counted with those on files. Does not
// return when the plan ends the process here.
Verdict operation(const char* what);
// Ends the process as the plan says (after onDeath). For a Part verdict.
[[noreturn]] void die();
// The end of a run: a power loss planned for the operation after the last one
// comes now (a preloaded shim does this when the program exits).
void finish();

// The variables that arm the preloaded shim in a program started with them.
std::vector<std::string> planVariables(const Plan& plan, const std::vector<std::string>& watched);

}  // namespace crashtest
