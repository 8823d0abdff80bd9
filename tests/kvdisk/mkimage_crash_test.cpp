// kvdisk mkimage stopped at each of its file operations (killed, with the
// power lost, failing): the image at OUT is the one that was there before or
// the new one whole, never a part, and a run that ends by itself leaves no
// file beside it unless the removal itself fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/crashharness.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/tempdir.h"

namespace {

TEST(MkimageSweep, TheImageAtOutIsTheOldOneOrTheNewOneWhole) {
    kvtest::TempDir dir("korvan-mkimage"), tree("korvan-tree"), state("korvan-state");
    mkdir((tree.path() + "/sub").c_str(), 0777);
    kvtest::writeBytes(tree.file("a.dat"), imgbuild::patternBytes(900, 1));
    kvtest::writeBytes(tree.file("sub/b.dat"), imgbuild::patternBytes(300, 2));
    const std::string out = dir.file("d.atr");
    const crashtest::Bytes before = imgbuild::patternBytes(5000, 3);
    const std::vector<std::string> env = {"XDG_STATE_HOME=" + state.path()};
    std::vector<std::string> leftovers;
    auto attempt = [&](const crashtest::Plan& plan) {
        for (const std::string& n : kvtest::namesIn(dir.path())) std::remove(dir.file(n).c_str());
        kvtest::writeBytes(out, before);
        crashtest::Landing l;
        l.ending = crashtest::runProgram(KVDISK_PATH, {"kvdisk", "mkimage", "-f", out, "--from", tree.path()}, plan,
                                         {dir.path()}, env);
        l.medium = kvtest::readBytes(out);
        const std::vector<std::string> names = kvtest::namesIn(dir.path());
        // Where every operation from then on fails, the side file's removal fails too.
        if (!l.ending.killed && !plan.andAfter && names != std::vector<std::string>{"d.atr"}) {
            leftovers.push_back(crashtest::describe(plan) + ": " + std::to_string(names.size()) + " files");
        }
        return l;
    };
    std::vector<crashtest::Plan> plans = crashtest::standardPlans();
    const crashtest::SweepResult r = crashtest::sweep(before, plans, attempt);
    EXPECT_GT(r.operations, 0u);
    EXPECT_TRUE(r.faults.empty()) << r.Summary();
    std::string all;
    for (const std::string& l : leftovers) all += l + "\n";
    EXPECT_TRUE(leftovers.empty()) << all;
    EXPECT_GT(r.before, 0u) << r.Summary();
    EXPECT_GT(r.after, 0u) << r.Summary();
}

}  // namespace
