#include "kvdisk/mountmedium.h"

#include <cerrno>
#include <cstring>

#include "disk/container.h"
#include "disk/imagelock.h"
#include "disk/journal.h"
#include "disk/writeback.h"

namespace {

// The write-back layer as the disk's device: the disk owns this, the medium the rest.
class TLayerDevice final : public TSectorDevice {
public:
    explicit TLayerDevice(std::unique_ptr<TWriteBack> l) : layer(std::move(l)) {}

    ushort SectorCount() const override { return layer->SectorCount(); }
    ushort HeldSectors() const override { return layer->HeldSectors(); }
    ushort BytesPerSector() const override { return layer->BytesPerSector(); }
    bool IsReadOnly() const override { return layer->IsReadOnly(); }
    const char* KindName() const override { return layer->KindName(); }
    TSectorStatus SectorStatus(ushort n) const override { return layer->SectorStatus(n); }
    int ReadSector(ushort n, uchar* buf) override { return layer->ReadSector(n, buf); }
    int ReadSectors(ushort first, unsigned count, uchar* buf) override {
        return layer->ReadSectors(first, count, buf);
    }
    int WriteSector(ushort n, const uchar* buf) override { return layer->WriteSector(n, buf); }
    int WriteSectors(ushort first, unsigned count, const uchar* buf) override {
        return layer->WriteSectors(first, count, buf);
    }
    int LastError() const override { return layer->LastError(); }

    TWriteBack& Layer() { return *layer; }

private:
    std::unique_ptr<TWriteBack> layer;
};

std::string openText(const std::string& path, const TContainerOpen& opened) {
    switch (opened.status) {
        case TContainerOpen::Status::opened: return "";
        case TContainerOpen::Status::cannotOpen: return path + ": " + std::strerror(opened.error);
        case TContainerOpen::Status::badHeader: return path + ": not a valid ATR image";
        case TContainerOpen::Status::notDiskImage: return path + " is not a disk image";
        case TContainerOpen::Status::held: return heldElsewhereText(path);
    }
    return path + ": cannot be opened";
}

}  // namespace

TMountMedium::TMountMedium(const std::string& image, bool readOnly) : path(image) {
    if (!readOnly) {
        hold = std::make_unique<TImageHold>(path);
        if (!hold->ok()) {
            error = hold->error() == EWOULDBLOCK
                        ? "The image " + path + " is open for writing in another program: close it there first."
                        : path + ": " + std::strerror(hold->error());
            return;
        }
    }
    TContainerOpen opened = openContainer(path.c_str(), true);
    if (opened.status != TContainerOpen::Status::opened) {
        error = openText(path, opened);
        return;
    }
    container = std::move(opened.device);
    if (container->HeldSectors() < container->SectorCount()) {
        error = "The image " + path + " is cut short: it holds " + std::to_string(container->HeldSectors()) +
                " of its " + std::to_string(container->SectorCount()) + " sectors";
        return;
    }
    journal = std::make_unique<TRollbackJournal>(imageJournalPlace(path));
    const TRecoveryReport r = journal->Recover(*container);
    if (r.kind == TRecoveryReport::Kind::Failed) {
        error = r.text;
        return;
    }
    recovered = r.text;
    auto device = std::make_unique<TLayerDevice>(std::make_unique<TWriteBack>(*container, *journal));
    layer = &device->Layer();
    disk = std::make_unique<TAtariDisk>(std::move(device), path.c_str());
    if (!*disk) {
        disk.reset();
        error = path + ": its sectors are of a size that no Atari disk has";
    }
}

TMountMedium::~TMountMedium() {
    if (layer != nullptr && layer->InTransaction()) {
        layer->Abort();
    }
    disk.reset();
}

void TMountMedium::Begin() {
    flushText.clear();
    layer->Begin();
}

// A compressed image takes its changes in memory: they reach its file, whole,
// at its Flush.
int TMountMedium::Commit() {
    if (!layer->Commit()) return 0;
    if (!container->Flush()) {
        const int err = container->LastError() != 0 ? container->LastError() : EIO;
        flushText = "Writing " + path + " failed: " + std::strerror(err);
        return 0;
    }
    // A compressed image is written anew whole: the new file is held in its turn.
    if (hold != nullptr && hold->Stale()) {
        auto again = std::make_unique<TImageHold>(path);
        if (again->ok()) hold = std::move(again);
    }
    return 1;
}

void TMountMedium::Abort() {
    if (layer->InTransaction()) {
        layer->Abort();
    }
}

std::string TMountMedium::CommitText() const {
    if (!flushText.empty()) return flushText;
    return layer != nullptr ? layer->LastCommit().text : std::string();
}
