// What a child program (a converter, the DCM tool) wrote, shown when it failed.
#pragma once

#include <string>

// "tessaro ended with status 1." or "tessaro was ended by signal 9.": the
// program's file name and how it ended (a status above 128 is 128 and a signal).
std::string programEndText(const std::string& program, int status);

// A box with programEndText and the output's lines (scrolled, the last ones
// first in view), and OK.
void showProgramOutput(const std::string& program, int status, const std::string& output);
