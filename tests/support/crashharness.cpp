/*
 * Runs a command in a child process under a plan that can kill it, tear a write or make one fail
 * at a chosen operation, and reports how it ended. runChild() forks and arms the plan in the
 * child, runChildOn() also brings a memory medium back from it, and runProgram() starts a separate
 * program with the shim preloaded. TCrashDevice makes each sector write of a memory medium an
 * operation that the plan can strike. sweep() first runs the command unharmed to learn its
 * operations and its result, then repeats it for each plan at each operation and checks that the
 * medium is as before or as after.
 */
#include "tests/support/crashharness.h"

#include "tests/support/files.h"
#include "tests/support/tempdir.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace crashtest {
namespace {

std::string errnoName(int err) {
    switch (err) {
        case ENOSPC:
            return "ENOSPC";
        case EIO:
            return "EIO";
        case EDQUOT:
            return "EDQUOT";
        case EFBIG:
            return "EFBIG";
        default:
            return "errno " + std::to_string(err);
    }
}

// Only SIGKILL counts as killed, so a crash of the command is not mistaken for a planned kill.
// Other signals give 128 plus their number, as a shell does: a segmentation fault, signal 11,
// gives status 139.
Ending endingOf(int wstatus) {
    Ending e;
    e.killed = WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGKILL;
    e.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + (WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0);
    return e;
}

int waitFor(pid_t pid) {
    int wstatus = 0;
    // A signal may interrupt the wait; without the retry the child would be left unreaped and its
    // status lost.
    while (waitpid(pid, &wstatus, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
        }
    }
    return wstatus;
}

// Writes the sectors end to end from sector 1 with no header, which is the layout loadMedium()
// expects on a medium of the same geometry.
void saveMedium(const TMemoryDevice& medium, const std::string& path) {
    std::string bytes;
    for (unsigned n = 1; n <= medium.SectorCount(); ++n) {
        bytes.append(reinterpret_cast<const char*>(medium.Sector(static_cast<ushort>(n))), medium.BytesPerSector());
    }
    kvtest::writeFile(path, bytes);
}

void loadMedium(TMemoryDevice& medium, const std::string& path) {
    const std::string bytes = kvtest::readFile(path);
    const std::size_t bps = medium.BytesPerSector();
    // Only whole sectors are taken. With 128-byte sectors, 300 bytes fill sectors 1 and 2, and the
    // rest of the medium keeps what it had.
    for (unsigned n = 1; n <= medium.SectorCount() && n * bps <= bytes.size(); ++n) {
        std::memcpy(medium.Sector(static_cast<ushort>(n)), bytes.data() + (n - 1) * bps, bps);
    }
}

std::size_t lineCount(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// The environment of a program under the shim: the test's, without variables
// of an earlier plan, with the shim preloaded first and ASan told that it is.
std::vector<std::string> shimEnvironment(const Plan& plan, const std::vector<std::string>& watched,
                                         const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    // Any library the test itself preloads follows the shim, separated by a colon.
    std::string preload = KORVAN_CRASH_SHIM;
    std::string asan = "verify_asan_link_order=0";
    for (char** e = environ; *e != nullptr; ++e) {
        std::string v = *e;
        if (v.rfind("KORVAN_CRASH_", 0) == 0) continue;
        if (v.rfind("LD_PRELOAD=", 0) == 0) {
            preload += ":" + v.substr(11);
            continue;
        }
        if (v.rfind("ASAN_OPTIONS=", 0) == 0) {
            // Our option goes last because a later setting overrides an earlier one. Without it
            // ASan would stop the program at its start, as its runtime does not come first in the
            // library list.
            asan = v.substr(13) + ":" + asan;
            continue;
        }
        env.push_back(v);
    }
    env.push_back("LD_PRELOAD=" + preload);
    env.push_back("ASAN_OPTIONS=" + asan);
    for (const std::string& v : planVariables(plan, watched)) env.push_back(v);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

}  // namespace

// The body runs in a forked copy of the test, so what it changes in memory is lost to the caller;
// only its status and the operation count come back. runChildOn() exists to carry a medium across.
Ending runChild(const Plan& plan, const std::vector<std::string>& watched, const std::function<int()>& body) {
    int pipeFds[2];
    // Close-on-exec keeps the write end out of programs that the body may start; one that held it
    // open would delay the end of file the parent relies on.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid == 0) {
        close(pipeFds[0]);
        // Armed only after the fork, so that the plan applies to the child and not to the test
        // process.
        arm(plan, watched);
        int result = body();
        finish();
        // The count is read before disarming, and the report is sent after it, so that the plan
        // cannot strike the report itself.
        unsigned long ops = operations();
        disarm();
        ssize_t put = ::write(pipeFds[1], &ops, sizeof ops);
        // _exit skips the exit handlers and the flushing of stdio buffers inherited from the test,
        // which would otherwise print its pending output twice. Status 125 means that the count
        // could not be sent.
        _exit(put == sizeof ops ? result : 125);
    }
    // The parent must drop its own write end, or the read below would never end when the child
    // dies without reporting.
    close(pipeFds[1]);
    unsigned long ops = 0;
    ssize_t got;
    do {
        got = read(pipeFds[0], &ops, sizeof ops);
    } while (got < 0 && errno == EINTR);
    close(pipeFds[0]);
    Ending e = endingOf(waitFor(pid));
    // A child that was killed sent nothing, so its count is 0.
    e.operations = got == sizeof ops ? ops : 0;
    return e;
}

Ending runChildOn(TMemoryDevice& medium, const Plan& plan, const std::vector<std::string>& watched,
                  const std::function<int()>& body) {
    kvtest::TempDir dir("korvan-crash-medium");
    const std::string saved = dir.file("medium");
    Ending e = runChild(plan, watched, [&] {
        // The child changes its own copy of the medium, so a planned death must save that copy
        // first, or the parent would see none of the writes made before it.
        onDeath([&] { saveMedium(medium, saved); });
        int result = body();
        // Once the body is done the medium is saved here, so a later death has nothing left to
        // save.
        onDeath(nullptr);
        saveMedium(medium, saved);
        return result;
    });
    loadMedium(medium, saved);
    return e;
}

Ending runProgram(const std::string& path, const std::vector<std::string>& argv, const Plan& plan,
                  const std::vector<std::string>& watched, const std::vector<std::string>& environment) {
    kvtest::TempDir dir("korvan-crash-run");
    Plan p = plan;
    // A separate program has no pipe to report through, so its operations are counted from the
    // log. A log named by the caller is used as it is and outlives this call.
    if (p.log.empty()) {
        p.log = dir.file("log");
    }
    std::vector<std::string> env = shimEnvironment(p, watched, environment);
    std::vector<char*> envp;
    // The pointers refer into the strings of env, which must stay unchanged until the spawn. Both
    // arrays end with a null pointer, as posix_spawn requires.
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Output goes to files rather than pipes, so the program cannot block on a full pipe, and what
    // it wrote before a kill can still be read.
    posix_spawn_file_actions_addopen(&actions, 1, dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno.
    if (rc != 0) {
        throw std::runtime_error("posix_spawn " + path + ": " + std::strerror(rc));
    }
    Ending e = endingOf(waitFor(pid));
    e.out = kvtest::readFile(dir.file("out"));
    e.err = kvtest::readFile(dir.file("err"));
    if (!e.killed && kvtest::fileExists(p.log)) {
        e.operations = lineCount(kvtest::readFile(p.log));
    }
    return e;
}

// Reads pass straight to the medium and are not operations, so a plan never strikes them and they
// do not shift the numbering.
int TCrashDevice::ReadSector(ushort n, uchar* buf) {
    if (!medium.ReadSector(n, buf)) {
        error = medium.LastError();
        return 0;
    }
    return 1;
}

int TCrashDevice::ReadSectors(ushort first, unsigned count, uchar* buf) {
    if (!medium.ReadSectors(first, count, buf)) {
        error = medium.LastError();
        return 0;
    }
    return 1;
}

// One call is one operation, however many sectors it writes. The result is 1 for success and 0 for
// failure, with the reason kept in error.
int TCrashDevice::WriteSectors(ushort first, unsigned count, const uchar* buf) {
    const Verdict v = operation("sector write");
    switch (v) {
        case Verdict::Go:
            break;
        case Verdict::Fail:
            error = errno;
            return 0;
        case Verdict::Part:
        case Verdict::Short: {
            // Kept now, because the partial write below may change errno.
            const int err = errno;
            const std::size_t bps = BytesPerSector();
            // A write of several sectors leaves the first half of them whole: of 5 sectors, 2 are
            // written and 3 keep their old contents.
            if (count >= 2) {
                medium.WriteSectors(first, count / 2, buf);
            } else {
                // A single sector is torn inside: at 128 bytes, the first 64 are new and the last
                // 64 are read back from the medium.
                std::vector<uchar> half(bps);
                medium.ReadSector(first, half.data());
                std::memcpy(half.data(), buf, bps / 2);
                medium.WriteSector(first, half.data());
            }
            // Both verdicts leave the same half-done write. Part then ends the process, while
            // Short returns a failure that the command has to handle.
            if (v == Verdict::Part) {
                die();
            }
            error = err;
            return 0;
        }
    }
    if (!medium.WriteSectors(first, count, buf)) {
        error = medium.LastError();
        return 0;
    }
    return 1;
}

// The plans leave at and seed for sweep() to set. The two Fail plans differ in reach: ENOSPC
// strikes one operation, after which writes work again, while EIO goes on from that operation.
std::vector<Plan> standardPlans() {
    std::vector<Plan> plans(7);
    plans[0].mode = Mode::Kill;
    plans[1].mode = Mode::Torn;
    plans[2].mode = Mode::PowerLoss;
    plans[2].loseAll = true;
    plans[3].mode = Mode::PowerLoss;
    plans[3].loseAll = false;
    plans[4].mode = Mode::Fail;
    plans[4].error = ENOSPC;
    plans[5].mode = Mode::Fail;
    plans[5].error = EIO;
    plans[5].andAfter = true;
    plans[6].mode = Mode::Short;
    plans[6].error = ENOSPC;
    return plans;
}

// Gives texts such as "ENOSPC at operation 12" or "EIO from then on at operation 3", which open
// the fault lines of sweep().
std::string describe(const Plan& plan) {
    const std::string at = " at operation " + std::to_string(plan.at);
    switch (plan.mode) {
        case Mode::Count:
            return "counting";
        case Mode::Kill:
            return "kill" + at;
        case Mode::Torn:
            return "torn write then kill" + at;
        case Mode::PowerLoss:
            return std::string("power loss (") + (plan.loseAll ? "all" : "some") + " unsynced lost)" + at;
        case Mode::Fail:
            return errnoName(plan.error) + (plan.andAfter ? " from then on" : "") + at;
        case Mode::Short:
            return "short write" + at;
    }
    return "?";
}

std::string SweepResult::Summary() const {
    std::string s = std::to_string(runs) + " runs over " + std::to_string(operations) + " operations: " +
                    std::to_string(before) + " before, " + std::to_string(after) + " after, " +
                    std::to_string(faults.size()) + " between";
    // At most 20 faults are spelled out; the count above still covers them all.
    for (std::size_t i = 0; i < faults.size() && i < 20; ++i) s += "\n  " + faults[i];
    if (!log.empty()) {
        s += "\noperations:";
        for (const std::string& l : log) s += "\n  " + l;
    }
    return s;
}

// The media are compared byte for byte, so attempt must start from the same medium as before on
// each call and give the same result for the same plan.
SweepResult sweep(const Bytes& before, const std::vector<Plan>& plans,
                  const std::function<Landing(const Plan&)>& attempt) {
    SweepResult r;
    kvtest::TempDir dir("korvan-crash-sweep");
    Plan counting;
    counting.log = dir.file("log");
    // The reference run takes the clock of the first plan, so all plans of a sweep should carry
    // the same one.
    counting.clock = plans.empty() ? 0 : plans.front().clock;
    const Landing plain = attempt(counting);
    // Without a successful reference run there is no "after" to compare with, so the sweep stops
    // with this single fault.
    if (plain.ending.killed || plain.ending.status != 0) {
        r.faults.push_back("the command fails without a plan: status " + std::to_string(plain.ending.status) + " " +
                           plain.ending.err);
        return r;
    }
    const Bytes after = plain.medium;
    r.operations = plain.ending.operations;
    if (kvtest::fileExists(counting.log)) {
        std::string text = kvtest::readFile(counting.log), line;
        for (char c : text) {
            if (c == '\n') {
                r.log.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
    }
    // A copy, so that setting at and seed leaves the caller's plan unchanged.
    for (Plan plan : plans) {
        // A power loss may also come once the command has ended.
        const unsigned long last = r.operations + (plan.mode == Mode::PowerLoss ? 1 : 0);
        // With 12 operations a kill is tried at 1 to 12 and a power loss at 1 to 13.
        for (unsigned long k = 1; k <= last; ++k) {
            plan.at = k;
            // The seed follows from k alone (7920 for the first operation, 15839 for the second),
            // so a faulty run can be repeated.
            plan.seed = static_cast<unsigned>(k * 7919u + 1);
            const Landing l = attempt(plan);
            ++r.runs;
            const bool isBefore = l.medium == before;
            const bool isAfter = l.medium == after;
            // A command that changes nothing makes before and after equal, and such a run counts
            // in both.
            r.before += isBefore;
            r.after += isAfter;
            // Operation k is line k - 1 of the log; a power loss after the end has no line and is
            // named without one.
            const std::string what = describe(plan) + (k <= r.log.size() ? " (" + r.log[k - 1] + ")" : "");
            const bool succeeded = !l.ending.killed && l.ending.status == 0;
            if (!isBefore && !isAfter) {
                r.faults.push_back(what + ": the medium is between before and after" +
                                   (l.recovery.empty() ? "" : "; the reopening said: " + l.recovery));
            } else if ((plan.mode == Mode::Fail || plan.mode == Mode::Short) && succeeded && !isAfter) {
                // A reported success must mean that the change is on the medium, so an error that
                // the command swallowed shows up here. A killed run reports nothing and may land
                // on either side.
                r.faults.push_back(what + ": the command succeeded, the medium is as before");
            } else if ((plan.mode == Mode::Fail || plan.mode == Mode::Short) && !l.ending.killed && !succeeded &&
                       !isBefore) {
                // The reverse rule: a command that reports failure must have left the medium
                // untouched.
                r.faults.push_back(what + ": the command failed (status " + std::to_string(l.ending.status) +
                                   "), the medium is as after");
            } else if ((plan.mode == Mode::Fail || plan.mode == Mode::Short) && l.ending.killed) {
                r.faults.push_back(what + ": the process died");
            }
        }
    }
    return r;
}

}  // namespace crashtest
