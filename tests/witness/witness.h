// The real Atari DOSes as witnesses. A headless Atari (../shared/emu beside the
// checkout, built into the build tree once) boots a DOS disk with an image in
// D2: and has the DOS's own copy command copy a file between D2: and the PC, as
// the emulator folder's scripts do. A disk Korvan wrote is right when the DOS
// copies its files out with their bytes; a disk the DOS wrote is read right when
// Korvan lists its files, copies them out with their bytes and checks it clean.
//
// A clone of the project alone has no emulator folder: the tests that need one
// skip, saying which folder is missing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "run_program.h"

namespace witness {

using Bytes = std::vector<std::uint8_t>;

// One DOS disk of the emulator folder's dos/.
struct Dos {
    const char* name;       // as a failure names it: "DOS 2.5"
    const char* disk;       // its file in dos/
    bool copiesEmptyFiles;  // false where the DOS's own copy mishandles an empty file
};

extern const Dos dos25;  // Atari DOS 2.5: DOS 2.0S and DOS 2.5 disks
extern const Dos mydos;  // MyDOS 4.55: DOS 2 disks, and its own
extern const Dos bwdos;  // BW-DOS 1.5: SpartaDOS disks only

// Empty when the emulator folder, its DOS disks and the built emulator are
// here; otherwise the one line that says what is missing.
std::string missing();

// What one copy by the DOS left.
struct Run {
    int status = -1;       // the script's exit status: 0 when it all went through
    std::string printed;   // what the script printed: the DOS it found, its last screen
    std::string hostFile;  // a read: where the DOS's copy is on the PC

    bool ok() const { return status == 0; }
    // "the DOS showed an error (exit 3)", the script's status in words.
    std::string why() const;
};

// The DOS copies D2:NAME of image (mounted read-only) to the PC, into outDir;
// on a SpartaDOS or MyDOS disk NAME may be a path, "DOS>F1.DAT". The command
// names it twice on one line of 40 columns: NAME may have 12 characters on
// SpartaDOS, 15 on the DOS 2 and MyDOS menus.
Run dosReads(const Dos& dos, const std::string& image, const std::string& name, const std::string& outDir);

// The DOS copies the PC file pcFile as D2:NAME onto outImage, a copy of image
// made first; for a plain NAME the script then has kvdisk copy it out and check
// the disk. NAME may be a path, as for dosReads.
Run dosWrites(const Dos& dos, const std::string& image, const std::string& pcFile, const std::string& outImage,
              const std::string& name);

// kvdisk of the runnable tree, with exactly these arguments after its name.
tooltest::RunResult kvdisk(const std::vector<std::string>& args);

// A folder of the test's own in the build tree, emptied at the start. It stays
// when the test fails, so that a failure can name the images it leaves there for
// inspection; it goes when the test passes.
class KeptDir {
public:
    KeptDir();
    ~KeptDir();
    KeptDir(const KeptDir&) = delete;
    KeptDir& operator=(const KeptDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The DOS copies D2:name of image out with exactly the bytes want; otherwise the
// failure names the DOS, the image (kept), the file and what the DOS printed.
testing::AssertionResult DosCopiesOut(const Dos& dos, const std::string& image, const std::string& name,
                                      const Bytes& want, const std::string& outDir);

// The DOS copies the PC file pcFile onto outImage (a copy of image) as D2:name;
// for a plain name kvdisk then copies it out with those bytes and checks the
// disk clean (KorvanReads does that for a path).
testing::AssertionResult DosCopiesIn(const Dos& dos, const std::string& image, const std::string& pcFile,
                                     const std::string& outImage, const std::string& name);

// A file on the disk: its name as kvdisk names it ("F1.DAT", "DOS/F1.DAT") and
// its bytes.
struct AtariFile {
    std::string name;
    Bytes bytes;
};

// Korvan lists every one of files in its directory of image, copies each out
// (into outDir, below the same path) with its bytes and checks the disk clean.
testing::AssertionResult KorvanReads(const std::string& image, const std::vector<AtariFile>& files,
                                     const std::string& outDir);

}  // namespace witness

// Ends the test as skipped when the real DOSes are not here to witness; put it
// first in a test that runs one.
#define KORVAN_SKIP_WITHOUT_DOSES()                              \
    do {                                                         \
        const std::string korvanWhyNot = ::witness::missing();   \
        if (!korvanWhyNot.empty()) GTEST_SKIP() << korvanWhyNot; \
    } while (false)
