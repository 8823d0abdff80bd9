// Fuzz target: the bytes of a PRO file parsed into its sector array, every
// sector and phantom copy read, then the disk layer on it (see protcheck.h).
#include "disk/proimage.h"
#include "tests/fuzz/protcheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    protcheck::answerEveryMessage();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TProtectedParse p = parsePro(std::vector<uchar>(data, data + size));
    protcheck::checkParse(p);
    return 0;
}
