// PRO images: a disk of 128-byte sectors stored as fixed records of the status
// the drive gave and the sector's bytes, one record per sector, then the extra
// ("phantom") copies that a copy-protection check reads in turn. Read as the
// sector array the file systems see (TProtectedImage): each sector reads as its
// own record, as the first read on a drive does; its phantoms are its further
// copies.
//
// Content probe: bytes 2-3 are "P2" or "P3" (50 32 / 50 33), and the record count
// of bytes 0-1 (high byte first) is (size - 16) / 140 with no remainder; at least
// 16 + 140 bytes. The signature alone is weak (an XFD boot sector may hold those
// bytes), so the probe is sure only with the size rule.
#pragma once

#include "disk/protimage.h"

#include <cstddef>

constexpr std::size_t proHeaderLen = 16;
constexpr std::size_t proRecordLen = 140;

// True when bytes 2-3 are P2 or P3 and the record count of the header fits the size.
bool isProImage(const uchar* bytes, std::size_t size);

// Parses the whole file. Refused (error set, no image) when the bytes are no PRO
// image or give no sectors; a file shorter or longer than its record count, and
// phantom copies that name no record, are read past with a warning.
TProtectedParse parsePro(std::vector<uchar> bytes);
