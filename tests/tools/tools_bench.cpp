// Converts a 10 MB file with each converter and runs Brakken on a 64 KB file of
// many blocks, each next to `cat` of the same file (the cost of starting a
// program and copying the bytes through buffered streams).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "run_program.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"

namespace {

using tooltest::RunProgram;

struct Files {
  kvtest::TempDir dir{"korvan-tools"};
  std::string text = dir.file("text.atr");
  std::string binary = dir.file("many.xex");
  std::string out = dir.file("out");
  Files() {
    // 10 MB of Atari text: printable characters, graphics, inverse and end of line.
    std::string t(10 << 20, 'A');
    unsigned x = 1;
    for (char &c : t) {
      x = x * 1103515245u + 12345u;
      unsigned r = (x >> 16) % 64;
      c = static_cast<char>(r == 0 ? 0x9B : r < 40 ? 0x20 + r : (x >> 8) & 0xFF);
    }
    kvtest::writeFile(text, t);
    // 64 KB: 3276 separate blocks of 16 bytes, 4 bytes apart, so no two merge and
    // every block is compared with every earlier range.
    std::string b = "\xFF\xFF";
    for (unsigned start = 0x0400; start + 15 <= 0xFFFF && b.size() + 20 <= 65536; start += 20) {
      unsigned end = start + 15;
      b += {static_cast<char>(start & 0xFF), static_cast<char>(start >> 8),
            static_cast<char>(end & 0xFF), static_cast<char>(end >> 8)};
      b += std::string(16, static_cast<char>(start));
    }
    kvtest::writeFile(binary, b);
  }
};

Files &files() {
  static Files f;
  return f;
}

void run(benchmark::State &state, const std::string &program,
         std::vector<std::string> argv, const std::string &stdoutFile, const std::string &input) {
  for (auto _ : state) {
    tooltest::RunResult r = RunProgram(program, argv, stdoutFile);
    if (r.status != 0) state.SkipWithError(("status " + std::to_string(r.status)).c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kvtest::readFile(input).size()));
}

void BM_Cat10MB(benchmark::State &s) {
  run(s, "/bin/cat", {"cat", files().text}, files().out, files().text);
}
void BM_Tessaro10MB(benchmark::State &s) {
  run(s, TESSARO_PATH, {"tessaro", files().text, files().out}, "/dev/null", files().text);
}
void BM_Mildrun10MB(benchmark::State &s) {
  run(s, MILDRUN_PATH, {"mildrun", files().text, files().out}, "/dev/null", files().text);
}
void BM_Vendrel10MB(benchmark::State &s) {
  run(s, VENDREL_PATH, {"vendrel", files().text, files().out}, "/dev/null", files().text);
}
void BM_Cat64KB(benchmark::State &s) {
  run(s, "/bin/cat", {"cat", files().binary}, files().out, files().binary);
}
void BM_Brakken64KBManyBlocks(benchmark::State &s) {
  run(s, BRAKKEN_PATH, {"brakken", files().binary, files().out}, "/dev/null", files().binary);
}

BENCHMARK(BM_Cat10MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tessaro10MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mildrun10MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vendrel10MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cat64KB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Brakken64KBManyBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
