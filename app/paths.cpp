#include "paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/iniconf.h"
#include "tv/filelist.h"

std::string curDir;
std::string IniName;

namespace {

const char* const settingsName = "KORVAN.INI";

// An installed copy still reading the shipped file: the user's file, which the
// first write makes (empty when there is no home to hold it).
bool userFilePending = false;
std::string pendingUserFile;

bool isAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

// The home directory: $HOME, else the account's.
const char* homeDirectory() {
    const char* home = std::getenv("HOME");
    if (isAbsolute(home)) {
        return home;
    }
    const passwd* pw = getpwuid(geteuid());
    return pw != nullptr ? pw->pw_dir : nullptr;
}

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Makes dir and the folders above it that are missing, private to the user.
bool makeDirectories(const std::string& dir) {
    if (dir.empty() || dir == "/") {
        return true;
    }
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    if (!makeDirectories(absoluteDirectoryOf(dir))) {
        return false;
    }
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// The user's file as a copy of the shipped one, written whole or not at all.
bool copySettings(const std::string& shipped, const std::string& user) {
    if (!makeDirectories(absoluteDirectoryOf(user))) {
        return false;
    }
    CPlikTxt file;
    return file.Czytaj(shipped) == 1 && file.Zapisz(user) == 1;
}

}  // namespace

std::string withSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

std::string absoluteDirectoryOf(const std::string& path) {
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        absolute = withSlash(currentDirectory()) + absolute;
    }
    auto slash = absolute.rfind('/');
    std::string dir = absolute.substr(0, slash);
    return dir.empty() ? "/" : dir;
}

std::string defaultDirectory(const std::string& exePath) {
    if (!isInstalledCopy(exePath)) {
        return exePath;
    }
    return withSlash(currentDirectory());
}

bool isInstalledCopy(const std::string& exePath) {
    return access(exePath.c_str(), W_OK) != 0 || fileExists(exePath + installedMark) ||
           dataDirectoryFor(exePath) != exePath;
}

std::string userSettingsFile(const char* xdgConfigHome, const char* home) {
    std::string config;
    if (isAbsolute(xdgConfigHome)) {
        config = xdgConfigHome;
    } else if (isAbsolute(home)) {
        config = withSlash(home) + ".config";
    } else {
        return std::string();
    }
    return withSlash(config) + "korvan/" + settingsName;
}

void chooseSettingsFile(const std::string& exePath) {
    IniName = dataDirectoryFor(exePath) + settingsName;
    userFilePending = false;
    pendingUserFile.clear();
    if (!isInstalledCopy(exePath)) {
        return;
    }
    std::string user = userSettingsFile(std::getenv("XDG_CONFIG_HOME"), homeDirectory());
    if (!user.empty() && fileExists(user)) {
        IniName = user;
    } else {
        userFilePending = true;
        pendingUserFile = user;
    }
}

const std::string& settingsFileForWriting() {
    if (!userFilePending) {
        return IniName;
    }
    if (!pendingUserFile.empty() && (fileExists(pendingUserFile) || copySettings(IniName, pendingUserFile))) {
        IniName = pendingUserFile;
        userFilePending = false;
        return IniName;
    }
    // No file of that name (or no name at all): the write is refused.
    return pendingUserFile;
}
