// Where journals lie: beside their image, or under the user's state directory
// by a name that the image's absolute path (or a medium's own name) gives.
#include "disk/fileops.h"
#include "disk/journal.h"
#include "disk/journalfile.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::size_t nameKeep = 48;  // characters of the medium's name kept in a journal's name

bool isAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::string absolutePath(const std::string& path) {
    if (char* real = realpath(path.c_str(), nullptr)) {
        std::string abs = real;
        std::free(real);
        return abs;
    }
    if (isAbsolute(path.c_str())) {
        return path;
    }
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + "/" + path : path;
}

}  // namespace

TJournalPlace imageJournalPlace(const std::string& path) {
    TJournalPlace p;
    p.name = path;
    p.identity = absolutePath(path);
    p.besideDir = directoryPartOf(p.identity);
    p.besideName = baseNameOf(p.identity) + "-journal";
    p.mediumFile = p.identity;
    p.sectorAtomic = false;
    return p;
}

TJournalPlace mediumJournalPlace(const std::string& identity, const std::string& name, const std::string& mediumFile,
                                 bool sectorAtomic) {
    TJournalPlace p;
    p.name = name;
    p.identity = identity;
    p.mediumFile = mediumFile.empty() ? "" : absolutePath(mediumFile);
    p.sectorAtomic = sectorAtomic;
    return p;
}

std::string journalStateDirectory() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (isAbsolute(state)) {
        return std::string(state) + "/korvan";
    }
    const char* home = std::getenv("HOME");
    if (!isAbsolute(home)) {
        const passwd* pw = getpwuid(geteuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    return isAbsolute(home) ? std::string(home) + "/.local/state/korvan" : std::string();
}

// The medium's last name in plain characters, then the sum of its whole identity:
// readable in a listing, and one name for one identity.
std::string stateJournalName(const std::string& identity) {
    std::string name;
    for (char c : baseNameOf(identity)) {
        if (name.size() == nameKeep) {
            break;
        }
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        name += plain ? c : '_';
    }
    if (name.empty() || name[0] == '.') {
        name.insert(name.begin(), '_');
    }
    char sum[17];
    std::snprintf(sum, sizeof sum, "%016llx",
                  static_cast<unsigned long long>(
                      journalSum(reinterpret_cast<const uchar*>(identity.data()), identity.size())));
    return name + "-" + sum + "-journal";
}
