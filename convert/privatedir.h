// A directory of the program's own for files that another program creates by name
// (the view command and kvdisk cat hand the converter an output name that must not
// exist yet). Made by mkdtemp, so only its owner can enter it: nobody can plant a
// file or a link under a name inside it between the choice of the name and its use.
#pragma once

#include <string>
#include <vector>

#include "convert/tempfile.h"

class TPrivateDir {
public:
    // Makes <directory>/<prefix>XXXXXX in the first of dirs that allows it; see
    // ok() and error().
    explicit TPrivateDir(const char* prefix, const std::vector<std::string>& dirs = tempDirectories());
    // Makes <parent>/<prefix>XXXXXX in parent itself, for a file that is to be
    // renamed into place beside the directory (a rename does not cross file
    // systems).
    static TPrivateDir in(const std::string& parent, const char* prefix);
    // Removes the files in the directory, then the directory.
    ~TPrivateDir();
    TPrivateDir(const TPrivateDir&) = delete;
    TPrivateDir& operator=(const TPrivateDir&) = delete;

    bool ok() const { return !path_.empty(); }
    // errno of the last directory tried, when none could be made (EACCES when
    // there was no writable directory to try).
    int error() const { return error_; }
    const std::string& path() const { return path_; }
    // path() + "/" + name.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    int error_ = 0;
};
