// Little-endian access to on-disk numbers. Atari disks keep every multi-byte
// value low byte first.
#pragma once

#include <cstdint>

using ushort = std::uint16_t;
using uchar = std::uint8_t;

inline unsigned readLe16(const uchar* p) {
    return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
}

inline std::uint32_t readLe24(const uchar* p) {
    return readLe16(p) | static_cast<std::uint32_t>(p[2]) << 16;
}

inline void writeLe16(uchar* p, unsigned v) {
    p[0] = static_cast<uchar>(v & 0xFF);
    p[1] = static_cast<uchar>((v >> 8) & 0xFF);
}

inline void writeLe24(uchar* p, std::uint32_t v) {
    writeLe16(p, v & 0xFFFF);
    p[2] = static_cast<uchar>((v >> 16) & 0xFF);
}

inline std::uint32_t readLe32(const uchar* p) {
    return readLe16(p) | static_cast<std::uint32_t>(readLe16(p + 2)) << 16;
}

// PRO images keep their few 16-bit numbers high byte first.
inline unsigned readBe16(const uchar* p) {
    return static_cast<unsigned>(p[0]) << 8 | static_cast<unsigned>(p[1]);
}
