// The disks that the write sequences run on: every template of the runnable
// tree, the real images of ../shared/fixtures/real, and SpartaDOS and MyDOS
// volumes of our own with subdirectories (no template has any). Each is held
// on a memory device, so that a chosen write can be made to fail.
#pragma once

#include "disk/memdev.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace model {

struct Subject {
    enum class Kind { Template, Real, Own };
    const char* name;  // a test name
    Kind kind;
    const char* file;  // the image's file name, or which of our own volumes
};

const std::vector<Subject>& Subjects();
// GoogleTest names a subject by its name.
void PrintTo(const Subject& s, std::ostream* os);

// The template files that the tree's TEMPLATE directory holds, by name.
std::vector<std::string> TreeTemplates();

// The subject's medium; null with *missing naming what is not there (the tree,
// the fixtures folder or a file), for a test that skips.
std::unique_ptr<TMemoryDevice> LoadSubject(const Subject& s, std::string* missing);

}  // namespace model
