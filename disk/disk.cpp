// TAtariDisk: opening a disk, its volume, and sector access through its device.
#include "disk/disk.h"

#include "disk/adosvolume.h"
#include "disk/commit.h"
#include "disk/container.h"
#include "disk/diskette.h"
#include "disk/gzimage.h"
#include "disk/imagelock.h"
#include "disk/journal.h"
#include "disk/report.h"
#include "disk/spartavolume.h"
#include "disk/volumes.h"
#include "disk/writeback.h"
#include "tv/strformat.h"

#include <cerrno>
#include <cstring>

TAtariDisk::TAtariDisk(const char* path) : TAtariDisk(openImageWithJournal(path), path) {}

TAtariDisk::TAtariDisk(TOpenedMedium opened, const char* name)
    : TAtariDisk(std::move(opened.device), std::move(opened.step), name) {}

// The journal only of an image that could be opened: its path may name a FIFO,
// which is never opened. A compressed image is written whole, beside the old
// file and renamed over it: it needs no journal.
TAtariDisk::TOpenedMedium TAtariDisk::openImageWithJournal(const char* path) {
    TOpenedMedium opened;
    opened.device = openImage(path);
    if (dynamic_cast<const TGzipImage*>(opened.device.get()) != nullptr) {
        opened.step = std::make_unique<TPackedCommit>(path);
    } else if (opened.device != nullptr) {
        opened.step = std::make_unique<TRollbackJournal>(imageJournalPlace(path));
    }
    return opened;
}

TAtariDisk::TAtariDisk(std::unique_ptr<TSectorDevice> dev, const char* name)
    : TAtariDisk(std::move(dev), std::make_unique<TInPlaceCommit>(), name) {}

TAtariDisk::TAtariDisk(std::unique_ptr<TSectorDevice> dev, std::unique_ptr<TCommitStep> commitStep, const char* name)
    : SectBuf{}, DriveNo(0), imgFileName(name != nullptr ? name : ""), DiskType(dtNoDisk), CurrentSector(1),
      SectInfo{0, 0, 0}, MaxSect(0), BPS(128), bufferCurrent(0), writeErrno(0), sectorReads(0) {
    listing.entries = std::make_unique<TDirColl>(dirEntryCount, 1);
    const unsigned size = dev != nullptr ? dev->BytesPerSector() : 0;
    if (size != 128 && size != 256 && size != maxBPS) {
        volume = openVolume(*this, listing);
        return;
    }
    BPS = dev->BytesPerSector();
    MaxSect = dev->SectorCount();
    SetDriveType(dtDiskImage);
    attachMedium(std::move(dev), std::move(commitStep));
    openVolumeOfDisk();
}

TAtariDisk::~TAtariDisk() {
    restoreDriveParams();
}

// The rollback comes before the probes: they must see the medium as restored.
void TAtariDisk::attachMedium(std::unique_ptr<TSectorDevice> medium, std::unique_ptr<TCommitStep> commitStep) {
    device = std::move(medium);
    step = std::move(commitStep);
    const TRecoveryReport r = step->Recover(*device);
    if (!r.text.empty()) {
        putMessage(r.text.c_str(), (r.kind == TRecoveryReport::Kind::Failed ? mfError : mfWarning) | mfOKButton);
    }
    recoveryFailed = r.kind == TRecoveryReport::Kind::Failed;
    layer = std::make_unique<TWriteBack>(*device, *step);
    written.assign(std::size_t{device->SectorCount()} + 1, false);
}

// The image file's device, or null after the failure has been shown. An image
// cut short is said to be so once, here.
std::unique_ptr<TSectorDevice> TAtariDisk::openImage(const char* path) {
    TContainerOpen opened = openContainer(path, true);
    switch (opened.status) {
        case TContainerOpen::Status::opened: break;
        case TContainerOpen::Status::cannotOpen:
            // The system's reason follows the number: "Permission denied", "Is a directory".
            putMessage(mfError | mfOKButton, "Error %d: Cannot open image file %s: %s", opened.error, path,
                       std::strerror(opened.error));
            return nullptr;
        case TContainerOpen::Status::badHeader:
            if (opened.reason.empty()) {
                putMessage("Error: Not a valid ATR Image !", mfError | mfOKButton);
            } else {
                putMessage(mfError | mfOKButton, "Error: %s is %s", path, opened.reason.c_str());
            }
            return nullptr;
        case TContainerOpen::Status::notDiskImage:
            putMessage(mfError | mfOKButton, "Error: %s is not a disk image", path);
            return nullptr;
        case TContainerOpen::Status::held:
            putMessage(mfError | mfOKButton, "%s", heldElsewhereText(path).c_str());
            return nullptr;
    }
    const TSectorDevice& dev = *opened.device;
    if (!opened.warnings.empty()) {
        std::string damage;
        for (const std::string& w : opened.warnings) damage += (damage.empty() ? "" : "; ") + w;
        putMessage(mfWarning | mfOKButton, "The image %s is damaged; read past: %s", path, damage.c_str());
    }
    if (dev.HeldSectors() < dev.SectorCount()) {
        putMessage(mfWarning | mfOKButton, "The image %s holds %u of its %u sectors: it is opened read-only", path,
                   static_cast<unsigned>(dev.HeldSectors()), static_cast<unsigned>(dev.SectorCount()));
    }
    return std::move(opened.device);
}

// The registry decides the file system from sector 1 on; a volume that lists
// its main directory at once (Atari DOS 2.x) does so now, a SpartaDOS one when
// the application asks for it.
void TAtariDisk::openVolumeOfDisk() {
    ReadSect(1);
    volume = openVolume(*this, listing);
    if (volume->DosType() == 'A') {
        ReadDir(1, 0);
    }
}

AdosVolume* TAtariDisk::ados() const {
    return dynamic_cast<AdosVolume*>(volume.get());
}

SpartaVolume* TAtariDisk::sparta() const {
    return dynamic_cast<SpartaVolume*>(volume.get());
}

ushort TAtariDisk::MediumSectors() const {
    return device != nullptr ? device->SectorCount() : 0;
}

ushort TAtariDisk::HeldSectors() const {
    return device != nullptr ? device->HeldSectors() : 0;
}

const char* TAtariDisk::GetImageKind() const {
    return device != nullptr ? device->KindName() : "";
}

void TAtariDisk::LimitSectors(ushort n) {
    MaxSect = device != nullptr && n > device->SectorCount() ? device->SectorCount() : n;
}

void TAtariDisk::ClrBuffer() {
    std::memset(SectBuf, 0, BPS);
}

// A read given up on a diskette has changed the buffer; one accepted with
// Ignore is the sector as the user took it.
int TAtariDisk::readMedium(ushort n, uchar* buf) {
    if (DiskType != dtRealDisk) {
        std::memset(buf, 0, BPS);
    }
    ++sectorReads;
    return layer->ReadSector(n, buf);
}

// Outside a command the write is one of its own: committed at once, and
// volumes' tables kept for writing are read again after it.
int TAtariDisk::writeMedium(ushort n, const uchar* buf) {
    const bool alone = !layer->InTransaction();
    if (recoveryFailed) {
        writeErrno = EACCES;
        return 0;
    }
    if (!written[n]) {
        written[n] = true;
        writtenList.push_back(n);
    }
    if (alone) {
        ++epoch;
    }
    if (alone && askingDrive != nullptr) {
        askingDrive->SetQuietReads(true);
    }
    const int ok = layer->WriteSector(n, buf);
    if (askingDrive != nullptr) {
        askingDrive->SetQuietReads(false);
    }
    if (!ok) {
        writeErrno = layer->LastError() != 0 ? layer->LastError() : EIO;
        if (alone) {
            noteCommit();
        }
        return 0;
    }
    return 1;
}

// --- commands ---------------------------------------------------------------------

void TAtariDisk::beginCommand() {
    if (layer == nullptr) {
        return;
    }
    if (!layer->InTransaction()) {
        ++epoch;
        filesVerdict = -1;
        commitText.clear();
        commitRestored = true;
    }
    layer->Begin();
}

// What the last commit that failed said, for ReportWriteError: a journal's
// words (a medium in memory has nothing to say that outlives the program).
void TAtariDisk::noteCommit() {
    const TCommitReport& r = layer->LastCommit();
    if (!r.ok && dynamic_cast<const TRollbackJournal*>(step.get()) != nullptr) {
        commitText = r.text;
        commitRestored = r.restored;
    }
}

// Writes forgotten or refused: the volume's tables are read again from what the
// layer holds now.
void TAtariDisk::afterFailure() {
    ++epoch;
    if (volume != nullptr) {
        TSectorState kept = SaveSectorState();
        volume->Reload();
        RestoreSectorState(kept);
    }
}

int TAtariDisk::endCommand(int ok) {
    if (layer == nullptr || !layer->InTransaction()) {
        return 0;
    }
    if (!ok) {
        layer->Abort();
        afterFailure();
        return 0;
    }
    if (layer->Depth() > 1) {
        return layer->Commit();
    }
    // The commit's reads of what it replaces are not asked about.
    if (askingDrive != nullptr) {
        askingDrive->SetQuietReads(true);
    }
    const int committed = layer->Commit();
    if (askingDrive != nullptr) {
        askingDrive->SetQuietReads(false);
    }
    if (!committed) {
        writeErrno = layer->LastError() != 0 ? layer->LastError() : EIO;
        noteCommit();
        afterFailure();
    }
    return committed;
}

std::vector<ushort> TAtariDisk::ChangedSectors() const {
    return layer != nullptr ? layer->ChangedSectors() : std::vector<ushort>{};
}

// Few sectors are sorted; many are read off in order from their flags.
std::vector<ushort> TAtariDisk::TakeWrittenSectors() {
    std::vector<ushort> out;
    out.swap(writtenList);
    if (out.size() > written.size() / 16) {
        out.clear();
        for (std::size_t n = 1; n < written.size(); ++n) {
            if (written[n]) {
                out.push_back(static_cast<ushort>(n));
                written[n] = false;
            }
        }
        return out;
    }
    for (ushort n : out) {
        written[n] = false;
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The disk's one transaction, opened here and never committed: every command
// is a level within it.
void TAtariDisk::KeepWritesInMemory() {
    if (layer != nullptr && !dryRun) {
        dryRun = true;
        beginCommand();
    }
}

int TAtariDisk::ReadSect(ushort n) {
    if (n == 0 || n > MaxSect || layer == nullptr) {
        return 0;
    }
    bufferCurrent = 0;
    if (!readMedium(n, SectBuf)) {
        return 0;
    }
    bufferCurrent = 1;
    // The volume decodes the links of the sector now current.
    SetCurSector(n);
    if (volume != nullptr) {
        volume->DecodeLinks(SectBuf, SectInfo);
    }
    return 1;
}

int TAtariDisk::PeekSect(ushort n, uchar* buf) {
    if (n == 0 || n > MaxSect || layer == nullptr) {
        std::memset(buf, 0, BPS);
        return 0;
    }
    return readMedium(n, buf);
}

int TAtariDisk::GoToSector(ushort n) {
    if (ReadSect(n)) {
        return 1;
    }
    if (n == 0 || n > MaxSect || device == nullptr || DiskType == dtRealDisk || GetSectorStatus(n).Readable()) {
        return 0;
    }
    // The read left the medium's bytes of the sector, or zeros: they are shown,
    // with their links as they stand, never written back (bufferCurrent is 0).
    // The volume decodes the links of the sector now current.
    SetCurSector(n);
    if (volume != nullptr) {
        volume->DecodeLinks(SectBuf, SectInfo);
    }
    return 1;
}

int TAtariDisk::ReadNext() {
    return CurrentSector < MaxSect ? GoToSector(static_cast<ushort>(CurrentSector + 1)) : 0;
}

int TAtariDisk::ReadPrev() {
    return CurrentSector > 1 ? GoToSector(static_cast<ushort>(CurrentSector - 1)) : 0;
}

TSectorStatusCounts TAtariDisk::CountSectorStatus() const {
    return device != nullptr ? countSectorStatus(*device) : TSectorStatusCounts{};
}

bool TAtariDisk::KeepsSectorStatus() const {
    return device != nullptr && (sectorStatusOf(*device) != nullptr || device->HeldSectors() < device->SectorCount());
}

int TAtariDisk::WriteSect(ushort n) {
    if (n == 0 || n > MaxSect || layer == nullptr) {
        return 0;
    }
    return writeMedium(n, SectBuf);
}

void TAtariDisk::ReportWriteError() const {
    if (device != nullptr && device->NeverWritten()) {
        refuseKind();
        return;
    }
    if (!commitText.empty() && (!commitRestored || writeErrno == EWOULDBLOCK)) {
        putMessage(commitText.c_str(), mfError | mfOKButton);
        return;
    }
    putMessage(mfError | mfOKButton, "Error %d: Cannot write image file %s", writeErrno, imgFileName.c_str());
}

void TAtariDisk::refuseKind() const {
    putMessage(mfError | mfOKButton,
               "%s images are read, never written; an ATR image made of this one (Copy disk, kvdisk convert) can be.",
               device->KindName());
}

std::vector<TFinding> TAtariDisk::CheckVolume() {
    TSectorState kept = SaveSectorState();
    std::vector<TFinding> findings = volume->Check();
    RestoreSectorState(kept);
    return findings;
}

// A medium that keeps its sectors' status describes every sector, so that the
// status of one is not left on the line when the next has none. A sector that
// failed to read by its status is not described by its bytes, which are the
// medium's guess or none: its number and its status are all that is known.
bool TAtariDisk::DescribeCurrentSector(TSectorDescription& out) const {
    out = TSectorDescription{};
    const TSectorStatus sectorStatus = GetSectorStatus(CurrentSector);
    const bool unread = !bufferCurrent && !sectorStatus.Readable();
    const bool described = unread ? false : volume->DescribeSector(CurrentSector, SectInfo, out);
    if (unread) {
        out.first = formatted(" Sector no. : %3.3X", static_cast<unsigned>(CurrentSector));
    }
    const std::string status = sectorStatusText(sectorStatus);
    if (!status.empty()) {
        out.second += (out.second.empty() ? " " : "    ") + std::string("Sector status : ") + status;
    }
    return described || unread || KeepsSectorStatus();
}

// --- reading, by the volume -------------------------------------------------------

namespace {

bool hasDeletedEntry(const TDirColl& entries) {
    for (ccIndex i = 0; i < entries.getCount(); ++i) {
        if (static_cast<uchar>(entries.at(i)->State) & fsDeleted) return true;
    }
    return false;
}

}  // namespace

// A listing with deleted entries tells what each still has of its file; the
// volume's checker reads the disk for it, and the sector buffer and the
// current sector stay as the listing left them.
int TAtariDisk::ReadDir(int showDeleted, int firstSector) {
    listing.entries->freeAll();
    listing.entries->pack();
    listing.fileCount = 0;
    listing.withDeleted = false;
    const int listed = volume->ReadDir(showDeleted, static_cast<unsigned>(firstSector));
    listing.withDeleted = showDeleted == 1 && hasDeletedEntry(*listing.entries);
    if (listed && listing.withDeleted) {
        const TSectorState kept = SaveSectorState();
        volume->AssessDeleted();
        RestoreSectorState(kept);
    }
    return listed;
}

// The VTOC of Atari DOS 2.x as the design loads it; on another volume its
// sector map, where it has one.
int TAtariDisk::ReadVTOC() {
    AdosVolume* a = ados();
    return a != nullptr ? a->ReadVTOC() : volume->LoadMap();
}

const uchar* TAtariDisk::GetVTOC() const {
    static const uchar none[vtocTableLen] = {};
    AdosVolume* a = ados();
    return a != nullptr ? a->VTOC() : none;
}

int TAtariDisk::UsedSect(ushort s) const {
    AdosVolume* a = ados();
    return a != nullptr ? a->UsedSect(s) : 0;
}

int TAtariDisk::TraceFile() {
    return SectInfo.Next == 0 ? 0 : GoToSector(SectInfo.Next);
}

ushort TAtariDisk::GetFileNo() const {
    return SectInfo.FileNo < listing.fileCount ? SectInfo.FileNo : static_cast<ushort>(dirEntryCount);
}

ushort TAtariDisk::GetUsedBytes() const {
    return SectInfo.FileNo > listing.fileCount ? 0 : SectInfo.UsedBytes;
}

int TAtariDisk::InDirectory() const {
    return volume->IsDirectorySector(CurrentSector);
}

// --- Atari DOS 2.x writing, by its volume ---------------------------------------------

int TAtariDisk::ADos_Alloc() {
    AdosVolume* a = ados();
    return a != nullptr ? a->Alloc() : 0;
}

int TAtariDisk::ADos_WriteVTOC() {
    AdosVolume* a = ados();
    TWriteCommand command(*this);
    return command.Finish(a != nullptr ? a->WriteVTOC() : 0);
}

int TAtariDisk::ADos_DirFind(const char* name) {
    AdosVolume* a = ados();
    return a != nullptr ? a->DirFind(name) : -1;
}

int TAtariDisk::ADos_DeleteFile(TFile* file) {
    AdosVolume* a = ados();
    TWriteCommand command(*this);
    return command.Finish(a != nullptr ? a->DeleteFile(file) : 0);
}

int TAtariDisk::ADos_Fits(std::uint64_t bytes, const TFile* replaced) {
    AdosVolume* a = ados();
    return a != nullptr ? a->Room(bytes, replaced).fits : 0;
}

// --- SpartaDOS, by its volume ------------------------------------------------------------

const TSpartaInfo& TAtariDisk::GetSparta() const {
    static const TSpartaInfo none{};
    SpartaVolume* s = sparta();
    return s != nullptr ? s->Info() : none;
}

int TAtariDisk::Sparta_ReadBootSectors() {
    SpartaVolume* s = sparta();
    return s != nullptr ? s->ReadBootSectors() : 0;
}

int TAtariDisk::Sparta_ReadDir(int showDeleted, int firstSector) {
    SpartaVolume* s = sparta();
    return s != nullptr ? s->ReadDir(showDeleted, static_cast<unsigned>(firstSector)) : 0;
}

int TAtariDisk::Sparta_ReadFileChunk(ushort map, std::uint32_t length, std::uint32_t offset, std::uint32_t count,
                                     uchar* buf) {
    SpartaVolume* s = sparta();
    return s != nullptr ? s->ReadFileChunk(map, length, offset, count, buf) : 0;
}

int TAtariDisk::Sparta_CopyOutFile(ushort map, std::uint32_t length, int /*text*/, int /*toFile*/,
                                   const char* path) {
    SpartaVolume* s = sparta();
    return s != nullptr ? s->CopyOutFile(map, length, path) : 0;
}

void TAtariDisk::Sparta_NormalizeFn(const char* src, char* name, char* ext) {
    SpartaVolume::NormalizeFn(src, name, ext);
}

ushort TAtariDisk::Sparta_AllocSector(int dataFlag) {
    SpartaVolume* s = sparta();
    TWriteCommand command(*this);
    const ushort got = s != nullptr ? s->AllocSector(dataFlag) : 0;
    return command.Finish(got != 0) ? got : 0;
}

int TAtariDisk::Sparta_FreeSect(ushort sector) {
    SpartaVolume* s = sparta();
    TWriteCommand command(*this);
    return command.Finish(s != nullptr ? s->FreeSect(sector) : 0);
}

int TAtariDisk::Sparta_ReleaseSectors(ushort map) {
    SpartaVolume* s = sparta();
    TWriteCommand command(*this);
    return command.Finish(s != nullptr ? s->ReleaseSectors(map) : 0);
}

int TAtariDisk::Sparta_ExpandMap(ushort map, std::uint32_t length, std::uint32_t added) {
    SpartaVolume* s = sparta();
    TWriteCommand command(*this);
    return command.Finish(s != nullptr ? s->ExpandMap(map, length, added) : 0);
}

int TAtariDisk::Sparta_WriteFileChunk(ushort map, std::uint32_t length, std::uint32_t offset, std::uint32_t count,
                                      const uchar* buf) {
    SpartaVolume* s = sparta();
    TWriteCommand command(*this);
    return command.Finish(s != nullptr ? s->WriteFileChunk(map, length, offset, count, buf) : 0);
}

// A copy that does not end whole is forgotten whole: the map and the length
// are as they were given.
int TAtariDisk::Sparta_CopyInFile(ushort* map, std::uint32_t* length, int /*text*/, int /*fromFile*/,
                                  const char* pcPath) {
    SpartaVolume* s = sparta();
    const ushort givenMap = *map;
    const std::uint32_t givenLength = *length;
    TWriteCommand command(*this);
    if (command.Finish(s != nullptr ? s->CopyInFile(map, length, pcPath) : 0)) {
        return 1;
    }
    *map = givenMap;
    *length = givenMap != 0 ? givenLength : 0;
    return 0;
}

void TAtariDisk::Sparta_UpdateTime(uchar* entry) {
    SpartaVolume::UpdateTime(entry);
}

int TAtariDisk::Sparta_AddFile(const char* pcPath, const char* name) {
    SpartaVolume* s = sparta();
    TWriteCommand command(*this);
    return command.Finish(s != nullptr ? s->AddFile(pcPath, name) : 0);
}

int TAtariDisk::Sparta_DeleteFile(TFile* file) {
    SpartaVolume* s = sparta();
    const signed char state = file != nullptr ? file->State : 0;
    TWriteCommand command(*this);
    const int done = command.Finish(s != nullptr ? s->DeleteFile(file) : 0);
    if (!done && file != nullptr) {
        file->State = state;
    }
    return done;
}

int TAtariDisk::Sparta_Fits(std::uint64_t bytes, const TFile* replaced) {
    SpartaVolume* s = sparta();
    return s != nullptr ? s->Room(bytes, replaced).fits : 0;
}
