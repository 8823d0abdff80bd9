// The image commands of the Disk menu: Create new image, Copy disk and Convert
// DCM, with the pieces behind them (the Copy disk header, the ATR name of a DCM
// archive, the new image file that replaces its target only when complete).
#include "app/imageops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "app/kvapp.h"
#include "convert/exepath.h"
#include "convert/launch.h"
#include "convert/newimage.h"
#include "convert/pcfile.h"
#include "disk/atrwrite.h"
#include "disk/blankdisk.h"
#include "disk/disk.h"
#include "disk/report.h"
#include "disk/sectorstatus.h"
#include "disk/sidefile.h"
#include "tv/button.h"
#include "tv/desktop.h"
#include "tv/msgbox.h"
#include "tv/statictext.h"
#include "views/tools.h"

namespace {

constexpr std::size_t writeBufferLen = 64 * 1024;

const char* const proposedImageName = "IMAGE.ATR";
// A path typed may be as long as the system allows.
constexpr int pathInputLimit = static_cast<int>(outputDirSize) - 1;
const char* const utilsDir = "UTILS";
const char* const dcmToolName = "dcmtoatr";
const char* const overwriteText = "File exists. Press OK to overwrite it.";
// Room for the path below the question.
constexpr int overwriteBoxWidth = 60;
constexpr int overwriteBoxHeight = 9;
const char* const readOnlyText = "Error: The file is read-only; choose another name.";

// Something has the name: a file, a directory, a link (dangling or not).
bool nameTaken(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A file that carries no write permission (as an image, it is opened read-only)
// or that the user may not write: its owner has kept it from being changed, so
// no new image takes its name either. A symbolic link of the name is replaced
// itself, and what it leads to is kept.
bool protectedFile(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0);
}

// True when there is no file of that name, or the user agreed to replace it.
bool overwriteAgreed(const std::string& path) {
    if (!nameTaken(path)) {
        return true;
    }
    if (!mayReplaceTarget(path)) {
        putMessage(mfError | mfOKButton, "Error: %s %s", path.c_str(), notRegularFileText);
        return false;
    }
    if (protectedFile(path)) {
        messageBox(readOnlyText, mfError | mfOKButton);
        return false;
    }
    // The file is named below the question.
    return putMessageDialog(centredOnDesktop(overwriteBoxWidth, overwriteBoxHeight), std::string(overwriteText) + "\n" + path,
                            mfWarning | mfOKButton | mfCancelButton) == cmOK;
}

bool isUpper(char c) {
    return std::isupper(static_cast<unsigned char>(c)) != 0;
}
bool isLower(char c) {
    return std::islower(static_cast<unsigned char>(c)) != 0;
}

bool hasLetters(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// "ATR" when text has letters and none of them is lower case, else "atr".
const char* atrExtensionLike(const std::string& text) {
    bool upper = std::any_of(text.begin(), text.end(), isUpper);
    bool lower = std::any_of(text.begin(), text.end(), isLower);
    return upper && !lower ? "ATR" : "atr";
}

// Create new image's new image file at path, filled by fill, with its messages.
bool writeNewImage(const std::string& path, const std::function<bool(TNewImageFile&)>& fill) {
    TNewImageFile out(path);
    if (!out.ok()) {
        putMessage("Cannot create disk !", mfError | mfCancelButton);
        return false;
    }
    if (!fill(out) || !out.commit()) {
        putMessage("There was an error during creating the image", mfError | mfOKButton);
        return false;
    }
    return true;
}

// Create new image's copy of the template into the new image.
bool copyTemplate(const std::string& templatePath, const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(templatePath.c_str(), "rb"), std::fclose);
    struct stat st;
    if (in == nullptr || fstat(fileno(in.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
        putMessage("Cannot open template disk !", mfError | mfCancelButton);
        return false;
    }
    return writeNewImage(path, [&](TNewImageFile& out) {
        std::vector<std::uint8_t> chunk(writeBufferLen);
        std::uint64_t count = 0;
        std::size_t got = 0;
        bool written = true;
        while (written && (got = std::fread(chunk.data(), 1, chunk.size(), in.get())) > 0) {
            written = out.write(chunk.data(), got);
            count += got;
        }
        return written && std::ferror(in.get()) == 0 && count == static_cast<std::uint64_t>(st.st_size);
    });
}

// Create new image's blank disk of the format, made when it is chosen.
bool makeBlankTemplate(const std::string& format, const std::string& path) {
    const TBlankFormat* f = findBlankFormat(format);
    if (f == nullptr) {
        putMessage("Cannot open template disk !", mfError | mfCancelButton);
        return false;
    }
    return writeNewImage(path, [&](TNewImageFile& out) {
        return writeBlankImage(*f, [&](const uchar* data, std::size_t n) { return out.write(data, n); });
    });
}

// The image is made, but an ATR image cannot hold some sectors as the disk has
// them: missing, bad or weak sectors read as the medium holds them, and only
// the copy that a drive reads first of a sector that has more.
void reportLosses(const std::vector<TSectorLoss>& losses) {
    TSectorStatusCounts counts;
    for (const TSectorLoss& loss : losses) {
        addSectorStatus(counts, loss.status);
    }
    putMessage(mfWarning | mfOKButton, "Image file created; %u sectors are no exact copies: %s.",
               static_cast<unsigned>(losses.size()), sectorStatusSummary(counts).c_str());
}

// True when path names the file that the open disk reads (the same file,
// whatever the name).
bool isImageOf(const TAtariDisk& disk, const std::string& path) {
    struct stat a;
    struct stat b;
    return disk.GetDiskType() == dtDiskImage && stat(path.c_str(), &a) == 0 && stat(disk.GetImageName(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

// --- the pieces ------------------------------------------------------------------------

bool deleteDcmAgreed() {
    return messageBox("Press OK to delete DCM.", mfConfirmation | mfOKButton | mfCancelButton | mfDefaultCancel) == cmOK;
}

std::array<std::uint8_t, copyDiskHeaderLen> copyDiskHeader(unsigned bps, unsigned sectors) {
    std::array<std::uint8_t, copyDiskHeaderLen> h{};
    atrHeaderFor(h.data(), bps, sectors);
    return h;
}

std::string atrPathFor(const std::string& dcmPath) {
    std::size_t nameStart = dcmPath.rfind('/');
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    const std::string name = dcmPath.substr(nameStart);
    std::size_t dot = dcmPath.rfind('.');
    // A dot that begins the name (".dcm") starts no extension.
    if (dot == std::string::npos || dot <= nameStart) {
        return dcmPath + "." + atrExtensionLike(name);
    }
    const std::string ext = dcmPath.substr(dot + 1);
    return dcmPath.substr(0, dot + 1) + atrExtensionLike(hasLetters(ext) ? ext : name);
}

std::string dcmToolPath() {
    return joinPath(joinPath(_exePath, utilsDir), dcmToolName);
}

// --- TNewImageFile ---------------------------------------------------------------------

TNewImageFile::TNewImageFile(const std::string& target) {
    const bool noName = target.empty() || target.back() == '/';
    struct stat st;
    if (noName || (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        refused_ = noName ? ENOENT : EISDIR;
        return;
    }
    file_.emplace(target, TSideFile::Permissions::newFile);
}

const std::string& TNewImageFile::tempPath() const {
    static const std::string none;
    return file_ ? file_->path() : none;
}

// --- the commands ----------------------------------------------------------------------

std::string TKvApp::proposedImagePath() const {
    return joinPath(paramsData->outputDir, proposedImageName);
}

void TKvApp::NewImage() {
    switch (GetNewImageType()) {
        case 0: NewFromTemplate(); break;
        case 1:
            if (NewFromTemplate() == 1) {
                exportFile();
            }
            break;
        default: break;  // from an archive file, or cancelled: nothing is made
    }
}

int TKvApp::GetNewImageType() {
    auto* d = new TDialog(TRect(20, 6, 60, 25), "New image");
    auto* kind = new TKvRadioButtons(
        TRect(3, 3, 36, 6),
        new TSItem("From ~t~emplate only", new TSItem("From ~d~irectory", new TSItem("From ~A~rc file", nullptr))));
    d->insert(kind);
    d->insert(new TLabel(TRect(2, 2, 36, 3), "Create new image", kind));
    d->insert(new TButton(TRect(15, 16, 25, 18), "~O~K", cmOK, bfDefault));
    d->insert(new TButton(TRect(28, 16, 38, 18), "~C~ancel", cmCancel, bfNormal));
    d->selectNext(false);
    std::uint16_t value = 0;
    kind->setData(&value);
    int result = -1;
    if (deskTop->execView(d) == cmOK) {
        kind->getData(&value);
        result = value;
    }
    TObject::destroy(d);
    return result;
}

// The template chosen in the chooser (a file, or a blank format made when
// chosen); nothing when there is none or the user chose none.
std::optional<TImage> TKvApp::chooseTemplate() {
    auto* d = new TImageWin(centredOnDesktop(55, 25));
    std::optional<TImage> chosen;
    if (d->Update() == 1 && deskTop->execView(d) == cmOK && d->GetEntry() != nullptr) {
        chosen = *d->GetEntry();
    }
    TObject::destroy(d);
    return chosen;
}

int TKvApp::NewFromTemplate() {
    std::optional<TImage> chosen = chooseTemplate();
    if (!chosen || (chosen->File.empty() && chosen->Format.empty())) {
        return 0;
    }
    std::string path = proposedImagePath();
    if (inputFName("Create new image", "Enter file name", path, pathInputLimit) == 0 || !overwriteAgreed(path)) {
        return 0;
    }
    const bool made = chosen->Format.empty() ? copyTemplate(chosen->File, path) : makeBlankTemplate(chosen->Format, path);
    if (!made) {
        return 0;
    }
    putMessage("Disk image was successfully created", mfInformation | mfOKButton);
    StartImage(path.c_str());
    return 1;
}

void TKvApp::makeImageFile() {
    if (AtariDisk == nullptr || !*AtariDisk) {
        return;
    }
    std::string path = proposedImagePath();
    if (inputFName("Create ATR-image", "Enter filename", path, pathInputLimit) == 0) {
        return;
    }
    // The disk reads on from the file it opened: replaced by its copy, it would
    // keep its later writes in a file that no name reaches any more.
    if (isImageOf(*AtariDisk, path)) {
        messageBox("Error: The disk is read from this file; choose another name.", mfError | mfOKButton);
        return;
    }
    if (!overwriteAgreed(path)) {
        return;
    }
    TAtrWrite written;
    {
        const int high = std::max<int>(AtariDisk->GetMaxSector(), 1);
        TProgressWindow<TThermo> thermo(deskTop, new TThermo(TRect(0, 0, 35, 7), "Creating image...", 1, high));
        // Sectors that fail to read by their status (an ATX or PRO image's) are
        // copied as the medium holds them, and counted.
        TImageWriteOptions copying;
        copying.carryStatus = true;
        written = WriteImageFile(*AtariDisk, path, copying, [&](ushort n) { thermo.window->makeProgress(n); });
    }
    switch (written.end) {
        case AtrWriteEnd::done:
            if (written.losses.empty()) {
                messageBox("Image file has been successfully created.", mfInformation | mfOKButton);
            } else {
                reportLosses(written.losses);
            }
            break;
        case AtrWriteEnd::cannotCreate: messageBox("Error: Cannot open output file.", mfError | mfOKButton); break;
        default: messageBox("Error creating image file.", mfError | mfOKButton); break;
    }
}

void TKvApp::ConvertDCM() {
    const std::string tool = dcmToolPath();
    std::string dcm = "*.dcm";
    if (getFileName("Convert DCM image", dcm, "DCM image file name:") == 0) {
        return;
    }
    const std::string atr = atrPathFor(dcm);
    if (!overwriteAgreed(atr)) {
        return;
    }
    if (runChildProgram(tool, {tool, "-q", dcm, atr}) != 0) {
        putMessage("Convertion failed !", mfError | mfOKButton);
        return;
    }
    putMessage("Convertion successful !", mfInformation | mfOKButton);
    // A DCM file already named as an ATR image has become the image itself. The
    // Enter that dismissed the box before must not delete the archive: Cancel is
    // the default.
    if (atr != dcm && deleteDcmAgreed() && unlink(dcm.c_str()) != 0) {
        putMessage(mfError | mfOKButton, "Error %d: Cannot delete %s", errno, dcm.c_str());
    }
    StartImage(atr.c_str());
}
