// Changing one entry of a settings file in place, as a test prepares it.
#pragma once

#include <string>

namespace kvtest {

// Gives the entry `key` (the line "key=...") of the settings file the value;
// every other byte stays. Throws std::runtime_error when the file cannot be read
// or written or has no such entry.
void setIniEntry(const std::string& ini, const std::string& key, const std::string& value);

}  // namespace kvtest
