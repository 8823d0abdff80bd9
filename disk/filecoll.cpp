/*
 * Turns raw directory fields into entries that own heap copies of their names, and deletes them
 * through the collection. newEntryFile terminates the fixed fields on the stack, then a TFile
 * constructor copies them. TDirColl takes such entries over, and its freeItem casts each back to
 * TFile so that the destructor releases both strings.
 */
#include "disk/filecoll.h"

#include "disk/atarinames.h"

#include <cstring>

namespace {

char* copyString(const char* s) {
    if (s == nullptr) {
        return nullptr;
    }
    std::size_t n = std::strlen(s);
    char* copy = new char[n + 1];
    std::memcpy(copy, s, n + 1);
    return copy;
}

} // namespace

TFile::TFile(char state, const char* name, const char* ext, ushort num, std::uint32_t length,
             ushort start)
    : Name(copyString(name)), Extn(copyString(ext)), Num(num), Start(start), Length(length),
      Date{0, 0, 0}, Time{0, 0, 0}, mark(0), State(static_cast<signed char>(state)) {}

TFile::TFile(char state, const char* name, const char* ext, ushort num, std::uint32_t length,
             ushort start, const uchar* date, const uchar* time)
    : TFile(state, name, ext, num, length, start) {
    std::memcpy(Date, date, sizeof Date);
    std::memcpy(Time, time, sizeof Time);
}

TFile::~TFile() {
    delete[] Name;
    delete[] Extn;
}

// full needs 11 readable bytes and no terminator: "HELLO   TXT" gives "HELLO   " and "TXT". A zero
// byte inside a field ends the stored string there, as copyString measures with strlen.
void TFile::SetNameFields(const char* full) {
    char name[nameFieldLen + 1];
    char ext[extFieldLen + 1];
    std::memcpy(name, full, nameFieldLen);
    name[nameFieldLen] = '\0';
    std::memcpy(ext, full + nameFieldLen, extFieldLen);
    ext[extFieldLen] = '\0';
    delete[] Name;
    delete[] Extn;
    Name = copyString(name);
    Extn = copyString(ext);
}

TFile* newEntryFile(char state, const uchar* nameField, const uchar* extField, ushort num, std::uint32_t length,
                    ushort start, const uchar* date, const uchar* time) {
    char name[nameFieldLen + 1];
    char ext[extFieldLen + 1];
    std::memcpy(name, nameField, nameFieldLen);
    name[nameFieldLen] = '\0';
    std::memcpy(ext, extField, extFieldLen);
    ext[extFieldLen] = '\0';
    // One of the two alone is ignored, and both fields stay zero.
    if (date != nullptr && time != nullptr) {
        return new TFile(state, name, ext, num, length, start, date, time);
    }
    return new TFile(state, name, ext, num, length, start);
}

TDirColl::TDirColl(ccIndex aLimit, ccIndex aDelta) : TCollection(aLimit, aDelta) {}

TDirColl::~TDirColl() {
    // Has to happen here: once the base destructor runs, a virtual call no longer reaches this
    // class's freeItem.
    freeAll();
}

void TDirColl::freeItem(void* item) {
    delete static_cast<TFile*>(item);
}

TFile* TDirColl::firstThat(FileTest test, void* arg) const {
    for (ccIndex i = 0; i < getCount(); ++i) {
        if (test(at(i), arg)) {
            return at(i);
        }
    }
    return nullptr;
}

TFile* TDirColl::lastThat(FileTest test, void* arg) const {
    // On an empty collection i starts at -1, so the loop is skipped; this needs a signed ccIndex.
    for (ccIndex i = getCount() - 1; i >= 0; --i) {
        if (test(at(i), arg)) {
            return at(i);
        }
    }
    return nullptr;
}
