// The names of the disk image files that Korvan opens, as the file dialog of
// "Open image" lists them. Each kind of image has its pattern here (matched
// without regard to letter case); a kind that Korvan learns to open adds its own.
#pragma once

#include <string>
#include <vector>

inline const std::vector<std::string>& imageNamePatterns() {
    // ATR and XFD last: the dialog's input line shows the end of a long wildcard.
    static const std::vector<std::string> patterns = {"*.atx",    "*.pro", "*.dcm", "*.atr.gz",
                                                      "*.xfd.gz", "*.atz", "*.atr", "*.xfd"};
    return patterns;
}

// The patterns as one wildcard of the file dialog: "*.atx;*.pro;...;*.atr;*.xfd".
inline std::string imageNameWildcard() {
    std::string all;
    for (const std::string& p : imageNamePatterns()) {
        all += (all.empty() ? "" : ";") + p;
    }
    return all;
}
