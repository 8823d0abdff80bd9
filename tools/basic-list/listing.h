// The listing of a tokenized Atari BASIC or Turbo-BASIC XL program (a file written
// by SAVE), as LIST prints it, with a note wherever the file is damaged.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace basiclist {

// Bytes of a SAVE file that can matter: the header and 64 KB of tables and lines
// (the header's addresses have 16 bits). Bytes beyond belong to no program.
constexpr std::size_t kLongestProgramFile = 14 + 65536;

struct Line {
  enum class Kind {
    program,  // a program line in ATASCII, without its end of line
    notice,   // a note on a file LIST reads whole (hidden names, protection)
    damage,   // a note where the file is damaged
  };
  Kind kind;
  std::string text;  // notes in plain ASCII
};

struct Listing {
  // False when the file is no SAVE file; lines then hold one damage note saying why.
  bool program = false;
  // Turbo-BASIC XL tokens were found: listed by its rules (spacing, indentation).
  bool extended = false;
  std::vector<Line> lines;
  int programLines = 0;
  int damageNotes = 0;
};

// The listing of the file's bytes (at most kLongestProgramFile of them matter).
Listing listProgram(const unsigned char *bytes, std::size_t size);

}  // namespace basiclist
