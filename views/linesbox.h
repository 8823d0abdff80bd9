// A modal box of lines of text in a scrolled list under a line that says what
// they are, with a row of buttons: what a child program wrote, the checker's
// findings, what a repair does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TBoxButton {
    const char* text;
    std::uint16_t command;
};

// The lines are PC text (UTF-8) or, for text that names files on the disk, the
// screen's single-byte codes, as the directory window shows names. A line
// longer than the list is folded at its spaces onto further lines, indented by
// two. With lastInView the list starts with its last line in view. Returns
// the command of the button chosen; Esc gives cmCancel. Without a desktop,
// cmCancel at once.
enum class TLinesText { pc, screenCodes };
std::uint16_t showLinesBox(const char* title, const std::string& heading, const std::vector<std::string>& lines,
                           const std::vector<TBoxButton>& buttons, TLinesText text, bool lastInView = false);

// The lines of text folded to width columns as showLinesBox folds them.
std::vector<std::string> foldedLines(const std::vector<std::string>& lines, std::size_t width, TLinesText text);
