// dcmtoatr: converts a DCM (Disk Communicator) archive into an ATR disk image.
//
// Korvan starts it as `dcmtoatr -q infile outfile` and takes status 0 for a written image.
// Progress goes to standard output (none with -q); a failure is one line on standard
// error, and warnings follow a success there. The image replaces outfile only once the
// whole archive has been decoded (see replaceOutput), so a failure never leaves a partial
// or emptied outfile behind.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dcmdecode.h"
#include "fileio.h"
#include "tools/common/standard.h"

namespace {

constexpr int kStatusDone = 0;
constexpr int kStatusUsage = 1;
constexpr int kStatusUnreadable = 2;
constexpr int kStatusDamaged = 3;
constexpr int kStatusUnwritable = 4;

const char kUsage[] =
    "Usage: dcmtoatr [-q] infile [infile2 ...] outfile\n"
    "Converts a DCM (Disk Communicator) archive into an ATR disk image.\n"
    "  -q         no progress output\n"
    "  -h, --help show this help and end\n"
    "  --version  show the version and end\n"
    "  infile   the archive; the later parts of a split archive follow in order\n"
    "           (or are joined to the first part into one file beforehand)\n"
    "  outfile  the ATR image; an existing file is replaced once the whole image\n"
    "           has been decoded, and is left as it was after any failure\n"
    "Sectors that the archive leaves out are zero; single and double density\n"
    "images have at least 720 sectors, enhanced density images 1040.\n"
    "Exit status:\n"
    "  0  the whole image was written\n"
    "  1  wrong arguments, or outfile is one of the infiles\n"
    "  2  an infile cannot be read or is not a DCM archive\n"
    "  3  the archive is damaged, truncated or incomplete\n"
    "  4  outfile cannot be written\n";

struct Options {
  bool quiet = false;
  std::vector<std::string> inputs;
  std::string output;
};

// Options come before the files; "--" ends them.
bool parseArgs(int argc, char **argv, Options &opt) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
    if (strcmp(argv[i], "--") == 0) {
      ++i;
      break;
    }
    if (strcmp(argv[i], "-q") != 0) return false;
    opt.quiet = true;
  }
  if (argc - i < 2) return false;
  for (; i < argc - 1; ++i) opt.inputs.push_back(argv[i]);
  opt.output = argv[argc - 1];
  return true;
}

// What is wrong with a command line that parseArgs refused.
const char *usageError(int argc, char **argv) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
    if (strcmp(argv[i], "--") == 0) {
      ++i;
      break;
    }
    if (strcmp(argv[i], "-q") != 0) return "unknown option";
  }
  return argc - i == 0 ? "missing infile and outfile" : "missing outfile";
}

int report(const std::string &file, const std::string &what, int status) {
  fprintf(stderr, "dcmtoatr: %s: %s\n", file.c_str(), what.c_str());
  return status;
}

void printPasses(const std::vector<dcm::PassInfo> &passes, size_t from) {
  for (size_t i = from; i < passes.size(); ++i) {
    const dcm::PassInfo &p = passes[i];
    if (p.records == 0)
      printf("  pass %d: no sectors\n", p.number);
    else
      printf("  pass %d: %d sector%s, %d to %d\n", p.number, p.records, p.records == 1 ? "" : "s",
             p.firstSector, p.lastSector);
  }
}

int statusOf(dcm::Fault fault) {
  return fault == dcm::Fault::kNotDcm ? kStatusUnreadable : kStatusDamaged;
}

}  // namespace

int main(int argc, char **argv) {
  if (tools::Asked asked = tools::standardOption(argc, argv, true); asked != tools::Asked::nothing)
    return tools::answer(asked, "dcmtoatr", kUsage);
  Options opt;
  if (!parseArgs(argc, argv, opt)) {
    // As kvdisk tells a usage error: what is wrong, and where the help is.
    fprintf(stderr, "dcmtoatr: %s\nTry 'dcmtoatr --help'.\n", usageError(argc, argv));
    return kStatusUsage;
  }
  const std::string target = dcmfile::outputTarget(opt.output);

  // One part in memory at a time; each is checked against the outfile before anything
  // is written.
  dcm::Decoder decoder;
  for (size_t i = 0; i < opt.inputs.size(); ++i) {
    const std::string &name = opt.inputs[i];
    if (decoder.state() == dcm::Decoder::State::kFinished)
      return report(name, "the archive already ended in " + opt.inputs[i - 1], kStatusUsage);
    if (!opt.quiet) printf("Reading %s\n", name.c_str());
    dcmfile::Input part;
    std::string error;
    if (!dcmfile::readInput(name, part, error)) return report(name, error, kStatusUnreadable);
    if (dcmfile::isSameFile(part, target))
      return report(opt.output, "is also an input file; it is not overwritten", kStatusUsage);
    const size_t passesBefore = decoder.passes().size();
    if (decoder.decodePart(part.bytes.data(), part.bytes.size()) == dcm::Decoder::State::kFailed)
      return report(name, decoder.error(), statusOf(decoder.fault()));
    if (!opt.quiet) printPasses(decoder.passes(), passesBefore);
  }
  if (decoder.finish() == dcm::Decoder::State::kFailed)
    return report(opt.inputs.back(), decoder.error(), statusOf(decoder.fault()));

  std::string error;
  if (!dcmfile::replaceOutput(target, decoder.atr(), error))
    return report(opt.output, error, kStatusUnwritable);
  for (const std::string &w : decoder.warnings())
    fprintf(stderr, "dcmtoatr: warning: %s\n", w.c_str());
  if (!opt.quiet)
    printf("Wrote %s: %d sectors of %d bytes (%s density)\n", opt.output.c_str(),
           decoder.sectorCount(), decoder.sectorSize(), decoder.densityName());
  return kStatusDone;
}
