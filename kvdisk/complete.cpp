// kvdisk __complete: what fits a word of a kvdisk command line, for the shell's
// completion (kvdisk.bash): the commands, a command's options, the formats, the
// converters, and the names of files and directories on the image named before.
// A word that begins with "-" gets the options it begins: their long forms, and
// their short forms unless it begins with "--".
// Prints one candidate a line; "@files" and "@dirs" ask the shell for the PC's
// files or directories. Nothing is told: a word that fits nothing gets nothing.
//
//   kvdisk __complete INDEX WORD...   WORD... the words after "kvdisk", INDEX the
//                                     one being completed (counted from 0)
#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/exepath.h"
#include "disk/blankdisk.h"
#include "disk/report.h"
#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/messages.h"

namespace {

const char* const filesMark = "@files";
const char* const dirsMark = "@dirs";

bool startsWithNoCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && strncasecmp(s.c_str(), prefix.c_str(), prefix.size()) == 0;
}

void offer(const std::string& candidate, const std::string& current) {
    if (startsWithNoCase(candidate, current)) std::printf("%s\n", candidate.c_str());
}

const TOptionSpec* optionOf(const std::vector<TOptionSpec>& spec, const std::string& word) {
    if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
        const std::string name = word.substr(2, word.find('=') - 2);
        for (const TOptionSpec& o : spec) {
            if (name == o.longName) return &o;
        }
    } else if (word.size() >= 2 && word[0] == '-' && word[1] != '-') {
        // Joined short options: the last one takes the next word.
        for (const TOptionSpec& o : spec) {
            if (o.shortName == word.back()) return &o;
        }
    }
    return nullptr;
}

// A path the shell has not expanded: "~/" is the home directory.
std::string expanded(const std::string& path) {
    const char* home = std::getenv("HOME");
    return path.compare(0, 2, "~/") == 0 && home != nullptr ? std::string(home) + path.substr(1) : path;
}

// The names of the image's directory that current's part before its last '/'
// names, with that part in front; directories end in '/'.
void offerDiskNames(const std::string& image, const std::string& current, bool dirsOnly) {
    auto disk = openImage(expanded(image));
    if (disk == nullptr) return;
    std::string dir, name;
    splitName(current, dir, name);
    TDirPlace place;
    if (!enterDirectory(*disk, image, dir, 0, place)) return;
    // The directory as the disk names it, whatever case it was typed in.
    const std::string front = place.path.empty() ? "" : place.path + "/";
    TDirColl* listing = disk->GetDir();
    for (ccIndex i = 0; i < listing->getCount(); ++i) {
        const TFile& f = *listing->at(i);
        if (f.State & fsDeleted) continue;
        const bool sub = (f.State & fsSubDir) != 0;
        if (dirsOnly && !sub) continue;
        offer(front + entryName(f) + (sub ? "/" : ""), current);
    }
}

void offerConverters(const std::string& current) {
    if (DIR* d = opendir((_exePath + "CONVERT").c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name[0] != '.' && access((_exePath + "CONVERT/" + name).c_str(), X_OK) == 0) offer(name, current);
        }
        closedir(d);
    }
}

void offerKind(TWordKind kind, const std::string& image, const std::string& current) {
    switch (kind) {
        case TWordKind::pcFile: std::printf("%s\n", filesMark); break;
        case TWordKind::pcDir: std::printf("%s\n", dirsMark); break;
        case TWordKind::formatOrAuto:
            offer("auto", current);
            [[fallthrough]];
        case TWordKind::format:
            for (const TBlankFormat& f : blankFormats()) offer(f.name, current);
            break;
        case TWordKind::program: offerConverters(current); break;
        case TWordKind::diskName:
        case TWordKind::diskDir:
            if (!image.empty()) offerDiskNames(image, current, kind == TWordKind::diskDir);
            break;
        case TWordKind::none: break;
    }
}

void offerCommands(const std::string& current) {
    for (const TCommand& c : allCommands()) {
        if (!c.hidden) offer(c.name, current);
    }
    for (const char* w : {"help", "--help", "--version"}) offer(w, current);
}

int runComplete(const TArgs& args) {
    // Nothing reaches the terminal while the shell completes.
    setMessageHandler([](const TRect*, const std::string&, ushort) -> ushort { return cmCancel; });
    const std::size_t index = std::strtoul(args.operands[0].c_str(), nullptr, 10);
    std::vector<std::string> words(args.operands.begin() + 1, args.operands.end());
    if (words.size() <= index) words.resize(index + 1);
    const std::string current = words[index] == "=" ? "" : words[index];
    if (index == 0) {
        offerCommands(current);
        return exitOk;
    }
    if (words[0] == "help") {
        if (index == 1) offerCommands(current);
        return exitOk;
    }
    const TCommand* c = findCommand(words[0]);
    if (c == nullptr || c->hidden) return exitOk;
    const std::vector<TOptionSpec> spec = optionsOf(*c);
    // The words before: operands, options and their values ("--dir=X" comes as
    // "--dir", "=", "X").
    std::vector<std::string> operands;
    const TOptionSpec* pending = nullptr;
    bool optionsEnd = false;
    for (std::size_t i = 1; i < index; ++i) {
        const std::string& w = words[i];
        if (pending != nullptr) {
            if (w != "=") pending = nullptr;
            continue;
        }
        if (!optionsEnd && w == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && w.size() > 1 && w[0] == '-') {
            const TOptionSpec* o = optionOf(spec, w);
            if (o != nullptr && o->takesValue && w.find('=') == std::string::npos) pending = o;
        } else {
            operands.push_back(w);
        }
    }
    const std::string image = operands.empty() ? "" : operands[0];
    if (pending != nullptr) {
        offerKind(pending->value, image, current);
    } else if (!optionsEnd && !current.empty() && current[0] == '-') {
        for (const TOptionSpec& o : spec) {
            offer(std::string("--") + o.longName, current);
            // A short option's letter keeps its case: -C is not -c.
            const std::string letter = o.shortName != 0 ? std::string{'-', o.shortName} : "";
            if (!letter.empty() && letter.compare(0, current.size(), current) == 0) std::printf("%s\n", letter.c_str());
        }
    } else if (!c->operandKinds.empty()) {
        const std::size_t k = std::min(operands.size(), c->operandKinds.size() - 1);
        offerKind(c->operandKinds[k], image, current);
    }
    return exitOk;
}

}  // namespace

const TCommand& completeCommand() {
    static const TCommand c{"__complete",
                            "INDEX WORD...",
                            "what fits a word of a kvdisk command line, for the shell's completion",
                            "",
                            {},
                            1,
                            unlimitedOperands,
                            {},
                            {},
                            runComplete,
                            true};
    return c;
}
