// The CRC-32 that kvdisk lists for each file: the one of zip, PNG and cksum -a crc32b
// (polynomial 0xEDB88320 reflected, initial and final value 0xFFFFFFFF).
#pragma once

#include <cstdint>
#include <string_view>

std::uint32_t crc32Of(std::string_view bytes);
