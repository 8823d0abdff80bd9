// A fuzz target that fails on purpose: it aborts on an input that begins with "CRASH".
// The runner's own test gives it such a seed and expects the failure to be told with
// the reproducer's path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= 5 && std::memcmp(data, "CRASH", 5) == 0) std::abort();
    return 0;
}
