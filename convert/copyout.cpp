// The walks themselves belong to the disk's volume (TVolume::ReadFile); here
// they write into a PC file.
#include "convert/copyout.h"

#include "convert/pcfile.h"
#include "disk/disk.h"

namespace {

// A PC file as the place where a volume puts a file's bytes.
class TWriterSink final : public TByteSink {
public:
    explicit TWriterSink(TPcFileWriter& w) : out(w) {}
    bool write(const uchar* bytes, std::size_t n) override { return out.write(bytes, n); }

private:
    TPcFileWriter& out;
};

// The return after the switch covers a value outside the three enumerators and treats it as a
// failed read, so it can't pass for a finished copy.
CopyEnd endOf(TReadEnd end) {
    switch (end) {
        case TReadEnd::done: return CopyEnd::done;
        case TReadEnd::readFailed: return CopyEnd::readFailed;
        case TReadEnd::writeFailed: return CopyEnd::writeFailed;
    }
    return CopyEnd::readFailed;
}

// The sink only borrows out for the length of this call. The writer is left open, so done doesn't
// yet cover the close: the caller must close it and count a failure there as a failed write.
TCopyOut readInto(TAtariDisk& disk, const TFile& file, TPcFileWriter& out,
                  const std::function<void(std::uint32_t)>& progress) {
    TWriterSink sink(out);
    TFileRead r = disk.Volume().ReadFile(file, sink, progress);
    return TCopyOut{r.count, endOf(r.end)};
}

}  // namespace

TCopyOut copyFile(TAtariDisk& disk, const TFile& file, TPcFileWriter& out,
                  const std::function<void(std::uint32_t)>& progress) {
    return readInto(disk, file, out, progress);
}

TCopyOut copyAdosChain(TAtariDisk& disk, ushort first, TPcFileWriter& out,
                       const std::function<void(std::uint32_t)>& progress) {
    // A made-up entry lets a bare chain go through the same volume code as a listed file. Its
    // length is 0 because only the first sector is known here.
    TFile file(static_cast<char>(fsInUse), nullptr, nullptr, 0, 0, first);
    return readInto(disk, file, out, progress);
}

TCopyOut copySpartaFile(TAtariDisk& disk, ushort map, std::uint32_t length, TPcFileWriter& out) {
    // Here the last argument, the first sector in copyAdosChain, carries the sector map, and
    // length is in bytes. The nullptr below becomes an empty std::function, which must be tested
    // before it is called.
    TFile file(static_cast<char>(fsInUse), nullptr, nullptr, 0, length, map);
    return readInto(disk, file, out, nullptr);
}
