// What a terminal whose character set is not Unicode shows for the characters it
// has no code for: line drawing from the terminal's alternate character set (the
// VT100 letters of terminfo's acsc), and plain ASCII stand-ins for the rest.
#pragma once

namespace narrowchars {

// The VT100 alternate-character-set letter that draws c ('q' for a horizontal
// line, 'l' for an upper left corner, 'a' for a checker board ...); 0 when that
// set has no shape for c. Double lines take the single line of their direction.
char acsLetter(char32_t c);

// An ASCII character that stands for c: c itself below 0x80, a letter without its
// accent, a similar shape ('|' for a vertical bar, '#' for a block), '?' where
// nothing is close.
char asciiStandIn(char32_t c);

}  // namespace narrowchars
