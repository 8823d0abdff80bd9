// Bytes compressed as one gzip member, as a compressed image file holds them.
#pragma once

#include "disk/gzimage.h"
#include "tests/support/imagebuilder.h"

#include <gtest/gtest.h>

inline imgbuild::Bytes gzipped(const imgbuild::Bytes& plain) {
    imgbuild::Bytes out;
    EXPECT_TRUE(gzipBytes(plain.data(), plain.size(), [&out](const uchar* p, std::size_t n) {
        out.insert(out.end(), p, p + n);
        return true;
    }));
    return out;
}
