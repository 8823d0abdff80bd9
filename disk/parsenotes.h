// The warnings that a reader of outside bytes collects while it reads past damage:
// the first few kept, one line each, and a last one that counts the rest, so that
// a badly damaged file gives a short report.
#pragma once

#include <string>
#include <vector>

class TParseNotes {
public:
    void Add(const std::string& note);
    // The warnings kept, the last saying how many more there were.
    std::vector<std::string> Take();

private:
    static constexpr unsigned kept = 8;
    std::vector<std::string> notes_;
    unsigned dropped_ = 0;
};
