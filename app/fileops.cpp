// The file side of the application: extracting the focused or the marked entries
// into PC files, straight or through a converter, and viewing a file in a window.
#include "app/fileops.h"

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

// The chooser's place before it is centred on the desktop.
const TRect chooserBounds(5, 5, 60, 30);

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
    auto* d = new TConvertWin(chooserBounds);
    d->options |= ofCentered;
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

void importFile(void* entry, void* prms) {
    TFile* f = entryOf(entry);
    auto* p = static_cast<SImportPrms*>(prms);
    // Title lines that disk menus write hold no file to extract.
    if ((p->chkMark == 1 && f->mark == 0) || isDirectory(*f) || p->AtariDisk->Volume().IsTitle(*f)) {
        return;
    }
    const std::string out = extractPath(p->outDir, f->Name, f->Extn);
    if (p->Conv->Convert(p->AtariDisk, f, p->convName.c_str(), out.c_str(), p->deskTop) == 0) {
        p->result = 0;
    }
}

// Marked entries, when there are any, else the focused one; with an empty listing
// nothing is asked and nothing happens.
void TKvApp::ImportFile() {
    if (AtariDisk == nullptr || !dirWindowOpen() || DirWin->GetFile() == nullptr) {
        return;
    }
    const bool marked = AnyMarked() != 0;
    SImportPrms prms;
    prms.AtariDisk = AtariDisk.get();
    prms.deskTop = deskTop;
    prms.result = 1;
    prms.chkMark = 1;
    // The path box proposes the output directory of the options with one '/' after it.
    prms.outDir = withSlash(paramsData->outputDir);
    if (inputFName("Extract from disk", "Enter output path", prms.outDir, outputPathLimit) == 0) {
        return;
    }
    prms.outDir = outputDirectoryOf(prms.outDir);
    if (!chooseConverter(prms.convName)) {
        return;
    }
    TConv conv;
    prms.Conv = &conv;
    if (!marked) {
        prms.chkMark = 0;
        importFile(DirWin->GetFile(), &prms);
        if (prms.result == 1) {
            messageBox("File has been imported.", mfInformation | mfOKButton);
        } else {
            messageBox("File has NOT been succesfully imported. It can be corrupted.", mfWarning | mfOKButton);
        }
        return;
    }
    AtariDisk->GetDir()->forEach(importFile, &prms);
    if (prms.result == 1) {
        messageBox("File(s) have been imported.", mfInformation | mfOKButton);
    } else {
        messageBox("Some files have NOT been succesfully imported. They can be corrupted.", mfWarning | mfOKButton);
    }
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
        std::string viewer;
        GetProfileString("Ogolne", "Viewer", "", viewer, IniName);
        if (!viewer.empty()) {
            converter = _exePath + convertDir + "/" + viewer;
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
        deskTop->insert(w);
    } else {
        TObject::destroy(w);
    }
}
