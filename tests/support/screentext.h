// Reading a captured tmux pane by screen cells.
#pragma once

#include <string>
#include <vector>

// The pane as rows of UTF-8 characters, one string per cell.
class ScreenText {
public:
    explicit ScreenText(const std::string& capture) {
        std::vector<std::string> row;
        for (std::size_t i = 0; i < capture.size();) {
            unsigned char c = static_cast<unsigned char>(capture[i]);
            if (c == '\n') {
                rows_.push_back(row);
                row.clear();
                ++i;
                continue;
            }
            std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            row.push_back(capture.substr(i, n));
            i += n;
        }
        if (!row.empty()) rows_.push_back(row);
    }
    // Columns x0..x1-1 of row y.
    std::string text(int y, int x0, int x1) const {
        std::string s;
        if (y < 0 || y >= static_cast<int>(rows_.size())) return s;
        const auto& r = rows_[static_cast<std::size_t>(y)];
        for (int x = x0; x < x1; ++x) {
            s += x < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(x)] : std::string(" ");
        }
        return s;
    }
    // True when text occurs in rows y0..y1-1 between columns x0 and x1.
    bool regionHas(int x0, int y0, int x1, int y1, const std::string& what) const {
        for (int y = y0; y < y1; ++y) {
            if (text(y, x0, x1).find(what) != std::string::npos) return true;
        }
        return false;
    }

private:
    std::vector<std::vector<std::string>> rows_;
};
