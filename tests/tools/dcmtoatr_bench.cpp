// dcmtoatr on an archive of an enhanced density disk with a record for every one of its
// 1040 sectors, next to `cp` of a file of the image's size (the cost of starting a
// program and writing those bytes).
#include <benchmark/benchmark.h>

#include "dcmtoatr_encoder.h"
#include "run_program.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"

namespace {

struct Files {
  kvtest::TempDir dir;
  std::string archive = dir.file("disk.dcm");
  std::string image = dir.file("disk.atr");
  std::string out = dir.file("out.atr");
  size_t archiveSize = 0, imageSize = 0;
  Files() {
    // Random sectors, sectors of runs, small changes and DOS data sectors in turn, so
    // that every method is decoded; several passes as a real archive has.
    dcmtest::Disk disk;
    disk.density = dcmtest::kEnhanced;
    unsigned x = 7;
    std::string previous(128, '\x01');
    for (int n = 1; n <= 1040; ++n) {
      std::string s(128, '\0');
      for (size_t i = 0; i < s.size(); ++i) {
        x = x * 1103515245u + 12345u;
        switch (n % 4) {
          case 0:
            s[i] = static_cast<char>(x >> 16);
            break;
          case 1:
            s[i] = static_cast<char>(1 + i / 16);
            break;
          case 2:
            s[i] = i < 10 ? static_cast<char>(x >> 16) : previous[i];
            break;
          default:
            s[i] = i < 124 ? '\x20' : static_cast<char>(n);
            break;
        }
      }
      disk.sectors.push_back(s);
      previous = s;
    }
    dcmtest::EncodeOptions options;
    options.sectorsPerPass = 300;
    const std::string bytes = dcmtest::Encode(disk, options).Joined();
    kvtest::writeFile(archive, bytes);
    const std::string atr = dcmtest::ExpectedAtr(disk);
    kvtest::writeFile(image, atr);
    archiveSize = bytes.size();
    imageSize = atr.size();
  }
};

Files &files() {
  static Files f;
  return f;
}

void run(benchmark::State &state, const std::string &program,
         const std::vector<std::string> &argv) {
  for (auto _ : state) {
    tooltest::RunResult r = tooltest::RunProgram(program, argv, "/dev/null");
    if (r.status != 0) state.SkipWithError(("status " + std::to_string(r.status)).c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(files().imageSize));
  state.counters["archive_bytes"] = static_cast<double>(files().archiveSize);
}

void BM_Cp1040SectorImage(benchmark::State &s) {
  run(s, "/bin/cp", {"cp", files().image, files().out});
}
void BM_Dcmtoatr1040Sectors(benchmark::State &s) {
  run(s, DCMTOATR_PATH, {"dcmtoatr", "-q", files().archive, files().out});
}

BENCHMARK(BM_Cp1040SectorImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dcmtoatr1040Sectors)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
