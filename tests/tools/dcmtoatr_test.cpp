// dcmtoatr end to end: arguments, archives, the image written, console texts and every
// exit status (0 written, 1 arguments, 2 unreadable or no DCM, 3 damaged, 4 unwritable).
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "dcmtoatr_encoder.h"
#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/tempdir.h"
#include "tool_case.h"

using tooltest::Bytes;
using tooltest::Case;

namespace {

// Compared byte for byte with the output of --help and -h, so a change to the tool's help text has
// to be made here too.
const std::string kUsage =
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

// A missing file name or an unknown option gives a line with the cause and then this hint, both on
// standard error. Other errors with status 1, such as an outfile that is also an infile, come
// without the hint.
const std::string kTryHelp = "Try 'dcmtoatr --help'.\n";

// Three passes, the second empty: sector 1, then sectors 5 and 6, all E5.
const std::string kThreePasses =
    Bytes({0xFA, 0x01, 0x01, 0x00, 0xC3, 0x00, 0x80, 0xE5, 0x45,  //
           0xFA, 0x02, 0x00, 0x00, 0x45,                          //
           0xFA, 0x83, 0x05, 0x00, 0xC3, 0x00, 0x80, 0xE5, 0xC6, 0x45});
// {in} and {out} stand for the case's file paths. The lines follow from the pass headers above:
// 01, 02 and 83 are passes 1, 2 and 3, with bit 7 marking the last, and 05 00 is the first sector,
// low byte first. Sectors 2 to 4 and 7 to 720 are not in the archive, yet the image has all 720.
const std::string kThreePassesProgress =
    "Reading {in}\n"
    "  pass 1: 1 sector, 1 to 1\n"
    "  pass 2: no sectors\n"
    "  pass 3: 2 sectors, 5 to 6\n"
    "Wrote {out}: 720 sectors of 128 bytes (single density)\n";

// Builds the expected image without the decoder: six zero sectors, of which 1, 5 and 6 are then
// filled. ExpectedAtr supplies the header and the zero sectors up to 720.
std::string ThreePassesImage() {
  dcmtest::Disk d;
  d.sectors.assign(6, std::string(128, '\0'));
  // Sector numbers start at 1 and the vector at 0, so sector 5 is sectors[4].
  for (int n : {1, 5, 6}) d.sectors[n - 1] = std::string(128, '\xE5');
  return dcmtest::ExpectedAtr(d);
}

// clang-format off
std::vector<Case> cases() {
  const std::string image = ThreePassesImage();
  const std::string keep = "an existing outfile stays as it was";
  // The header and first three sectors of a real ATR image, 16 + 3 * 128 = 400 bytes. The tool has
  // to refuse it by its first byte.
  const std::string atr = image.substr(0, 400);
  // Bit 7 is clear in 41, so this is a complete pass 1 that is not the last. Given alone it ends
  // with status 3; followed by a part that cannot be opened, with status 2.
  const std::string firstPart = Bytes({0xF9, 0x41, 0x01, 0x00, 0xC3, 0x00, 0x80, 0xE5, 0x45});
  // A row lists name, arguments, infile bytes, bytes of an outfile that exists beforehand,
  // standard output, standard error, exit status and the outfile expected afterwards; a closing
  // true asks for no outfile at all. Offsets in the messages count from 0: the truncated row keeps
  // 20 bytes, so its input ends at 0x14, two bytes into the C3 record that starts at 0x12. In the
  // damaged row the code 48 follows four header bytes, hence 0x4.
  return {
      {"ThreePassArchiveConvertsWithProgress", {"{in}", "{out}"}, kThreePasses, {},
       kThreePassesProgress, "", 0, image},
      {"QuietConvertsWithoutProgress", {"-q", "{in}", "{out}"}, kThreePasses, {}, "", "", 0, image},
      {"ExistingOutfileIsReplaced", {"-q", "{in}", "{out}"}, kThreePasses, keep, "", "", 0, image},
      {"DoubleDashEndsTheOptions", {"-q", "--", "{in}", "{out}"}, kThreePasses, {}, "", "", 0,
       image},
      {"WarningsFollowTheSuccessOnStandardError", {"-q", "{in}", "{out}"},
       kThreePasses + "\x1A\x1A", {}, "",
       "dcmtoatr: warning: 2 bytes after the end of the archive ignored\n", 0, image},
      {"HelpIsTheUsageOnStandardOutput", {"--help"}, {}, {}, kUsage, "", 0},
      {"ShortHelpToo", {"-h"}, {}, {}, kUsage, "", 0},
      {"NoArgumentsGiveUsage", {}, {}, {}, "", "dcmtoatr: missing infile and outfile\n" + kTryHelp, 1, {}, true},
      {"OneFileGivesUsage", {"{in}"}, kThreePasses, {}, "", "dcmtoatr: missing outfile\n" + kTryHelp, 1, {}, true},
      {"QuietAndOneFileGiveUsage", {"-q", "{in}"}, kThreePasses, {}, "", "dcmtoatr: missing outfile\n" + kTryHelp, 1,
       {}, true},
      {"UnknownOptionGivesUsage", {"-x", "{in}", "{out}"}, kThreePasses, {}, "", "dcmtoatr: unknown option\n" + kTryHelp, 1, {},
       true},
      {"OptionAfterTheFilesIsAFileName", {"{in}", "-q", "{out}"}, kThreePasses, {},
       "Reading {in}\n  pass 1: 1 sector, 1 to 1\n  pass 2: no sectors\n"
       "  pass 3: 2 sectors, 5 to 6\n",
       "dcmtoatr: -q: the archive already ended in {in}\n", 1, {}, true},
      {"OutfileThatIsTheInfileIsRefused", {"-q", "{in}", "{in}"}, kThreePasses, {}, "",
       "dcmtoatr: {in}: is also an input file; it is not overwritten\n", 1},
      {"MissingInfileCannotBeOpened", {"-q", "{missing}", "{out}"}, {}, {}, "",
       "dcmtoatr: {missing}: cannot open: No such file or directory\n", 2, {}, true},
      {"MissingLaterPartCannotBeOpened", {"-q", "{in}", "{missing}", "{out}"}, firstPart, {}, "",
       "dcmtoatr: {missing}: cannot open: No such file or directory\n", 2, {}, true},
      {"DirectoryAsInfileCannotBeRead", {"-q", "{subdir}", "{out}"}, {}, {}, "",
       "dcmtoatr: {subdir}: cannot read: Is a directory\n", 2, {}, true},
      {"EmptyInfileIsNoArchive", {"{in}", "{out}"}, std::string(), {}, "Reading {in}\n",
       "dcmtoatr: {in}: empty file, not a DCM archive\n", 2, {}, true},
      {"AtrImageAsInfileIsNoArchive", {"-q", "{in}", "{out}"}, atr, keep, "",
       "dcmtoatr: {in}: not a DCM archive: it begins with 96, not with F9 or FA\n", 2, keep},
      {"DamagedArchiveLeavesTheOutfileAsItWas", {"-q", "{in}", "{out}"},
       Bytes({0xFA, 0x81, 0x01, 0x00, 0x48, 0x45}), keep, "",
       "dcmtoatr: {in}: unknown record code 48 at offset 0x4\n", 3, keep},
      {"TruncatedArchiveLeavesNoOutfile", {"-q", "{in}", "{out}"}, kThreePasses.substr(0, 20), {},
       "", "dcmtoatr: {in}: truncated: the input ends inside the record of sector 5 at offset "
       "0x14\n", 3, {}, true},
      {"FirstPartAloneIsIncomplete", {"-q", "{in}", "{out}"}, firstPart, {}, "",
       "dcmtoatr: {in}: the next part of the archive is missing: pass 1 is not the last, and no "
       "further part was given\n", 3, {}, true},
      {"OutfileInAMissingDirectoryCannotBeWritten", {"-q", "{in}", "{missing}"}, kThreePasses, {},
       "", "dcmtoatr: {missing}: cannot create a temporary file beside it: No such file or "
       "directory\n", 4},
      {"DirectoryAsOutfileCannotBeWritten", {"-q", "{in}", "{subdir}"}, kThreePasses, {}, "",
       "dcmtoatr: {subdir}: is a directory\n", 4},
  };
}
// clang-format on

class Dcmtoatr : public testing::TestWithParam<Case> {};

TEST_P(Dcmtoatr, Behaves) { tooltest::RunCase(DCMTOATR_PATH, GetParam()); }

// GoogleTest makes the test name from the row's name, so a new row needs a unique one of letters
// and digits; a duplicate or a space stops the test program at start-up.
INSTANTIATE_TEST_SUITE_P(Table, Dcmtoatr, testing::ValuesIn(cases()),
                         [](const auto &row) { return row.param.name; });

// ---- Files around the conversion ----

std::vector<std::string> Listing(const std::string &dir) {
  // A directory that cannot be opened gives an empty list, which fails the caller's comparison.
  std::vector<std::string> names;
  DIR *d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent *e = readdir(d))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  closedir(d);
  // readdir returns entries in no fixed order; sorted, the list can be compared with a literal
  // one.
  std::sort(names.begin(), names.end());
  return names;
}

// Drops the file type and keeps the permission bits. stat follows symbolic links, and a failed
// stat gives 0, so a missing file shows as a wrong mode.
mode_t ModeOf(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Each test gets a directory of its own, so that Listing shows exactly what a run left behind. in_
// and out_ are just paths; a test writes the files it needs.
class DcmtoatrFiles : public testing::Test {
 protected:
  tooltest::RunResult Run(std::vector<std::string> args) {
    // RunProgram expects argv[0] in the list. args is a copy, so the caller's vector stays without
    // it.
    args.insert(args.begin(), DCMTOATR_PATH);
    return tooltest::RunProgram(DCMTOATR_PATH, args);
  }
  // Must stay declared before in_ and out_, whose initialisers call it.
  kvtest::TempDir dir_;
  const std::string in_ = dir_.file("in.dcm");
  const std::string out_ = dir_.file("out.atr");
};

TEST_F(DcmtoatrFiles, SplitArchiveNamedPartByPartConverts) {
  dcmtest::Disk disk;
  disk.density = dcmtest::kDouble;
  // Every seventh sector (7, 14, up to 714) has its own number as seed and the others share seed
  // 0, so runs of equal sectors are broken by a different one.
  for (int n = 1; n <= 720; ++n)
    disk.sectors.push_back(tooltest::Pattern(n <= 3 ? 128 : 256, n % 7 ? 0 : n));
  dcmtest::EncodeOptions o;
  o.sectorsPerPass = 300;
  o.split = true;
  const dcmtest::Archive archive = dcmtest::Encode(disk, o);
  // 720 sectors at 300 a pass make 300 + 300 + 120. This is an ASSERT because args[0] to args[2]
  // are used below.
  ASSERT_EQ(archive.parts.size(), 3u);
  std::vector<std::string> args;
  for (size_t i = 0; i < archive.parts.size(); ++i) {
    args.push_back(dir_.file("PART" + std::to_string(i + 1) + ".DCM"));
    kvtest::writeFile(args.back(), archive.parts[i]);
  }
  args.push_back(out_);
  const tooltest::RunResult r = Run(args);
  EXPECT_EQ(r.out, "Reading " + args[0] + "\n  pass 1: 300 sectors, 1 to 300\nReading " + args[1] +
                       "\n  pass 2: 300 sectors, 301 to 600\nReading " + args[2] +
                       "\n  pass 3: 120 sectors, 601 to 720\nWrote " + out_ +
                       ": 720 sectors of 256 bytes (double density)\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // EXPECT_TRUE keeps a mismatch from printing two images of 16 + 3 * 128 + 717 * 256 = 183952
  // bytes.
  EXPECT_TRUE(kvtest::readFile(out_) == dcmtest::ExpectedAtr(disk));

  // The same parts joined into one file.
  kvtest::writeFile(in_, archive.Joined());
  EXPECT_EQ(Run({"-q", in_, out_}).status, 0);
  EXPECT_TRUE(kvtest::readFile(out_) == dcmtest::ExpectedAtr(disk));

  // Out of order, short of a part, or with a part too many: the outfile stays.
  kvtest::writeFile(out_, "old");
  // A part in the wrong place is recognised by the pass number in its second byte, hence offset
  // 0x1, and gives status 3. A missing part is reported against the last file given. A part too
  // many is an argument error, status 1, although the passes before it were complete.
  struct Row {
    std::vector<std::string> args;
    std::string err;
    int status;
  } rows[] = {
      {{args[0], args[2], args[1], out_},
       "dcmtoatr: " + args[2] +
           ": pass number 3 where pass 2 belongs (parts in the wrong order?) at offset 0x1\n",
       3},
      {{args[1], args[0], args[2], out_},
       "dcmtoatr: " + args[1] +
           ": not the first part of the archive: it begins with pass 2 at offset 0x1\n",
       3},
      {{args[0], args[1], out_},
       "dcmtoatr: " + args[1] +
           ": the next part of the archive is missing: pass 2 is not the last, and no further part "
           "was given\n",
       3},
      {{args[0], args[1], args[2], args[2], out_},
       "dcmtoatr: " + args[2] + ": the archive already ended in " + args[2] + "\n",
       1},
  };
  for (Row &row : rows) {
    row.args.insert(row.args.begin(), "-q");
    const tooltest::RunResult bad = Run(row.args);
    EXPECT_EQ(bad.err, row.err);
    EXPECT_EQ(bad.status, row.status);
    EXPECT_EQ(kvtest::readFile(out_), "old");
  }
  // The three parts, in.dcm and out.atr.
  EXPECT_EQ(Listing(dir_.path()).size(), 5u) << "a temporary file was left";
}

TEST_F(DcmtoatrFiles, OutfileReachingAnInfileByAnyNameIsRefused) {
  kvtest::writeFile(in_, kThreePasses);
  ASSERT_EQ(symlink(in_.c_str(), dir_.file("link.atr").c_str()), 0);
  ASSERT_EQ(link(in_.c_str(), dir_.file("hard.atr").c_str()), 0);
  // Comparing path strings would catch just the first of these. The links and the /./ spelling are
  // found only by checking which file a name reaches, and that has to happen before anything is
  // replaced.
  for (const std::string &out :
       {in_, dir_.file("link.atr"), dir_.file("hard.atr"), dir_.path() + "/./in.dcm"}) {
    const tooltest::RunResult r = Run({"-q", in_, out});
    EXPECT_EQ(r.err, "dcmtoatr: " + out + ": is also an input file; it is not overwritten\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(kvtest::readFile(in_), kThreePasses);
  }
}

TEST_F(DcmtoatrFiles, ReplacedOutfileKeepsItsPermissionsAndNoTemporaryFileStays) {
  kvtest::writeFile(in_, kThreePasses);
  // The mask can be read only by setting it, so the old value is put back at once. The tool
  // inherits it: with 022 a new outfile gets 0666 & ~022 = 0644.
  const mode_t mask = umask(0);
  umask(mask);
  ASSERT_EQ(Run({"-q", in_, out_}).status, 0);
  EXPECT_EQ(ModeOf(out_), 0666 & ~mask) << "a new outfile";
  // 0640 differs from the 0644 of a new file under mask 022, so a replacement with fresh
  // permissions would show there.
  ASSERT_EQ(chmod(out_.c_str(), 0640), 0);
  ASSERT_EQ(Run({"-q", in_, out_}).status, 0);
  EXPECT_EQ(ModeOf(out_), 0640u) << "a replaced outfile";
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"in.dcm", "out.atr"}));
}

TEST_F(DcmtoatrFiles, SymbolicLinkAsOutfileStaysALink) {
  kvtest::writeFile(in_, kThreePasses);
  kvtest::writeFile(out_, "old");
  const std::string link = dir_.file("link.atr");
  // The relative target is resolved from the link's own directory, so it reaches out_ from any
  // working directory.
  ASSERT_EQ(symlink("out.atr", link.c_str()), 0);
  ASSERT_EQ(Run({"-q", in_, link}).status, 0);
  struct stat st;
  // lstat reports the link itself, where stat would follow it. Renaming a finished image onto the
  // link's name would turn it into a regular file; the image has to go to the link's target.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_TRUE(kvtest::readFile(out_) == ThreePassesImage());
}

TEST_F(DcmtoatrFiles, FifoAsOutfileIsNotReplaced) {
  kvtest::writeFile(in_, kThreePasses);
  // A rename would silently remove the FIFO, and opening it for writing would wait for a reader,
  // so the tool has to refuse by file type before doing either.
  ASSERT_EQ(mkfifo(out_.c_str(), 0644), 0);
  const tooltest::RunResult r = Run({"-q", in_, out_});
  EXPECT_EQ(r.err, "dcmtoatr: " + out_ + ": is not a regular file; it is not replaced\n");
  EXPECT_EQ(r.status, 4);
  struct stat st;
  ASSERT_EQ(lstat(out_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(DcmtoatrFiles, ReadOnlyOutfileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: every file is writable";
  kvtest::writeFile(in_, kThreePasses);
  kvtest::writeFile(out_, "old");
  // Replacing a file by rename needs write permission for the directory, not for the file, so the
  // refusal depends on the tool checking the outfile's own permissions.
  ASSERT_EQ(chmod(out_.c_str(), 0444), 0);
  const tooltest::RunResult r = Run({"-q", in_, out_});
  EXPECT_EQ(r.err, "dcmtoatr: " + out_ + ": cannot be replaced: Permission denied\n");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(kvtest::readFile(out_), "old");
}

// A write that fails half-way (here at the file size limit, which the child inherits)
// removes the temporary file and leaves the outfile as it was.
TEST_F(DcmtoatrFiles, FailedWriteLeavesNeitherAPartialImageNorATemporaryFile) {
  kvtest::writeFile(in_, kThreePasses);
  kvtest::writeFile(out_, "old");
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit limit = old;
  // The image has 16 + 720 * 128 = 92176 bytes, so writing starts well and fails at 65536. The
  // hard limit is left alone so that the old soft limit can be restored.
  limit.rlim_cur = 65536;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const tooltest::RunResult r = Run({"-q", in_, out_});
  // The limit holds for this test process too. No ASSERT may stand between the two calls: leaving
  // early would keep it set for later tests.
  setrlimit(RLIMIT_FSIZE, &old);
  // A write past the limit raises SIGXFSZ, which kills a process by default; the status would then
  // be 128 plus the signal number. This message can appear only if the tool does not take that
  // default.
  EXPECT_EQ(r.err, "dcmtoatr: " + out_ + ": cannot write: File too large\n");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(kvtest::readFile(out_), "old");
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"in.dcm", "out.atr"}));
}

// ---- Images made by another program ----

class DcmtoatrReal : public testing::TestWithParam<const char *> {};

// Each real image, encoded in passes of 100 sectors and split into files, comes back
// byte for byte.
TEST_P(DcmtoatrReal, EncodedImageComesBackWhole) {
  KORVAN_SKIP_WITHOUT_FIXTURES();
  const std::string path = kvtest::sharedFixture(GetParam());
  const std::string image = kvtest::readFile(path);
  dcmtest::EncodeOptions o;
  o.sectorsPerPass = 100;
  o.split = true;
  // A disk with all 720 sectors stored gives eight parts, the last with 20 sectors.
  const dcmtest::Archive archive = dcmtest::Encode(dcmtest::DiskFromAtr(image), o);
  kvtest::TempDir dir;
  std::vector<std::string> args{DCMTOATR_PATH, "-q"};
  for (size_t i = 0; i < archive.parts.size(); ++i) {
    args.push_back(dir.file("part" + std::to_string(i)));
    kvtest::writeFile(args.back(), archive.parts[i]);
  }
  args.push_back(dir.file("out.atr"));
  const tooltest::RunResult r = tooltest::RunProgram(DCMTOATR_PATH, args);
  EXPECT_EQ(r.err, "");
  // Ends the test on failure, since there may then be no outfile to read.
  ASSERT_EQ(r.status, 0);
  const std::string got = kvtest::readFile(args.back());
  EXPECT_EQ(got.size(), image.size());
  // The comparison includes the 16-byte ATR header, so the tool must reproduce that as well as the
  // sectors.
  EXPECT_TRUE(got == image) << "decoded image differs from " << path;
}

INSTANTIATE_TEST_SUITE_P(Fixture, DcmtoatrReal,
                         testing::Values("dos_sd_test1.atr", "dos_ed_test1.atr", "dos_dd_test1.atr",
                                         "sd_sd_test1.atr"),
                         [](const auto &row) {
                           // GoogleTest refuses a dot in a test name, and underscores are best
                           // avoided there: dos_sd_test1.atr becomes dossdtest1. Names must still
                           // differ after this shortening.
                           std::string name;
                           for (const char *p = row.param; *p && *p != '.'; ++p)
                             if (*p != '_') name += *p;
                           return name;
                         });

}  // namespace
