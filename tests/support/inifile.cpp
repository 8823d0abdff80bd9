// Changing one entry of a settings file in place.
#include "tests/support/inifile.h"

#include <stdexcept>

#include "tests/support/files.h"

namespace kvtest {

void setIniEntry(const std::string& ini, const std::string& key, const std::string& value) {
    std::string text = readFile(ini);
    // The entry at the start of a line, so that no other key that ends in it is found.
    const std::string entry = key + "=";
    std::size_t line = 0;
    if (text.compare(0, entry.size(), entry) != 0) {
        line = text.find("\n" + entry);
        if (line == std::string::npos) {
            throw std::runtime_error(ini + " has no entry " + key + ":\n" + text);
        }
        ++line;
    }
    const std::size_t from = line + entry.size();
    text.replace(from, text.find('\n', from) - from, value);
    writeFile(ini, text);
}

}  // namespace kvtest
