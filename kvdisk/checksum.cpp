/*
 * Computes the CRC a byte at a time through a 256-entry table, which the first call builds bit by
 * bit and later calls share.
 */
#include "kvdisk/checksum.h"

#include <array>

namespace {

constexpr std::uint32_t polynomial = 0xEDB88320u;

std::array<std::uint32_t, 256> makeTable() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < t.size(); ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? polynomial ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}

}  // namespace

std::uint32_t crc32Of(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = makeTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (c >> 8);
    // Empty input gives 0, as the two inversions cancel.
    return c ^ 0xFFFFFFFFu;
}
