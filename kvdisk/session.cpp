#include "kvdisk/session.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "disk/sectordev.h"

// Reads and writes go to the image's device; the numbers of the sectors written
// are kept. In a dry run a write is kept here instead, and reads of that sector
// give it back.
class TWriteLog final : public TSectorDevice {
public:
    TWriteLog(std::unique_ptr<TSectorDevice> base, bool keep) : base_(std::move(base)), keep_(keep) {}

    ushort SectorCount() const override { return base_->SectorCount(); }
    ushort HeldSectors() const override { return base_->HeldSectors(); }
    ushort BytesPerSector() const override { return base_->BytesPerSector(); }
    bool IsReadOnly() const override { return base_->IsReadOnly(); }
    const char* KindName() const override { return base_->KindName(); }
    bool NeverWritten() const override { return base_->NeverWritten(); }
    TSectorStatus SectorStatus(ushort n) const override { return base_->SectorStatus(n); }
    int ReadSector(ushort n, uchar* buf) override {
        auto it = kept_.find(n);
        if (it == kept_.end()) return remember(base_->ReadSector(n, buf));
        std::copy(it->second.begin(), it->second.end(), buf);
        return 1;
    }
    int WriteSector(ushort n, const uchar* buf) override {
        if (!keep_) {
            if (!remember(base_->WriteSector(n, buf))) return 0;
        } else {
            if (IsReadOnly() || n == 0 || n > SectorCount()) {
                error_ = EROFS;
                return 0;
            }
            kept_[n].assign(buf, buf + BytesPerSector());
        }
        written_.insert(n);
        return 1;
    }
    // A dry run's writes stay here; the others reach the file (a compressed
    // image's) through the image's device.
    int Flush() override { return keep_ ? 1 : remember(base_->Flush()); }
    int LastError() const override { return error_ != 0 ? error_ : base_->LastError(); }

    std::set<unsigned> take() {
        std::set<unsigned> w;
        w.swap(written_);
        return w;
    }

private:
    int remember(int ok) {
        if (ok) error_ = 0;
        return ok;
    }

    std::unique_ptr<TSectorDevice> base_;
    bool keep_;
    std::map<unsigned, std::vector<uchar>> kept_;
    std::set<unsigned> written_;
    int error_ = 0;
};

TDiskSession::TDiskSession(const std::string& image, bool dryRun) : dryRun_(dryRun) {
    std::unique_ptr<TSectorDevice> base = TAtariDisk::openImage(image.c_str());
    if (base == nullptr) return;
    auto log = std::make_unique<TWriteLog>(std::move(base), dryRun);
    log_ = log.get();
    disk_ = std::make_unique<TAtariDisk>(std::move(log), image.c_str());
    if (!*disk_) {
        disk_.reset();
        log_ = nullptr;
    }
}

TDiskSession::~TDiskSession() = default;

std::vector<TSectorRun> TDiskSession::takeWritten() {
    if (log_ == nullptr) return {};
    std::set<unsigned> w = log_->take();
    return runsOf(std::vector<unsigned>(w.begin(), w.end()));
}
