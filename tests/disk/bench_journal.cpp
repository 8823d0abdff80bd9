// What a commit through the rollback journal costs: 16 MB of sectors written
// onto a 65535 x 256 image through the write-back layer and committed (journal
// written and synced, the sectors in place, the image synced, the journal
// removed), next to cp of the same bytes and cp followed by a sync of the copy.
// x_cp and x_cp_sync give each commit's time in units of those.
//
// Two containers: the image file as it stands (a system call per sector) and one
// that moves a run of adjacent sectors in one call, as the file containers do
// once they override ReadSectors and WriteSectors. Two volumes: a fresh one
// (the old contents are zeros, which the journal keeps as fill runs) and a full
// one (every old sector different, the journal as large as the data).
#include "disk/imagefile.h"
#include "disk/imagelayout.h"
#include "disk/journal.h"
#include "disk/writeback.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/tempdir.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

using namespace imgbuild;

namespace {

constexpr unsigned volumeSectors = 65535;
constexpr unsigned bps = 256;
constexpr std::uint32_t fileBytes = 16 * 1000 * 1000;
constexpr unsigned dataSectors = fileBytes / bps;
constexpr unsigned firstData = 4;

using Clock = std::chrono::steady_clock;

// The image file as a container that moves runs of sectors from 4 on (which lie
// one after another) in one pread or pwrite.
class RunsImageFile final : public TSectorDevice {
public:
    explicit RunsImageFile(const std::string& path) : sectors(path.c_str()), fd(open(path.c_str(), O_RDWR | O_CLOEXEC)) {}
    ~RunsImageFile() override { close(fd); }
    ushort SectorCount() const override { return sectors.SectorCount(); }
    ushort BytesPerSector() const override { return sectors.BytesPerSector(); }
    bool IsReadOnly() const override { return sectors.IsReadOnly(); }
    int ReadSector(ushort n, uchar* buf) override { return sectors.ReadSector(n, buf); }
    int WriteSector(ushort n, const uchar* buf) override { return sectors.WriteSector(n, buf); }
    int LastError() const override { return error != 0 ? error : sectors.LastError(); }
    int ReadSectors(ushort first, unsigned count, uchar* buf) override {
        if (first < firstData) return TSectorDevice::ReadSectors(first, count, buf);
        return move(first, count, buf, true);
    }
    int WriteSectors(ushort first, unsigned count, const uchar* buf) override {
        if (first < firstData) return TSectorDevice::WriteSectors(first, count, buf);
        return move(first, count, const_cast<uchar*>(buf), false);
    }

private:
    int move(ushort first, unsigned count, uchar* buf, bool read) {
        const std::size_t len = std::size_t{count} * bps;
        const off_t at = static_cast<off_t>(sectorPlace(first, atrHeaderLen, bps).offset);
        for (std::size_t done = 0; done < len;) {
            ssize_t n = read ? pread(fd, buf + done, len - done, at + static_cast<off_t>(done))
                             : pwrite(fd, buf + done, len - done, at + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = n < 0 ? errno : EIO;
                return 0;
            }
            done += static_cast<std::size_t>(n);
        }
        return 1;
    }

    TImageFile sectors;
    int fd;
    int error = 0;
};

int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return status;
}

void syncFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    fdatasync(fd);
    close(fd);
}

struct Files {
    kvtest::TempDir dir{"korvan-bench-journal"};
    kvtest::TempDir state{"korvan-bench-state"};
    Bytes freshVolume;
    Bytes fullVolume;
    Bytes data = patternBytes(fileBytes);
    std::string image = dir.file("volume.atr");
    std::string pcFile = dir.file("big.dat");
    std::string cpTarget = dir.file("copy.dat");
    double cpSeconds = 0;
    double cpSyncSeconds = 0;

    Files() {
        setenv("XDG_STATE_HOME", state.path().c_str(), 1);
        freshVolume = DiskImage(bps, volumeSectors).atr();
        DiskImage full(bps, volumeSectors);
        Bytes noise = patternBytes(std::size_t{bps} * volumeSectors, 7);
        for (unsigned n = 1; n <= volumeSectors; ++n) std::copy_n(noise.data() + std::size_t{n - 1} * bps, bps, full.sector(n));
        fullVolume = full.atr();
        kvtest::writeBytes(pcFile, data);
        syncFile(pcFile);
        cpSeconds = median([&] { return run({"cp", pcFile, cpTarget}) == 0; });
        cpSyncSeconds = median([&] { return run({"cp", pcFile, cpTarget}) == 0 && (syncFile(cpTarget), true); });
    }

    // The median of seven runs, the copy removed and the disk quiet before each.
    template <class Body>
    double median(Body body) {
        std::vector<double> t;
        for (int i = 0; i < 7; ++i) {
            unlink(cpTarget.c_str());
            sync();
            auto start = Clock::now();
            if (!body()) return 0;
            t.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    }
};

Files& files() {
    static Files f;
    return f;
}

template <class Container>
void commit16MB(benchmark::State& state, const Bytes& volume) {
    Files& f = files();
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kvtest::writeBytes(f.image, volume);
        syncFile(f.image);
        sync();
        state.ResumeTiming();
        auto start = Clock::now();
        Container container(f.image);
        TRollbackJournal journal(imageJournalPlace(f.image));
        journal.Recover(container);
        TWriteBack layer(container, journal);
        TTransaction tx(layer);
        for (unsigned i = 0; i < dataSectors; ++i) {
            layer.WriteSector(static_cast<ushort>(firstData + i), f.data.data() + std::size_t{i} * bps);
        }
        if (!tx.Commit()) {
            state.SkipWithError(layer.LastCommit().text.c_str());
            return;
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double each = seconds / static_cast<double>(state.iterations());
    state.counters["x_cp"] = f.cpSeconds > 0 ? each / f.cpSeconds : 0;
    state.counters["x_cp_sync"] = f.cpSyncSeconds > 0 ? each / f.cpSyncSeconds : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fileBytes);
}

// The image file as it stands, opened by a path of either kind.
class ImageFile final : public TSectorDevice {
public:
    explicit ImageFile(const std::string& path) : file(path.c_str()) {}
    ushort SectorCount() const override { return file.SectorCount(); }
    ushort BytesPerSector() const override { return file.BytesPerSector(); }
    bool IsReadOnly() const override { return file.IsReadOnly(); }
    int ReadSector(ushort n, uchar* buf) override { return file.ReadSector(n, buf); }
    int WriteSector(ushort n, const uchar* buf) override { return file.WriteSector(n, buf); }
    int LastError() const override { return file.LastError(); }

private:
    TImageFile file;
};

void BM_Commit16MB_FreshVolume_SectorCalls(benchmark::State& state) {
    commit16MB<ImageFile>(state, files().freshVolume);
}
void BM_Commit16MB_FreshVolume_RunCalls(benchmark::State& state) {
    commit16MB<RunsImageFile>(state, files().freshVolume);
}
void BM_Commit16MB_FullVolume_SectorCalls(benchmark::State& state) {
    commit16MB<ImageFile>(state, files().fullVolume);
}
void BM_Commit16MB_FullVolume_RunCalls(benchmark::State& state) {
    commit16MB<RunsImageFile>(state, files().fullVolume);
}
BENCHMARK(BM_Commit16MB_FreshVolume_SectorCalls)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Commit16MB_FreshVolume_RunCalls)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Commit16MB_FullVolume_SectorCalls)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Commit16MB_FullVolume_RunCalls)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baselines: cp itself, started without a shell, and cp with the copy synced.
void cp16MB(benchmark::State& state, bool andSync) {
    Files& f = files();
    for (auto _ : state) {
        state.PauseTiming();
        unlink(f.cpTarget.c_str());
        state.ResumeTiming();
        if (run({"cp", f.pcFile, f.cpTarget}) != 0) {
            state.SkipWithError("cp failed");
            return;
        }
        if (andSync) syncFile(f.cpTarget);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fileBytes);
}
void BM_Cp16MB(benchmark::State& state) {
    cp16MB(state, false);
}
void BM_CpAndSync16MB(benchmark::State& state) {
    cp16MB(state, true);
}
BENCHMARK(BM_Cp16MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpAndSync16MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
