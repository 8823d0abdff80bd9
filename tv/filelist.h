// The file list of the file dialog: directory entries read from the disk, kept
// sorted, and the path and wildcard helpers that go with them.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "listviewer.h"
#include "sortedcoll.h"
#include "wildmatch.h"

// Broadcasts of the file list to its owner; infoPtr = the TSearchRec concerned.
enum : std::uint16_t {
    cmFileFocused = 102,
    cmFileDoubleClicked = 103,
};

// One entry of a directory listing.
struct TSearchRec {
    std::string name;
    bool directory = false;
    std::uint64_t size = 0;
    std::time_t time = 0;  // last modification
};

// Entries in the order: "..", directories, files; each group by name without
// regard to case (ties by exact bytes). Owns its TSearchRec items.
class TFileCollection : public TSortedCollection {
public:
    TFileCollection(ccIndex aLimit, ccIndex aDelta) : TSortedCollection(aLimit, aDelta) {}
    ~TFileCollection() override { freeAll(); }
    TSearchRec* at(ccIndex index) const { return static_cast<TSearchRec*>(TSortedCollection::at(index)); }

protected:
    int compare(void* key1, void* key2) const override;
    void freeItem(void* item) override;
};

class TFileList : public TListBox {
public:
    TFileList(const TRect& bounds, TScrollBar* aScrollBar);

    // Tells the owner which entry has the focus (cmFileFocused).
    void focusItem(short item) override;
    // Tells the owner that the entry was chosen (cmFileDoubleClicked).
    void selectItem(short item) override;
    // Names; directories end with "/".
    void getText(char* dest, short item, short maxLen) override;
    // Enter chooses the focused entry.
    void handleEvent(TEvent& event) override;

    // Lists the regular files of dir (absolute, ending with "/") that match
    // wildCard, all directories, and ".." below the root. Names that begin with a
    // dot are left out. A directory that cannot be read gives ".." alone. Returns
    // the errno that tells why its names could not be read, else 0.
    int readDirectory(const std::string& dir, const std::string& wildCard);
    TFileCollection* list() { return static_cast<TFileCollection*>(items); }
    // The focused entry, or null when the list is empty.
    TSearchRec* focusedEntry();
};

bool isWild(const std::string& s);
// An absolute path with ".", ".." and repeated "/" resolved; no "/" at the end
// unless it is the root. A relative path is taken from base (absolute).
std::string absolutePath(const std::string& base, const std::string& path);
// The directory part (without the last "/", but "/" for the root) and the last
// component of an absolute path.
std::string dirPart(const std::string& path);
std::string namePart(const std::string& path);
// The process's current directory, ending with "/".
std::string currentDirectory();
bool isDirectory(const std::string& path);
