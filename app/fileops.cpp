// The file side of the application: extracting the focused or the marked entries
// into PC files, straight or through a converter, and viewing a file in a window.
#include "app/fileops.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "app/entry.h"
#include "app/iniconf.h"
#include "app/kvapp.h"
#include "app/paths.h"
#include "convert/convert.h"
#include "convert/pcfile.h"
#include "convert/privatedir.h"
#include "disk/disk.h"
#include "tv/desktop.h"
#include "tv/msgbox.h"
#include "views/dirwin.h"
#include "views/fileview.h"
#include "views/tools.h"

namespace {

// The chooser's size; on a lower desktop its list is shorter and scrolls.
constexpr int chooserWidth = 55;
constexpr int chooserHeight = 25;

// Any path the system can name may be typed, as in the options dialog.
constexpr int outputPathLimit = static_cast<int>(outputDirSize) - 1;

const char* const viewPrefix = "~kvv";
const char* const convertDir = "CONVERT";
const char* const tempOpenError = "Error opening temporary file !";

bool isDirectory(const TFile& f) {
    return (static_cast<std::uint8_t>(f.State) & fsSubDir) != 0;
}

// Runs the converter chooser. True when it ended with OK; path is then the chosen
// program's path, or empty for no conversion.
bool chooseConverter(std::string& path) {
    auto* d = new TConvertWin(centredOnDesktop(chooserWidth, chooserHeight));
    d->Update();
    const bool chosen = TProgram::deskTop->execView(d) == cmOK;
    if (chosen) {
        path = d->GetImage();
    }
    TObject::destroy(d);
    return chosen;
}

}  // namespace

std::string outputDirectoryOf(const std::string& typed) {
    const std::size_t slash = typed.rfind('/');
    return slash == std::string::npos ? std::string() : typed.substr(0, slash + 1);
}

namespace {

// An entry as the listing had it, kept while the disk lists other directories.
std::unique_ptr<TFile> copyOfEntry(const TFile& f) {
    auto c = std::make_unique<TFile>(f.State, f.Name, f.Extn, f.Num, f.Length, f.Start, f.Date, f.Time);
    c->mark = f.mark;
    return c;
}

// What a path names, to tell whether an extraction left a file there.
struct TPathStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
};

TPathStamp stampOf(const std::string& path) {
    TPathStamp s;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        s = TPathStamp{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    }
    return s;
}

// A failed extraction has left a file when one is there that was not, or the
// one there was has changed.
bool leftAFile(const TPathStamp& before, const TPathStamp& after) {
    return after.exists && (!before.exists || before.dev != after.dev || before.ino != after.ino ||
                            before.size != after.size || before.mtime.tv_sec != after.mtime.tv_sec ||
                            before.mtime.tv_nsec != after.mtime.tv_nsec);
}

void extractEntry(TFile& f, const std::string& outDir, SImportPrms& p, std::vector<ushort>& entered);

// The PC directory of the entry's name in outDir, made unless it is there (a
// directory itself, never a link to one), then every entry of the subdirectory.
void extractDirectory(TFile& dir, const std::string& outDir, SImportPrms& p, std::vector<ushort>& entered) {
    const std::string name = compactName(dir);
    const std::string path = extractPath(outDir, dir.Name, dir.Extn);
    if (entered.size() >= static_cast<std::size_t>(maxExtractDepth) ||
        std::find(entered.begin(), entered.end(), dir.Start) != entered.end()) {
        putMessage(mfError | mfOKButton, "Directory %s was not extracted: it lies inside itself.", name.c_str());
        p.result = 0;
        return;
    }
    struct stat st;
    if (mkdir(path.c_str(), 0777) != 0 && !(errno == EEXIST && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        const int err = errno == EEXIST ? ENOTDIR : errno;
        putMessage(mfError | mfOKButton, "Directory %s was not extracted: %s: %s", name.c_str(), path.c_str(),
                   std::strerror(err));
        p.result = 0;
        return;
    }
    // The deleted entries of a subdirectory are no files to extract.
    if (p.AtariDisk->ReadDir(0, dir.Start) == 0) {
        putMessage(mfError | mfOKButton, "Directory %s could not be read: it was not extracted whole.", name.c_str());
        p.result = 0;
    }
    std::vector<std::unique_ptr<TFile>> inside;
    const TDirColl* listing = p.AtariDisk->GetDir();
    for (ccIndex i = 0; i < listing->getCount(); ++i) {
        inside.push_back(copyOfEntry(*listing->at(i)));
    }
    entered.push_back(dir.Start);
    for (const auto& f : inside) {
        extractEntry(*f, path, p, entered);
    }
    entered.pop_back();
}

void extractEntry(TFile& f, const std::string& outDir, SImportPrms& p, std::vector<ushort>& entered) {
    if (isDirectory(f)) {
        extractDirectory(f, outDir, p, entered);
        return;
    }
    if ((static_cast<std::uint8_t>(f.State) & fsDeleted) != 0) {
        return;  // a listing with deleted entries shows them; they are no files
    }
    // Title lines that disk menus write hold no file to extract.
    if (p.AtariDisk->Volume().IsTitle(f)) {
        return;
    }
    const std::string out = extractPath(outDir, f.Name, f.Extn);
    const TPathStamp before = stampOf(out);
    if (p.Conv->Convert(p.AtariDisk, &f, p.convName.c_str(), out.c_str(), p.deskTop) == 0) {
        p.result = 0;
        if (leftAFile(before, stampOf(out))) {
            p.leftBroken = 1;
        }
    }
}

}  // namespace

void importFile(void* entry, void* prms) {
    TFile* f = entryOf(entry);
    auto* p = static_cast<SImportPrms*>(prms);
    if (p->chkMark == 1 && f->mark == 0) {
        return;
    }
    std::vector<ushort> entered;
    extractEntry(*f, p->outDir, *p, entered);
}

// Marked entries, when there are any, else the focused one; with an empty listing
// nothing is asked and nothing happens. The entries are taken first: a
// subdirectory is listed through the disk while it is extracted, and the
// directory shown is listed again afterwards, its marks as they were.
void TKvApp::ImportFile() {
    if (AtariDisk == nullptr || !dirWindowOpen() || DirWin->GetFile() == nullptr) {
        return;
    }
    const bool marked = AnyMarked() != 0;
    // A title line that a disk menu wrote holds no file: nothing to ask for.
    if (!marked && AtariDisk->Volume().IsTitle(*DirWin->GetFile())) {
        messageBox("A title line holds no file: nothing was extracted.", mfInformation | mfOKButton);
        return;
    }
    SImportPrms prms;
    prms.AtariDisk = AtariDisk.get();
    prms.deskTop = deskTop;
    prms.result = 1;
    prms.chkMark = 0;
    // The path box proposes the output directory of the options with one '/' after it.
    prms.outDir = withSlash(paramsData->outputDir);
    if (inputFName("Extract from disk", "Enter output path", prms.outDir, outputPathLimit) == 0) {
        return;
    }
    prms.outDir = outputDirectoryOf(prms.outDir);
    if (!chooseConverter(prms.convName)) {
        return;
    }
    std::vector<std::unique_ptr<TFile>> targets;
    bool directories = false;
    const TDirColl* listing = AtariDisk->GetDir();
    for (ccIndex i = 0; i < listing->getCount(); ++i) {
        const TFile* f = listing->at(i);
        if (marked ? f->mark != 0 : f == DirWin->GetFile()) {
            targets.push_back(copyOfEntry(*f));
            directories = directories || isDirectory(*f);
        }
    }
    const ushort shownDir = dirPath.size() > 1 ? AtariDisk->GetDirSect() : 0;
    const ushort sectorBefore = AtariDisk->GetCurSector();
    TConv conv;
    prms.Conv = &conv;
    for (const auto& f : targets) {
        importFile(f.get(), &prms);
    }
    if (directories) {
        showListingAgain(shownDir, targets);
        if (AtariDisk->GetCurSector() != sectorBefore) {
            AtariDisk->GoToSector(sectorBefore);
        }
    }
    if (prms.result == 1) {
        messageBox(marked ? "File(s) have been imported." : "File has been imported.", mfInformation | mfOKButton);
    } else if (!marked) {
        // A file that was not imported and left nothing behind cannot be corrupted.
        messageBox(prms.leftBroken != 0 ? "File has NOT been succesfully imported. It can be corrupted."
                                        : "File has NOT been succesfully imported.",
                   mfWarning | mfOKButton);
    } else {
        messageBox(prms.leftBroken != 0 ? "Some files have NOT been succesfully imported. They can be corrupted."
                                        : "Some files have NOT been succesfully imported.",
                   mfWarning | mfOKButton);
    }
}

void TKvApp::showListingAgain(ushort firstSector, const std::vector<std::unique_ptr<TFile>>& marks) {
    if (AtariDisk->ReadDir(paramsData->showDeleted, firstSector) == 0) {
        AtariDisk->GetDir()->freeAll();
    }
    TDirColl* listing = AtariDisk->GetDir();
    for (ccIndex i = 0; i < listing->getCount(); ++i) {
        TFile* f = listing->at(i);
        for (const auto& m : marks) {
            if (m->mark != 0 && m->Num == f->Num && compactName(*m) == compactName(*f)) {
                f->mark = m->mark;
            }
        }
    }
    showDirectory();
}

// The focused entry goes into a temporary file that the viewer reads whole when it
// is built; the file is removed on every way out.
void TKvApp::viewFile(int opt) {
    if (AtariDisk == nullptr || !dirWindowOpen()) {
        return;
    }
    TFile* f = DirWin->GetFile();
    if (f == nullptr) {
        return;
    }
    if (isDirectory(*f)) {
        OpenFile();
        return;
    }
    // The converter creates the output by name: it lies in a directory of our own,
    // so nobody can plant a file or a link under that name meanwhile.
    TPrivateDir temp(viewPrefix);
    if (!temp.ok()) {
        putMessage(tempOpenError, mfError | mfOKButton);
        return;
    }
    const std::string viewPath = temp.file(std::string(viewPrefix) + "text");
    const std::string title = compactName(*f);  // the viewer window's title
    std::string converter;
    bool ask = true;
    if (opt == 1) {
        if (!viewerName.empty()) {
            converter = _exePath + convertDir + "/" + viewerName;
            ask = false;
        }
    }
    if (ask && !chooseConverter(converter)) {
        return;
    }
    TConv conv;
    if (conv.Convert(AtariDisk.get(), f, converter.c_str(), viewPath.c_str(), deskTop) == 0) {
        messageBox("There were some problems with importing. File may be corrupted.", mfWarning | mfOKButton);
    }
    auto* w = new TFileWindow(viewPath.c_str(), title.c_str());
    if (w->valid(cmValid)) {
        w->changeBounds(placeOf(TKvWindow::viewer));
        deskTop->insert(w);
    } else {
        TObject::destroy(w);
    }
}
