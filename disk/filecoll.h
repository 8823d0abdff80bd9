// Directory entries in a form common to Atari DOS 2.x and SpartaDOS, and the
// ordered collection of them that the disk object owns.
#pragma once

#include "disk/bytes.h"
#include "tv/collection.h"

#include <cstdint>

// Bits of TFile::State that the system tests (SpartaDOS status is translated to them).
enum : uchar {
    fsDeleted = 0x80,
    fsInUse = 0x40,
    fsLocked = 0x20,
    fsSubDir = 0x10,
};

// What can be had back of a deleted entry's file, as the listing found it:
// the whole file, its first sectors (those still its own, the rest being
// another file's now), or nothing; unknown where it was not asked (a listing
// without deleted entries) or cannot be told (a deleted directory).
enum class TRecoveryState : uchar { unknown, whole, partial, lost };
struct TRecovery {
    TRecoveryState state = TRecoveryState::unknown;
    std::uint32_t sectors = 0;  // data sectors still its own, from its first on
    std::uint32_t length = 0;   // the length it comes back with, in the unit of TFile::Length
};

class TFile {
public:
    // name and ext are copied as given (fixed fields with their padding); a null
    // pointer gives a null field. Date and Time are zero.
    TFile(char state, const char* name, const char* ext, ushort num, std::uint32_t length,
          ushort start);
    // The same, with 3 bytes each of date (day, month, year) and time (h, m, s).
    TFile(char state, const char* name, const char* ext, ushort num, std::uint32_t length,
          ushort start, const uchar* date, const uchar* time);
    ~TFile();
    TFile(const TFile&) = delete;
    // Name and Extn become the fields of full (8 and 3 bytes, padded).
    void SetNameFields(const char* full);
    TFile& operator=(const TFile&) = delete;

    char* Name;
    char* Extn;
    ushort Num;            // slot of the entry in its directory
    ushort Start;          // DOS 2.x: first data sector; SpartaDOS: first sector map
    std::uint32_t Length;  // DOS 2.x: sectors; SpartaDOS: bytes (0 for a subdirectory)
    uchar Date[3];
    uchar Time[3];
    uchar mark;            // nonzero while the user has marked the entry
    signed char State;
    TRecovery Recovery;    // a deleted entry's, in a listing with deleted entries
};

// The entry of a directory as both file systems store it: name and extension
// as fixed fields (8 and 3 bytes, padded with spaces, copied with their padding
// into zero-terminated strings), date and time 3 bytes each or null for zeros.
TFile* newEntryFile(char state, const uchar* nameField, const uchar* extField, ushort num, std::uint32_t length,
                    ushort start, const uchar* date = nullptr, const uchar* time = nullptr);

// Owns its entries; keeps them in directory order.
class TDirColl : public TCollection {
public:
    TDirColl(ccIndex aLimit, ccIndex aDelta);
    ~TDirColl() override;

    using TCollection::indexOf;
    using TCollection::insert;

    TFile* at(ccIndex index) const { return static_cast<TFile*>(TCollection::at(index)); }
    ccIndex indexOf(TFile* item) const { return TCollection::indexOf(item); }
    ccIndex insert(TFile* item) { return TCollection::insert(item); }
    ccIndex atInsert(ccIndex index, TFile* item) { return TCollection::atInsert(index, item); }
    void atPut(ccIndex index, TFile* item) { TCollection::atPut(index, item); }
    void remove(TFile* item) { TCollection::remove(item); }
    void free(TFile* item) { TCollection::free(item); }

    using FileTest = bool (*)(TFile* item, void* arg);
    TFile* firstThat(FileTest test, void* arg) const;
    TFile* lastThat(FileTest test, void* arg) const;

protected:
    void freeItem(void* item) override;
};
