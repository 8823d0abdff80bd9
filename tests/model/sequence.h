// Random sequences of writes checked against a model of the disk: copy-ins of
// one to three PC files of random sizes, overwrites, deletes of files and of
// SpartaDOS subdirectories, each in a directory visited first, some sized to
// fill the disk exactly or to overflow it, and some run with one of their writes
// failing. After every step the checker finds the disk consistent, every file
// reads back as the model has it, in its slot and with its length, and the free
// count is the model's. The commands are those the application runs, with the
// message boxes answered as a user who overwrites and goes on.
//
// The steps depend on the seed and the subject's name alone, so a sequence is
// the same on every run and in every test that runs it.
#pragma once

#include "tests/model/diskmodel.h"
#include "tests/model/subjects.h"

#include "disk/memdev.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace model {

// A disk after its sequence.
struct SequenceEnd {
    bool completed = false;                 // every step kept the disk as the model has it
    DiskModel model;                        // what the disk holds
    std::unique_ptr<TMemoryDevice> device;  // its sectors
    std::vector<std::string> steps;         // "1: copy-in in MAIN of ...", one a step
};

// Runs steps steps of the seed's sequence on the subject's medium. A step that
// leaves the disk unlike the model fails the running test, naming the seed, the
// disk and the step with the steps that led there and how to replay them; the
// sequence stops there.
// withKills: some steps run on the disk as an image file in a child process
// that is killed, torn or loses the power at one of its operations; the disk,
// opened again, is as before the step or as after it.
SequenceEnd RunSequence(const Subject& s, std::unique_ptr<TMemoryDevice> device, std::uint64_t seed, unsigned steps,
                        bool withKills = false);

// The number in the environment variable, or fallback when it is not set.
std::uint64_t FromEnvironment(const char* name, std::uint64_t fallback);

}  // namespace model
