// Module NEWIMAGE: the template chooser, and the list machinery that the converter
// chooser shares with it: one entry (TImage), its collection (TImageColl), a list
// box that shows entries as description and file name (TImageBox), the description
// files (TEMPLATE.DES, CONVERT.DES) and the directory searches behind both lists.
//
// Description file format: a text file, one entry a line. An entry line begins with
// a file name exactly as the directory search lists it, then one or more tabs, then
// the description, which ends at the next tab or at the end of the line (text after
// it is ignored). A line matches a file when its first characters equal the name (the
// name's length alone is compared, case counts). The first matching line gives the
// description; lines that match no file are ignored. Lines end in LF or CR LF.
// Names and descriptions are PC text (UTF-8).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tv/collection.h"
#include "tv/dialog.h"
#include "tv/listviewer.h"

class TScrollBar;

// One list entry. Not polymorphic.
class TImage {
public:
    TImage(const char* aName, const char* aDesc, const char* aFile);

    std::string Name;  // the file name as the directory search lists it
    std::string Desc;  // its description, possibly empty
    std::string File;  // its full path; empty for a template made when chosen
    // A template made when chosen: the blank format (disk/blankdisk.h) that
    // makes it; empty for a file.
    std::string Format;
};

// Owns its entries and keeps them in the order they were inserted.
class TImageColl : public TCollection {
public:
    TImageColl(ccIndex aLimit, ccIndex aDelta);
    ~TImageColl() override;

    using TCollection::insert;

    TImage* at(ccIndex index) const { return static_cast<TImage*>(TCollection::at(index)); }
    ccIndex insert(TImage* item) { return TCollection::insert(item); }

protected:
    void freeItem(void* item) override;
};

// A one-column list of entries, each row the description padded to 37 columns,
// then the file name. The collection shown is not owned.
class TImageBox : public TListBox {
public:
    TImageBox(const TRect& bounds, ushort aNumCols, TScrollBar* aScrollBar);

    // Shows aList (or nothing for null): the range becomes its count and item 0 is
    // focused when there is one.
    void newImages(TImageColl* aList);
    TImageColl* list() const { return itemy; }
    // "%-37s%-13s" of the entry's description and name, cut to maxLen characters.
    void getText(char* dest, short item, short maxLen) override;

    TImageColl* itemy = nullptr;
};

// The template chooser: the *.atr images of the template directory, and among them
// in name order the blank formats made when chosen (blankFormats() that are not
// shipped) that the directory's TEMPLATE.DES describes and no file of the same
// name stands for.
class TImageWin : public TDialog {
public:
    explicit TImageWin(const TRect& bounds);
    ~TImageWin() override;

    // Fills the list; 1 when at least one template was found, else 0 after telling
    // the user "No templates found !".
    int Update();
    // The full path of the focused entry (empty for a template made when
    // chosen); it belongs to the dialog.
    const char* GetImage();
    // The focused entry, or null; it belongs to the dialog.
    const TImage* GetEntry() const;

    TImageBox* ImageBox;
    TScrollBar* vert;
    TImageColl* images;
};

// --- the pieces behind both choosers ------------------------------------------------

// The chooser dialog as both choosers lay it out: the title, a list of entries with
// its scroll bar, the label above it, Cancel and OK. Fills in box and bar.
void buildChooser(TDialog* d, const char* label, TImageBox*& box, TScrollBar*& bar);

// The description of name in the open description file des (null: none), searched
// from its first line; empty when no line matches or the matching one has none.
std::string findDescription(std::FILE* des, const std::string& name);
// Whether a line of des (null: none) matches name, with a description or not.
bool isDescribed(std::FILE* des, const std::string& name);

// The regular files of dir whose names do not begin with a dot, in byte order of
// their names, that pass keep(full path, name).
std::vector<std::string> listNormalFiles(const std::string& dir,
                                         bool (*keep)(const std::string& path, const std::string& name));

// Template files: names that end in ".atr" in any letter case.
bool isTemplateFile(const std::string& path, const std::string& name);
// Converter programs: files that this user may execute.
bool isProgramFile(const std::string& path, const std::string& name);

// One entry per file of dir that passes keep, with its description from the
// description file desPath (empty descriptions when it cannot be read).
std::vector<TImage> directoryEntries(const std::string& dir, const std::string& desPath,
                                     bool (*keep)(const std::string& path, const std::string& name));
// Appends the entries of directoryEntries; returns the number appended.
int addDirectoryEntries(TImageColl* images, const std::string& dir, const std::string& desPath,
                        bool (*keep)(const std::string& path, const std::string& name));
