/*
 * Splits a record into zero-terminated fields, first an argument count, then that many arguments
 * and a flag; the bytes left over are the input.
 */
#include "recorder.h"

#include <cstdlib>

#include "tests/support/files.h"

Recorded readRecord(const std::string& path) {
    Recorded r;
    if (!kvtest::fileExists(path)) {
        return r;
    }
    const std::string bytes = kvtest::readFile(path);
    std::size_t at = 0;
    auto field = [&]() {
        std::size_t end = bytes.find('\0', at);
        if (end == std::string::npos) end = bytes.size();
        std::string f = bytes.substr(at, end - at);
        // At the end of the data the position stays put, so further fields come back empty.
        at = end < bytes.size() ? end + 1 : end;
        return f;
    };
    const int argc = std::atoi(field().c_str());
    for (int i = 0; i < argc; ++i) {
        r.args.push_back(field());
    }
    r.outExisted = field() == "1";
    r.input = bytes.substr(at);
    return r;
}
