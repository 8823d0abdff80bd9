// An image reopened as a writing command would find it: for the crash tests,
// which carry the crash shim.
#pragma once

#include "journaltest.h"
#include "tests/support/crashpoint.h"

namespace journaltest {

// Opens the image, rolls back what a commit left, and gives the file's bytes.
// The recovery's syncs are counted, not made (see crashtest::Plan::realSyncs).
inline Bytes recoveredImage(const std::string& image, TRecoveryReport* report = nullptr) {
    {
        const TJournalPlace place = imageJournalPlace(image);
        crashtest::arm(crashtest::Plan{}, {place.besideDir, journalStateDirectory()});
        TImageFile file(image.c_str());
        TRecoveryReport r = recoverJournal(place, file);
        crashtest::disarm();
        if (report != nullptr) *report = r;
    }
    return imgbuild::readFileBytes(image);
}

}  // namespace journaltest
