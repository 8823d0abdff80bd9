// Runs of sector numbers, as kvdisk tells them: the sectors a command writes, the
// sectors of a checker's finding, the sectors in which two images differ.
#pragma once

#include <string>
#include <vector>

// Sectors first to last, both included.
struct TSectorRun {
    unsigned first;
    unsigned last;
};

// The runs of a list of sector numbers, sorted, each once.
std::vector<TSectorRun> runsOf(std::vector<unsigned> sectors);
// Runs as text: "4-13, 360, 361"; "none" for no run.
std::string runsText(const std::vector<TSectorRun>& runs);
