/*
 * Builds paths below the folder compiled in as KORVAN_SHARED_FIXTURES and checks with stat that
 * this folder is really a directory.
 */
#include "tests/support/fixtures.h"

#include <sys/stat.h>

namespace kvtest {

const std::string& sharedFixturesDir() {
    static const std::string dir = KORVAN_SHARED_FIXTURES;
    return dir;
}

std::string sharedFixture(const std::string& name) {
    return sharedFixturesDir() + "/" + name;
}

bool haveSharedFixtures() {
    struct stat st;
    return stat(sharedFixturesDir().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace kvtest
