// The write sequences of sequence.h on every template, the real images and our
// own volumes with subdirectories.
//
// The sequence is the same on every run. To run longer, or another sequence:
//   KORVAN_MODEL_STEPS=5000 KORVAN_MODEL_SEED=7 build/asan/tests/model/model_tests
// (the defaults are 400 steps on each disk and seed 1). A failure names the
// seed, the disk and the step, with the steps that led there; the same two
// variables, the step's number as KORVAN_MODEL_STEPS, replay it.
#include "tests/model/sequence.h"
#include "tests/model/subjects.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr unsigned defaultSteps = 400;
constexpr std::uint64_t defaultSeed = 1;

// ---- The tests -------------------------------------------------------------------------

class WriteSequence : public ::testing::TestWithParam<model::Subject> {};

TEST_P(WriteSequence, KeepsTheDiskAsTheModelHasIt) {
    std::string missing;
    std::unique_ptr<TMemoryDevice> device = model::LoadSubject(GetParam(), &missing);
    if (device == nullptr) {
        GTEST_SKIP() << missing;
    }
    model::RunSequence(GetParam(), std::move(device), model::FromEnvironment("KORVAN_MODEL_SEED", defaultSeed),
                       static_cast<unsigned>(model::FromEnvironment("KORVAN_MODEL_STEPS", defaultSteps)));
}

// The same sequences with kills among their steps: a step run as a program of
// its own on the disk as an image file, killed at one of its operations.
TEST_P(WriteSequence, KeepsTheDiskBeforeOrAfterEachStepWhenKilled) {
    std::string missing;
    std::unique_ptr<TMemoryDevice> device = model::LoadSubject(GetParam(), &missing);
    if (device == nullptr) {
        GTEST_SKIP() << missing;
    }
    model::RunSequence(GetParam(), std::move(device), model::FromEnvironment("KORVAN_MODEL_SEED", defaultSeed),
                       static_cast<unsigned>(model::FromEnvironment("KORVAN_MODEL_STEPS", defaultSteps)), true);
}

INSTANTIATE_TEST_SUITE_P(Disks, WriteSequence, ::testing::ValuesIn(model::Subjects()),
                         [](const ::testing::TestParamInfo<model::Subject>& i) { return std::string(i.param.name); });

// A template added to the tree gets its own sequence.
TEST(WriteSequenceDisks, EveryTemplateOfTheTreeIsAmongThem) {
    std::vector<std::string> templates = model::TreeTemplates();
    if (templates.empty()) {
        GTEST_SKIP() << "the runnable tree's TEMPLATE directory is missing (KORVAN_TREE)";
    }
    std::vector<std::string> listed;
    for (const model::Subject& s : model::Subjects()) {
        if (s.kind == model::Subject::Kind::Template) listed.push_back(s.file);
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(templates, listed);
}

}  // namespace
