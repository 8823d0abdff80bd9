// The info line: a strip of text rows between the desktop and the status line that
// describes the current sector.
#pragma once

#include <string>
#include <vector>

#include "tv/view.h"

class TInfoLine : public TView {
public:
    // One (empty) string per row of bounds.
    explicit TInfoLine(const TRect& bounds);

    void draw() override;
    // Replaces the strings, one per row in row order (rows without a string become
    // empty). Does not draw; true when a row changed, so that the caller draws then.
    bool Update(const char* row0, const char* row1);
    bool Update(const std::vector<std::string>& rows);
    const std::string& row(std::size_t k) const { return infoPtrs[k]; }

private:
    std::vector<std::string> infoPtrs;
};
