// Real images and files made by other programs, kept outside the project in
// ../shared/fixtures/real beside the checkout. A clone of the project alone has no
// such folder: the tests that read it skip, saying which folder is missing.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace kvtest {

// The folder of the real fixtures, without a trailing '/'.
const std::string& sharedFixturesDir();
// sharedFixturesDir() + "/" + name.
std::string sharedFixture(const std::string& name);
// True when sharedFixturesDir() is a directory.
bool haveSharedFixtures();

}  // namespace kvtest

// Ends the test as skipped when the folder of the real fixtures is missing; put it
// first in a test (or a fixture's SetUp) that reads one of them.
#define KORVAN_SKIP_WITHOUT_FIXTURES()                                                                     \
    do {                                                                                                   \
        if (!::kvtest::haveSharedFixtures()) {                                                             \
            GTEST_SKIP() << "the real fixtures folder " << ::kvtest::sharedFixturesDir() << " is missing"; \
        }                                                                                                  \
    } while (false)
