// An entry of the directory listing as the commands handle it.
#pragma once

#include <string>

#include "disk/atarinames.h"
#include "disk/filecoll.h"

// The entry that the collection's iteration hands a callback.
inline TFile* entryOf(void* item) {
    return static_cast<TFile*>(item);
}

// The entry's name in compact form (NAME.EXT); a missing name or extension
// counts as blank.
inline std::string compactName(const TFile& f) {
    char name[13];
    compactFName(name, f.Name != nullptr ? f.Name : "", f.Extn != nullptr ? f.Extn : "   ");
    return name;
}
