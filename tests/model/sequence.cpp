// The write sequences of sequence.h: choosing a step, running it on the disk
// and on the model, and comparing the two.
#include "tests/model/sequence.h"

#include "disk/adoslayout.h"
#include "disk/disk.h"
#include "disk/fscheck.h"
#include "disk/memdev.h"
#include "disk/pcfiles.h"
#include "disk/report.h"
#include "tests/support/crashharness.h"
#include "tests/support/files.h"
#include "tests/support/imagebuilder.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using model::Bytes;
using model::DiskModel;
using model::Expectation;
using model::PcFile;

const char* const writeFailed = "Cannot write image file";

// The same numbers on every platform (std's distributions are not).
class Rng {
public:
    explicit Rng(std::uint64_t seed) : g(seed) {}
    unsigned below(std::uint64_t n) { return n == 0 ? 0 : static_cast<unsigned>(g() % n); }
    bool percent(unsigned p) { return below(100) < p; }

private:
    std::mt19937_64 g;
};

std::uint64_t nameHash(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Bytes that differ from file to file and from position to position.
Bytes contents(std::size_t n, unsigned seed) {
    Bytes b(n);
    std::uint32_t x = seed * 2654435761u + 12345;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345;
        b[i] = static_cast<std::uint8_t>(x >> 16);
    }
    return b;
}

// The Atari names that the PC files get: 80 of them, so that a DOS 2.x
// directory can fill up; none is the name of a subdirectory of our disks.
std::string atariNameOf(unsigned k) {
    char buf[16];
    if (k < 40) {
        std::snprintf(buf, sizeof buf, "F%02u.DAT", k);
    } else if (k < 60) {
        std::snprintf(buf, sizeof buf, "G%02u", k - 40);
    } else {
        std::snprintf(buf, sizeof buf, "H%02u.TXT", k - 60);
    }
    return buf;
}
constexpr unsigned nameCount = 80;

// One step: a copy-in of pcs into dir, or the deletes of names there.
struct Step {
    bool copy = true;
    int dir = 0;
    std::vector<PcFile> pcs;
    std::vector<std::string> names;
    bool failing = false;  // one write of the step fails
    bool killed = false;   // the step runs on an image file in a child killed at one of its operations
    std::string text;
};

// Answers as a user who overwrites and goes on, and keeps what was shown.
class Script {
public:
    Script() {
        previous = setMessageHandler([this](const TRect*, const std::string& text, ushort) {
            shown.push_back(text);
            if (text.find("already exists on the disk") != std::string::npos) return static_cast<ushort>(cmYes);
            if (text.rfind("Cannot copy file. Continue ?\n", 0) == 0) return static_cast<ushort>(cmOK);
            return static_cast<ushort>(cmCancel);
        });
    }
    ~Script() { setMessageHandler(previous); }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    std::vector<std::string> shown;

private:
    TMessageHandler previous;
};

std::string quoted(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) {
        std::string shown = t;
        if (!shown.empty() && shown.back() == '\n') shown = shown.substr(0, shown.size() - 1) + "\\n";
        out += (out.empty() ? "\"" : ", \"") + shown + "\"";
    }
    return "[" + out + "]";
}

std::string dirName(const DiskModel& m, int dir) {
    std::string path;
    for (int d = dir; d > 0; d = m.dirs()[static_cast<std::size_t>(d)].parent) {
        path = m.dirs()[static_cast<std::size_t>(d)].name + (path.empty() ? "" : ">" + path);
    }
    return path.empty() ? "MAIN" : "MAIN>" + path;
}

// Lists the directory as the directory window does on entering it.
void visit(TAtariDisk& d, const DiskModel& m, int dir) {
    d.ReadDir(0, dir == 0 ? 0 : m.dirs()[static_cast<std::size_t>(dir)].map);
}

TFile* listed(TAtariDisk& d, const std::string& name) {
    for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
        TFile* f = d.GetDir()->at(i);
        if (!(static_cast<uchar>(f->State) & fsDeleted) && model::CompactName(*f) == name) return f;
    }
    return nullptr;
}

// A medium of the same sectors.
std::unique_ptr<TMemoryDevice> copyOf(const TMemoryDevice& dev) {
    auto copy = std::make_unique<TMemoryDevice>(dev.BytesPerSector(), dev.SectorCount());
    for (unsigned n = 1; n <= dev.SectorCount(); ++n) {
        const auto sector = static_cast<ushort>(n);
        std::copy(dev.Sector(sector), dev.Sector(sector) + dev.BytesPerSector(), copy->Sector(sector));
    }
    return copy;
}

// ---- Comparing the disk with the model ---------------------------------------------------

std::string firstDifference(const Bytes& got, const Bytes& want) {
    auto at = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    std::ostringstream s;
    s << got.size() << " bytes read back, the model has " << want.size() << ", first difference at byte "
      << (at.first - got.begin());
    return s.str();
}

std::string compareDir(TAtariDisk& d, const DiskModel& m, int index) {
    const model::ModelDir& dir = m.dirs()[static_cast<std::size_t>(index)];
    visit(d, m, index);
    std::ostringstream out;
    const std::string where = dirName(m, index) + ": ";
    std::vector<std::string> seen;
    for (ccIndex i = 0; i < d.GetDir()->getCount(); ++i) {
        const TFile& f = *d.GetDir()->at(i);
        if (static_cast<uchar>(f.State) & fsDeleted) continue;
        const std::string name = model::CompactName(f);
        seen.push_back(name);
        auto file = dir.files.find(name);
        auto sub = dir.subdirs.find(name);
        if (file != dir.files.end()) {
            const model::ModelFile& mf = file->second;
            if (f.Num != mf.slot)
                out << where << name << " is in slot " << f.Num << ", the model's is " << mf.slot << "\n";
            if (f.Length != mf.entryLength) {
                out << where << name << " has length " << f.Length << ", the model's is " << mf.entryLength << "\n";
            }
            Bytes got;
            if (!model::ReadBack(d, f, &got)) {
                out << where << name << " cannot be read back\n";
            } else if (got != mf.bytes) {
                out << where << name << ": " << firstDifference(got, mf.bytes) << "\n";
            }
        } else if (sub != dir.subdirs.end()) {
            if (!(static_cast<uchar>(f.State) & fsSubDir)) out << where << name << " is no longer a directory\n";
        } else {
            out << where << name << " is listed, the model has no such entry\n";
        }
    }
    for (const auto& f : dir.files) {
        if (std::find(seen.begin(), seen.end(), f.first) == seen.end()) out << where << f.first << " is missing\n";
    }
    for (const auto& s : dir.subdirs) {
        if (std::find(seen.begin(), seen.end(), s.first) == seen.end()) out << where << s.first << "> is missing\n";
    }
    return out.str();
}

// Empty when the disk is what the model says.
std::string compare(TAtariDisk& d, const DiskModel& m) {
    std::string out;
    for (const std::string& f : CheckFileSystem(d)) out += "the checker: " + f + "\n";
    for (std::size_t i = 0; i < m.dirs().size(); ++i) {
        if (m.dirs()[i].alive) out += compareDir(d, m, static_cast<int>(i));
    }
    if (d.GetDosType() == 'A') d.ReadVTOC();
    if (d.GetFree() != m.freeCount()) {
        out += "the disk counts " + std::to_string(d.GetFree()) + " free sectors, the model " +
               std::to_string(m.freeCount()) + "\n";
    }
    d.ReadDir(0, 0);
    return out;
}

// ---- One disk's sequence -----------------------------------------------------------------

class Sequence {
public:
    Sequence(const model::Subject& s, std::unique_ptr<TMemoryDevice> device, std::uint64_t seed, bool withKills)
        : subject(s),
          seed_(seed),
          rng(seed ^ nameHash(s.name)),
          kills(withKills),
          killRng(~seed ^ nameHash(s.name)),
          dev(device.get()),
          disk(std::make_unique<TAtariDisk>(std::move(device), s.name)) {}

    void go(unsigned steps);
    // The disk and the model as the steps left them.
    model::SequenceEnd end() const;

private:
    Step choose(unsigned n);
    std::size_t size(unsigned sectors);
    std::vector<PcFile> newFiles(int dir, unsigned count, unsigned n, bool fill, bool tiny = false);
    PcFile pcFile(const std::string& atari, std::size_t bytes, unsigned n);
    std::string describe(const Step& s) const;

    void runStep(unsigned n, Step& s);
    void runKilled(unsigned n, Step& s, const std::string& pcDir, const DiskModel& after);
    unsigned writesOf(const Step& s, const std::string& pcDir);
    void fail(unsigned n, const std::string& what);

    const model::Subject& subject;
    std::uint64_t seed_;
    Rng rng;
    bool kills;
    Rng killRng;  // apart, so that the steps chosen are those of a sequence without kills
    TMemoryDevice* dev;
    std::unique_ptr<TAtariDisk> disk;
    DiskModel m;
    std::vector<std::string> history;
    kvtest::TempDir scratch{"korvan-model"};
    bool failed = false;
    bool completed = false;
};

void Sequence::fail(unsigned n, const std::string& what) {
    std::ostringstream s;
    s << subject.name << ", seed " << seed_ << ", step " << n << ":\n" << what << "Steps so far:\n";
    for (const std::string& h : history) s << "  " << h << "\n";
    s << "Replay: KORVAN_MODEL_SEED=" << seed_ << " KORVAN_MODEL_STEPS=" << n << " model_tests --gtest_filter='*"
      << subject.name << "'";
    ADD_FAILURE() << s.str();
    failed = true;
}

void Sequence::go(unsigned steps) {
    ASSERT_TRUE(*disk) << subject.name;
    disk->ReadDir(0, 0);
    std::string start;
    for (const std::string& f : CheckFileSystem(*disk)) start += f + "\n";
    ASSERT_EQ(start, "") << subject.name << " is not consistent to begin with";
    std::string why;
    ASSERT_TRUE(DiskModel::FromDisk(*disk, *dev, &m, &why)) << subject.name << ": " << why;
    ASSERT_EQ(compare(*disk, m), "") << subject.name << ": the model does not start as the disk is";
    for (unsigned n = 1; n <= steps && !failed; ++n) {
        Step s = choose(n);
        s.killed = kills && !s.failing && killRng.percent(6);
        history.push_back(std::to_string(n) + ": " + s.text);
        runStep(n, s);
    }
    completed = !failed;
}

model::SequenceEnd Sequence::end() const {
    model::SequenceEnd e;
    e.completed = completed;
    e.model = m;
    e.device = copyOf(*dev);
    e.steps = history;
    return e;
}

// ---- Choosing a step -------------------------------------------------------------------

// Mostly small files, some of tens of sectors, a few of hundreds.
std::size_t Sequence::size(unsigned sectors) {
    const std::size_t per = m.bytesPerSector();
    const unsigned r = rng.below(100);
    if (r < 10) return rng.below(4);
    if (r < 45) return rng.below(2 * per + 1);
    if (r < 80) return rng.below(10 * per + 1);
    if (r < 95) return rng.below(60 * per + 1);
    return rng.below(std::min<std::size_t>(std::max(sectors / 3, 1u), 400) * per + 1);
}

PcFile Sequence::pcFile(const std::string& atari, std::size_t bytes, unsigned n) {
    PcFile pc;
    pc.atariName = atari;
    pc.pcName = atari;
    if (rng.percent(50)) {
        for (char& c : pc.pcName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    pc.bytes = contents(bytes, n * 8 + rng.below(8));
    return pc;
}

// Sizes around what the disk still holds: a file that just fits, one a sector
// too large, one far too large. room is the sectors a file may take.
std::size_t fillSize(Rng& rng, const DiskModel& m, unsigned room) {
    const std::size_t per = m.bytesPerSector();
    std::size_t k = room;
    while (k > 0 && m.fileSectors(k * per) > room) --k;
    switch (rng.below(3)) {
        case 0: return k == 0 ? rng.below(per) + 1 : k * per - rng.below(per);
        case 1: return k * per + 1 + rng.below(per);
        default: return (k + 1 + rng.below(k + 1)) * per;
    }
}

std::vector<PcFile> Sequence::newFiles(int dir, unsigned count, unsigned n, bool fill, bool tiny) {
    const model::ModelDir& d = m.dirs()[static_cast<std::size_t>(dir)];
    std::vector<PcFile> pcs;
    for (unsigned tries = 0; pcs.size() < count && tries < 4 * nameCount; ++tries) {
        const std::string name = atariNameOf(rng.below(nameCount));
        bool taken = d.files.count(name) != 0 || d.subdirs.count(name) != 0;
        for (const PcFile& p : pcs) taken = taken || p.atariName == name;
        if (taken) continue;
        const std::size_t bytes = tiny   ? rng.below(m.bytesPerSector())
                                  : fill ? fillSize(rng, m, m.available())
                                         : size(m.available());
        pcs.push_back(pcFile(name, bytes, n));
    }
    return pcs;
}

Step Sequence::choose(unsigned n) {
    Step s;
    std::vector<int> alive;
    for (std::size_t i = 0; i < m.dirs().size(); ++i) {
        if (m.dirs()[i].alive) alive.push_back(static_cast<int>(i));
    }
    s.dir = alive[rng.below(alive.size())];
    const model::ModelDir& dir = m.dirs()[static_cast<std::size_t>(s.dir)];
    std::vector<std::string> files;
    std::vector<std::string> big;
    for (const auto& f : dir.files) {
        // A name that no PC file's name gives (SNAKE_VB.OBX of a real disk) is
        // neither overwritten nor deleted: the steps name files by PC names.
        if (::atariNameOf(f.first.c_str()).compact() != f.first) continue;
        files.push_back(f.first);
        // A large file goes again soon, so that reading every file back stays quick.
        if (f.second.bytes.size() > 64 * 1024) big.push_back(f.first);
    }
    std::vector<std::string> subdirs;
    for (const auto& d : dir.subdirs) subdirs.push_back(d.first);
    const std::size_t entries = files.size() + subdirs.size();
    unsigned r = rng.below(100);
    if (!files.empty() && entries >= (m.dosType() == 'A' ? 60u : 40u) && rng.percent(50)) {
        r = 20;  // mostly deletes once a directory is full
    }
    if (!big.empty() && rng.percent(60)) {
        s.copy = false;
        s.names = {big[rng.below(big.size())]};
    } else if (r < 6) {
        // A copy-in or an overwrite sized to the free space.
        if (!files.empty() && rng.percent(30)) {
            const std::string& name = files[rng.below(files.size())];
            const unsigned room = m.available() + dir.files.at(name).freedAvailable;
            s.pcs = {pcFile(name, fillSize(rng, m, room), n)};
        } else {
            s.pcs = newFiles(s.dir, 1 + rng.below(2), n, true);
        }
    } else if (r < 8 && m.dosType() == 'A' && entries < nameCount - 1) {
        // Small files, one more than the directory has free slots for.
        const unsigned count =
            entries < ados::dirSlotCount ? ados::dirSlotCount + 1 - static_cast<unsigned>(entries) : 1;
        s.pcs = newFiles(s.dir, count, n, false, true);
    } else if (r < 16) {
        // One copy-in, overwrite or delete, with one of its writes failing.
        s.failing = true;
        const unsigned what = files.empty() ? 0 : rng.below(3);
        if (what == 0) {
            s.pcs = newFiles(s.dir, 1, n, false);
        } else if (what == 1) {
            s.pcs = {pcFile(files[rng.below(files.size())], size(m.available()), n)};
        } else {
            s.copy = false;
            s.names = {files[rng.below(files.size())]};
        }
    } else if (r < 36 && !files.empty()) {
        s.copy = false;
        s.names = {files[rng.below(files.size())]};
        if (files.size() > 1 && rng.percent(30)) {
            std::string other = files[rng.below(files.size())];
            if (other != s.names[0]) s.names.push_back(other);
        }
    } else if (r < 56 && !files.empty()) {
        s.pcs = {pcFile(files[rng.below(files.size())], size(m.available()), n)};
    } else if (r < 59 && !subdirs.empty()) {
        s.copy = false;
        s.names = {subdirs[rng.below(subdirs.size())]};
    } else {
        s.pcs = newFiles(s.dir, rng.percent(70) ? 1 : 2 + rng.below(2), n, false);
    }
    if (s.copy && s.pcs.empty()) {
        // Every name is taken: the directory is full of our files.
        s.copy = false;
        s.names = {files[rng.below(files.size())]};
    }
    s.text = describe(s);
    return s;
}

std::string Sequence::describe(const Step& s) const {
    std::ostringstream t;
    t << (s.copy ? "copy-in" : "delete") << " in " << dirName(m, s.dir) << " of ";
    bool firstItem = true;
    for (const PcFile& p : s.pcs) {
        t << (firstItem ? "" : ", ") << p.pcName << " (" << p.bytes.size() << " bytes"
          << (m.dirs()[static_cast<std::size_t>(s.dir)].files.count(p.atariName) ? ", an overwrite" : "") << ")";
        firstItem = false;
    }
    for (const std::string& name : s.names) {
        t << (firstItem ? "" : ", ") << name;
        firstItem = false;
    }
    return t.str();
}

// ---- Running a step --------------------------------------------------------------------

// The command on disk d in the step's directory: the copy-in's result, or one
// result for each delete (-1 for a name not listed).
std::vector<int> perform(TAtariDisk& d, const DiskModel& m, const Step& s, const std::string& pcDir,
                         std::vector<std::string>* shown) {
    visit(d, m, s.dir);
    Script script;
    std::vector<int> results;
    if (s.copy) {
        const std::string pattern = pcDir + "/" + (s.pcs.size() == 1 ? s.pcs[0].pcName : "*");
        results.push_back(d.CopyInFile(pattern.c_str()));
    } else {
        // The deletes of one step are one command, as those of marked files.
        TWriteCommand command(d);
        for (const std::string& name : s.names) {
            TFile* f = listed(d, name);
            results.push_back(f != nullptr ? d.DeleteFile(f) : -1);
        }
        if (!command.Finish(1)) {
            d.ReportFailedWrite();
            std::fill(results.begin(), results.end(), 0);
        }
    }
    *shown = script.shown;
    return results;
}

// The medium's sectors as an ATR image file, and back.
void writeImage(const TMemoryDevice& dev, const std::string& path) {
    imgbuild::DiskImage img(dev.BytesPerSector(), dev.SectorCount());
    for (unsigned n = 1; n <= dev.SectorCount(); ++n) {
        const auto sector = static_cast<ushort>(n);
        std::copy(dev.Sector(sector), dev.Sector(sector) + dev.BytesPerSector(), img.sector(n));
    }
    kvtest::writeBytes(path, img.atr());
}

bool readImage(const std::string& path, TMemoryDevice& dev) {
    const Bytes bytes = kvtest::readBytes(path);
    auto read = TMemoryDevice::FromImage(bytes.data(), bytes.size(), true);
    if (read == nullptr || read->SectorCount() != dev.SectorCount()) return false;
    for (unsigned n = 1; n <= dev.SectorCount(); ++n) {
        const auto sector = static_cast<ushort>(n);
        std::copy(read->Sector(sector), read->Sector(sector) + dev.BytesPerSector(), dev.Sector(sector));
    }
    return true;
}

// The writes the step makes, counted on a copy of the disk.
unsigned Sequence::writesOf(const Step& s, const std::string& pcDir) {
    auto copy = copyOf(*dev);
    TMemoryDevice* counted = copy.get();
    TAtariDisk twin(std::move(copy), subject.name);
    std::vector<std::string> shown;
    perform(twin, m, s, pcDir, &shown);
    return static_cast<unsigned>(counted->Writes());
}

void Sequence::runStep(unsigned n, Step& s) {
    const std::string pcDir = scratch.file("pc" + std::to_string(n));
    fs::create_directory(pcDir);
    for (const PcFile& p : s.pcs) kvtest::writeBytes(pcDir + "/" + p.pcName, p.bytes);

    DiskModel after = m;
    Expectation want;
    std::vector<int> wantDeletes;
    if (s.copy) {
        want = after.CopyIn(s.dir, s.pcs);
    } else {
        for (const std::string& name : s.names) wantDeletes.push_back(after.Delete(s.dir, name));
    }
    if (s.killed) {
        runKilled(n, s, pcDir, after);
        fs::remove_all(pcDir);
        return;
    }
    // Only a command that goes through is made to fail: one that gives up (for
    // want of room) writes nothing that could fail.
    const bool carriedOut =
        s.copy ? want.result == 1 : std::all_of(wantDeletes.begin(), wantDeletes.end(), [](int r) { return r == 1; });
    if (s.failing) {
        const unsigned writes = carriedOut ? writesOf(s, pcDir) : 0;
        if (writes == 0) {
            s.failing = false;
            s.text += carriedOut ? " (it writes nothing, so nothing fails)" : " (it gives up, so nothing fails)";
        } else {
            const unsigned k = 1 + rng.below(writes);
            dev->FailWrite(k);
            s.text += ", write " + std::to_string(k) + " of " + std::to_string(writes) + " failing";
        }
        history.back() = std::to_string(n) + ": " + s.text;
    }
    std::vector<std::string> shown;
    const std::vector<int> got = perform(*disk, m, s, pcDir, &shown);
    dev->FailWrite(0);
    const unsigned freeAfter = disk->GetFree();
    fs::remove_all(pcDir);

    std::ostringstream problems;
    if (!s.failing) {
        if (s.copy && got[0] != want.result) {
            problems << "CopyInFile gave " << got[0] << ", the model " << want.result << "\n";
        }
        if (!s.copy && got != wantDeletes) problems << "DeleteFile did not give what the model did\n";
        const std::vector<std::string> told = s.copy ? want.messages : std::vector<std::string>{};
        if (shown != told) problems << "shown " << quoted(shown) << ", the model " << quoted(told) << "\n";
        if (freeAfter != after.freeCount()) {
            problems << "after the command the disk counts " << freeAfter << " free sectors, the model "
                     << after.freeCount() << "\n";
        }
        m = after;
        problems << compare(*disk, m);
    } else {
        if (got[0] != 0) problems << "the failed write was not reported as a failure\n";
        if (std::none_of(shown.begin(), shown.end(),
                         [](const std::string& t) { return t.find(writeFailed) != std::string::npos; })) {
            problems << "the failed write was not told: shown " << quoted(shown) << "\n";
        }
        // As before the step: an overwrite whose new file cannot be written
        // keeps the old one.
        const std::string asBefore = compare(*disk, m);
        if (!asBefore.empty()) {
            problems << "the disk is not as before the step:\n" << asBefore;
        }
    }
    if (!problems.str().empty()) fail(n, problems.str());
}

// The step as a command of its own process on the disk as an image file, killed
// (torn, or the power lost) at one of its operations: the image opened again,
// which rolls back what the command left, is the disk before the step or after
// it; the sequence goes on from the one it is.
void Sequence::runKilled(unsigned n, Step& s, const std::string& pcDir, const DiskModel& after) {
    const std::string image = scratch.file("killed.atr");
    const std::vector<std::string> watched = {scratch.path()};
    auto command = [&] {
        TAtariDisk d(image.c_str());
        std::vector<std::string> shown;
        perform(d, m, s, pcDir, &shown);
        return 0;
    };
    writeImage(*dev, image);
    const unsigned long operations = crashtest::runChild(crashtest::Plan{}, watched, command).operations;
    if (operations == 0) {
        s.text += " (killed: it writes nothing)";
        history.back() = std::to_string(n) + ": " + s.text;
        readImage(image, *dev);
        m = after;
        const std::string problems = compare(*disk, m);
        if (!problems.empty()) fail(n, problems);
        return;
    }
    crashtest::Plan plan;
    const unsigned how = killRng.below(3);
    plan.mode = how == 0 ? crashtest::Mode::Kill : how == 1 ? crashtest::Mode::Torn : crashtest::Mode::PowerLoss;
    plan.at = 1 + killRng.below(operations);
    s.text += ", " + crashtest::describe(plan) + " of " + std::to_string(operations);
    history.back() = std::to_string(n) + ": " + s.text;
    writeImage(*dev, image);
    crashtest::runChild(plan, watched, command);
    // The reopening rolls back; its syncs are counted, not made.
    crashtest::arm(crashtest::Plan{}, watched);
    {
        const TMessageHandler previous =
            setMessageHandler([](const TRect*, const std::string&, ushort) -> ushort { return cmOK; });
        TAtariDisk reopened(image.c_str());
        setMessageHandler(previous);
    }
    crashtest::disarm();
    if (!readImage(image, *dev)) {
        fail(n, "the image cannot be read back\n");
        return;
    }
    const std::string asBefore = compare(*disk, m);
    if (asBefore.empty()) return;
    const std::string asAfter = compare(*disk, after);
    if (asAfter.empty()) {
        m = after;
        return;
    }
    fail(n, "the disk is neither as before the step:\n" + asBefore + "nor as after it:\n" + asAfter);
}

}  // namespace

namespace model {

std::uint64_t FromEnvironment(const char* name, std::uint64_t fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::strtoull(v, nullptr, 10) : fallback;
}

SequenceEnd RunSequence(const Subject& s, std::unique_ptr<TMemoryDevice> device, std::uint64_t seed, unsigned steps,
                        bool withKills) {
    Sequence run(s, std::move(device), seed, withKills);
    run.go(steps);
    return run.end();
}

}  // namespace model
