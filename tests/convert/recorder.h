// Reading back what the recording test converter wrote (see argrecorder.cpp).
#pragma once

#include <string>
#include <vector>

struct Recorded {
    std::vector<std::string> args;  // the whole argument vector, argument 0 included
    bool outExisted = false;        // argument 2 existed when the program started
    std::string input;              // the bytes of argument 1 as the program read them
};

// The record in the file at path; args stays empty when there is none.
Recorded readRecord(const std::string& path);
