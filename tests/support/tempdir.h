// A fresh directory for one test, removed with everything in it when the object goes.
#pragma once

#include <string>

namespace kvtest {

class TempDir {
public:
    // Makes <temporary directory>/<prefix>-XXXXXX, the temporary directory being
    // $TMPDIR when it is set, else /tmp. Throws std::runtime_error when it cannot.
    explicit TempDir(const std::string& prefix = "korvan-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Without a trailing '/'.
    const std::string& path() const { return path_; }
    // path() + "/" + name.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace kvtest
