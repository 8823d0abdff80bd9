// Listing a SAVE file: the header and the variable tables are read, then the lines
// are walked from the first to the direct-mode line that ends the program, each
// statement decoded by the token tables (tokens.h) and written as LIST writes it.
//
// SAVE file layout:
//   offset 0   14 bytes  header: seven words, each an address less LOMEM
//   offset 14  the variable name table, the value table, the program lines and the
//              direct-mode line, up to STARP; an address A lies at 14 + A - VNTP
//   beyond     VNTP - 100h bytes that mean nothing
//
// Header:
//   offset 0   LOMEM   always 0000
//   offset 2   VNTP    start of the variable name table, at least 100h
//   offset 4   VNTD    the 00 byte that ends the name table
//   offset 6   VVTP    start of the value table, VNTD + 1
//   offset 8   STMTAB  start of the program lines, VVTP + 8 per variable
//   offset 10  STMCUR  the line that ran SAVE
//   offset 12  STARP   end of the saved data
//
// Name table: the names in variable order, bit 7 set on the last character of each
// ('$' ends a string's name, '(' an array's). Value table: 8 bytes a variable, byte
// 0 its type (bit 7 a string, bit 6 an array).
//
// Program line:
//   offset 0   2 bytes  line number; bit 15 set: the direct-mode line, which ends
//                       the program and is not listed
//   offset 2   1 byte   length of the line
//   offset 3   statements: the offset from the line start of the next statement,
//              the statement token, its body
// A body is raw text ending in 9Bh (REM, DATA, ERROR-), nothing (Turbo-BASIC XL's
// "--"), or tokens ending in ':' (14h), the end of line (16h) or THEN (1Bh, an IF
// followed by a statement).
//
// Design choices:
// - Damage is told where it is met, by a note line after the line it is in; a line
//   whose length is sound is listed up to the damage and the walk goes on after it.
// - A length byte below 5 or one the statements disagree with (protection, or a
//   damaged byte) gives way to the statements: the line ends with the statement
//   that ends in an end of line. Without one, the walk stops.
// - Unreadable variable names (protection stores them as end-of-line bytes) are
//   replaced by V and the variable's number, with '$' or '(' after its type.
// - Every walk is bounded: lines advance by at least 5 bytes up to STARP or the
//   file's end, statements by at least 2 within their line.
#include "listing.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "number.h"
#include "tokens.h"
#include "tools/common/ataritext.h"
#include "tools/common/formatted.h"

namespace basiclist {
namespace {

using tools::formatted;
using tools::kAtariEol;

constexpr std::size_t kHeaderSize = 14;
constexpr std::size_t kLomem = 0, kVntp = 2, kVntd = 4, kVvtp = 6, kStmtab = 8, kStmcur = 10, kStarp = 12;
constexpr unsigned kLowestVntp = 0x100;
constexpr unsigned kValueEntrySize = 8;
constexpr unsigned char kLastCharBit = 0x80;
constexpr unsigned char kStringType = 0x80;
constexpr unsigned char kArrayType = 0x40;
constexpr unsigned char kTypeBits = 0xC0;

constexpr std::size_t kLineLength = 2;
constexpr std::size_t kFirstStatement = 3;
constexpr std::size_t kShortestLine = 5;
constexpr std::size_t kLongestLine = 255;
constexpr unsigned kDirectModeLine = 0x8000;
constexpr int kSeparatorDashes = 30;
constexpr int kIndentStep = 2;
constexpr int kDeepestIndent = 126;

unsigned readLe16(const unsigned char *p) { return p[0] | p[1] << 8; }

// Turbo-BASIC XL's indentation: the statements that open and close a block.
bool opensBlock(int token) {
  return token == stmt::kFor || token == stmt::kRepeat || token == stmt::kWhile || token == stmt::kDo ||
         token == stmt::kProc;
}
bool closesBlock(int token) {
  return token == stmt::kNext || token == stmt::kUntil || token == stmt::kWend || token == stmt::kLoop ||
         token == stmt::kEndproc || token == stmt::kEndif;
}

struct Header {
  unsigned vntp, vntd, vvtp, stmtab, stmcur, starp;
};

// What decoding the statements of one line gave.
struct Decoded {
  std::string text;       // the line as listed up to where decoding ended
  std::size_t end = 0;    // offset from the line start after the last statement decoded
  bool endedLine = false; // the last statement ended in an end of line
  bool earlyEol = false;  // an earlier statement did too, and more followed it
  bool runsPast = false;  // a statement's offset lay beyond the bound
  std::string fault;      // empty when every statement decoded
  std::vector<std::string> notes;
  int level = 0;          // indentation level after the line
};

class Lister {
 public:
  Lister(const unsigned char *bytes, std::size_t size, bool extendedRules)
      : b_(bytes), size_(std::min(size, kLongestProgramFile)), extendedRules_(extendedRules) {}

  Listing run() {
    if (readHeader() && readTables()) walkLines();
    return std::move(listing_);
  }
  bool sawExtended() const { return sawExtended_; }

 private:
  std::size_t offsetOf(unsigned address) const { return kHeaderSize + address - h_.vntp; }

  void damage(const std::string &text) {
    listing_.lines.push_back({Line::Kind::damage, text});
    ++listing_.damageNotes;
  }
  void notice(const std::string &text) { listing_.lines.push_back({Line::Kind::notice, text}); }

  bool readHeader();
  bool readTables();
  void walkLines();
  std::size_t listLine(std::size_t pos);
  Decoded decode(std::size_t pos, std::size_t bound, bool stopAtEol);
  void statement(std::size_t line, std::size_t s, std::size_t next, Decoded &d, bool &opensIf);
  void tokens(std::size_t line, std::size_t p, std::size_t end, int statementToken, Decoded &d, bool &opensIf);
  bool variable(unsigned n, std::string &text) const;
  void spell(const Operator &op, std::string &text) const;
  std::string prefix(std::size_t pos, std::size_t bound) const;

  const unsigned char *b_;
  std::size_t size_;
  bool extendedRules_;
  bool sawExtended_ = false;
  Header h_{};
  std::size_t programEnd_ = 0;  // file offset of STARP
  std::size_t dataEnd_ = 0;     // programEnd_, or the file's end when it comes first
  std::vector<std::string> names_;
  std::vector<unsigned char> types_;
  bool namesHidden_ = false;
  int level_ = 0;
  unsigned lastNumber_ = 0;
  bool anyLine_ = false;
  Listing listing_;
};

bool Lister::readHeader() {
  const char *why = nullptr;
  if (size_ < kHeaderSize) {
    why = "shorter than the 14 bytes of a program's header";
  } else if (readLe16(b_ + kLomem) != 0) {
    why = b_[0] == 0xFF && b_[1] == 0xFF ? "it begins with FF FF, as a binary load file does"
                                         : "its first word is not 0000";
  } else {
    h_ = {readLe16(b_ + kVntp),   readLe16(b_ + kVntd),   readLe16(b_ + kVvtp),
          readLe16(b_ + kStmtab), readLe16(b_ + kStmcur), readLe16(b_ + kStarp)};
    const bool ordered = kLowestVntp <= h_.vntp && h_.vntp <= h_.vntd && h_.vvtp == h_.vntd + 1 &&
                         h_.vvtp <= h_.stmtab && (h_.stmtab - h_.vvtp) % kValueEntrySize == 0 &&
                         h_.stmtab <= h_.stmcur && h_.stmcur < h_.starp;
    if (!ordered) why = "the addresses in its header are out of order";
  }
  if (why != nullptr) {
    damage(std::string("Not a tokenized BASIC program: ") + why + ".");
    return false;
  }
  listing_.program = true;
  programEnd_ = offsetOf(h_.starp);
  dataEnd_ = std::min(programEnd_, size_);
  return true;
}

bool Lister::readTables() {
  const std::size_t linesAt = offsetOf(h_.stmtab);
  if (linesAt > size_) {
    damage(formatted("The file ends inside its variable tables: it holds %zu of the %zu bytes its header "
                     "says; there is no line to list.",
                     size_, programEnd_));
    return false;
  }
  std::string name;
  for (std::size_t i = kHeaderSize; i < offsetOf(h_.vntd); ++i) {
    name += static_cast<char>(b_[i] & ~kLastCharBit);
    if (b_[i] == kAtariEol) namesHidden_ = true;
    if (b_[i] & kLastCharBit) {
      names_.push_back(name);
      name.clear();
    }
  }
  const bool damaged = !name.empty() || b_[offsetOf(h_.vntd)] != 0;
  for (std::size_t at = offsetOf(h_.vvtp); at < linesAt; at += kValueEntrySize) types_.push_back(b_[at]);
  if (namesHidden_ || damaged) {
    namesHidden_ = true;
    notice(std::string(damaged ? "The variable name table is damaged" : "The variable names are hidden") +
           ": variables are listed as V and their number, with $ for a string and ( for an array.");
  }
  return true;
}

void Lister::walkLines() {
  std::size_t pos = offsetOf(h_.stmtab);
  const bool truncated = size_ < programEnd_;
  for (;;) {
    if (pos >= dataEnd_ || dataEnd_ - pos < kFirstStatement) {
      if (truncated) {
        damage(formatted("The file ends %s: it is %zu bytes shorter than its header says; the lines after "
                         "it are missing.",
                         anyLine_ ? formatted("after line %u", lastNumber_).c_str() : "before its first line",
                         programEnd_ - size_));
      } else {
        damage("The program ends without the direct-mode line that closes it.");
      }
      return;
    }
    const unsigned number = readLe16(b_ + pos);
    if (number & kDirectModeLine) {
      if (pos + b_[pos + kLineLength] != programEnd_ && !truncated) {
        notice("The direct-mode line after the program does not end where the header says.");
      }
      return;
    }
    const std::size_t next = listLine(pos);
    if (next == 0) return;
    pos = next;
  }
}

// The line number and the blanks after it: one, or in Turbo-BASIC XL one more per
// level of indentation, a level less for a line that begins by closing a block.
std::string Lister::prefix(std::size_t pos, std::size_t bound) const {
  std::string text = std::to_string(readLe16(b_ + pos));
  int blanks = 1;
  if (extendedRules_) {
    const int first = bound > kFirstStatement + 1 ? b_[pos + kFirstStatement + 1] : -1;
    const bool closing = closesBlock(first) || first == stmt::kElse;
    blanks = closing ? std::max(1, 1 + level_ - kIndentStep) : 1 + level_;
  }
  return text + std::string(static_cast<std::size_t>(blanks), ' ');
}

// Lists the line at pos; the position of the line after it, 0 when the walk stops.
std::size_t Lister::listLine(std::size_t pos) {
  const unsigned number = readLe16(b_ + pos);
  const std::size_t declared = b_[pos + kLineLength];
  const std::size_t avail = dataEnd_ - pos;
  const std::size_t limit = std::min(kLongestLine, avail);
  const bool trusted = declared >= kShortestLine && declared <= avail;
  auto emit = [&](const Decoded &d) {
    listing_.lines.push_back({Line::Kind::program, d.text});
    ++listing_.programLines;
    for (const std::string &n : d.notes) notice(formatted("Line %u: %s.", number, n.c_str()));
    level_ = d.level;
    lastNumber_ = number;
    anyLine_ = true;
  };
  auto recovered = [&](const Decoded &d) {
    emit(d);
    notice(formatted("Line %u: its length byte says %zu, its statements end after %zu bytes.", number, declared,
                     d.end));
    return pos + d.end;
  };

  if (trusted) {
    // As LIST does, the statements are read up to the length; only when they do not
    // fit it does the first end of line decide where the line ends.
    Decoded d = decode(pos, declared, false);
    if (d.fault.empty()) {
      if (!d.endedLine) d.notes.push_back("its last statement does not end in an end of line");
      if (d.earlyEol) d.notes.push_back("an end of line stands before its last statement");
      emit(d);
      return pos + declared;
    }
    if (d.runsPast || d.earlyEol) {
      Decoded whole = decode(pos, limit, true);
      if (whole.fault.empty() && whole.endedLine && whole.end != declared) return recovered(whole);
    }
    emit(d);
    damage(formatted("Line %u is damaged: %s; the rest of the line is not listed.", number, d.fault.c_str()));
    return pos + declared;
  }
  Decoded d = decode(pos, limit, true);
  if (d.fault.empty() && d.endedLine) return recovered(d);
  if (pos == offsetOf(h_.stmcur) && number == 0 && declared == 0) {
    notice("The line that saved the program is wiped (a protected program); the listing ends here.");
    return 0;
  }
  emit(d);
  if (declared >= kShortestLine && pos + declared > size_) {
    damage(formatted("The file ends inside line %u: it holds %zu of the line's %zu bytes; the listing ends here.",
                     number, size_ - pos, declared));
  } else {
    damage(formatted("Line %u is damaged: %s; where the next line begins is unknown, the listing ends here.",
                     number, d.fault.empty() ? "no statement ends it" : d.fault.c_str()));
  }
  return 0;
}

// Decodes the statements of the line at pos that lie within bound bytes of it, up
// to the first that ends in an end of line when stopAtEol.
Decoded Lister::decode(std::size_t pos, std::size_t bound, bool stopAtEol) {
  Decoded d;
  d.text = prefix(pos, bound);
  d.level = level_;
  std::size_t s = kFirstStatement;
  while (s < bound && d.fault.empty() && !(stopAtEol && d.endedLine)) {
    if (d.endedLine) {
      d.earlyEol = true;
      d.endedLine = false;
    }
    if (bound - s < 2) {
      d.fault = formatted("the statement at byte %zu is cut short", s);
      d.runsPast = true;
      break;
    }
    const std::size_t next = b_[pos + s];
    if (next < s + 2) {
      d.fault = formatted("the statement at byte %zu gives %zu as the place of the next one", s, next);
      break;
    }
    if (next > bound) {
      // What there is of it is listed: a line cut short shows up to the cut.
      bool opensIf = false;
      const std::size_t notes = d.notes.size();
      statement(pos, s, bound, d, opensIf);
      d.notes.resize(notes);
      d.fault = formatted("the statement at byte %zu runs past the end of the line", s);
      d.runsPast = true;
      break;
    }
    bool opensIf = false;
    statement(pos, s, next, d, opensIf);
    if (!d.fault.empty()) break;
    const int token = b_[pos + s + 1];
    if (opensBlock(token) || opensIf) d.level = std::min(kDeepestIndent, d.level + kIndentStep);
    if (closesBlock(token)) d.level = std::max(0, d.level - kIndentStep);
    s = next;
  }
  d.end = s;
  return d;
}

// One statement, from offset s to next of the line at line.
void Lister::statement(std::size_t line, std::size_t s, std::size_t next, Decoded &d, bool &opensIf) {
  const int token = b_[line + s + 1];
  const char *name = statementName(token);
  if (name == nullptr) {
    d.fault = formatted("unknown statement token %02Xh at byte %zu", static_cast<unsigned>(token), s + 1);
    return;
  }
  if (token > stmt::kLastAtari) sawExtended_ = true;
  const std::size_t p = line + s + 2;
  const std::size_t end = line + next;
  switch (token) {
    case stmt::kRem:
    case stmt::kData:
    case stmt::kError: {
      d.text += name;
      if (token == stmt::kError && extendedRules_) d.text += "  ";
      d.text += ' ';
      const bool endsInEol = end > p && b_[end - 1] == kAtariEol;
      d.text.append(reinterpret_cast<const char *>(b_ + p), end - p - (endsInEol ? 1 : 0));
      if (!endsInEol) d.notes.push_back(std::string("the text of its ") + name + " does not end in an end of line");
      d.endedLine = true;
      return;
    }
    case stmt::kSeparatorLine:
      d.text += std::string(kSeparatorDashes, '-');
      if (end != p) d.notes.push_back("bytes follow its --");
      d.endedLine = true;
      return;
    default:
      if (token != stmt::kImpliedLet) d.text += std::string(name) + ' ';
      tokens(line, p, end, token, d, opensIf);
  }
}

// The tokens of a statement's body, from p to end.
void Lister::tokens(std::size_t line, std::size_t p, std::size_t end, int statementToken, Decoded &d,
                    bool &opensIf) {
  int last = -1;
  bool then = false;
  auto fault = [&](const char *what) {
    d.fault = formatted("%s at byte %zu", what, p - line);
  };
  while (p < end) {
    const int t = b_[p];
    if (t >= tok::kFirstVariable) {
      if (!variable(static_cast<unsigned>(t - tok::kFirstVariable), d.text)) {
        return fault(formatted("variable %d has no name", t - tok::kFirstVariable).c_str());
      }
      ++p;
    } else if (t == tok::kNumber || t == tok::kHexConstant) {
      if (end - p < 1 + kNumberBytes) return fault("a number runs past the end of its statement");
      if (t == tok::kHexConstant) sawExtended_ = true;
      d.text += t == tok::kNumber ? numberText(b_ + p + 1) : hexConstantText(b_ + p + 1);
      p += 1 + kNumberBytes;
    } else if (t == tok::kString) {
      if (end - p < 2 || end - p - 2 < b_[p + 1]) return fault("a string runs past the end of its statement");
      const std::size_t n = b_[p + 1];
      d.text += '"';
      for (std::size_t i = 0; i < n; ++i) {
        const char c = static_cast<char>(b_[p + 2 + i]);
        d.text += c;
        if (c == '"' && extendedRules_) d.text += c;
      }
      d.text += '"';
      p += 2 + n;
    } else if (t == tok::kLongVariable) {
      sawExtended_ = true;
      if (end - p < 2 || b_[p + 1] >= tok::kFirstVariable) return fault("a broken variable token");
      if (!variable(tok::kFirstVariable + b_[p + 1], d.text)) {
        return fault(formatted("variable %d has no name", tok::kFirstVariable + b_[p + 1]).c_str());
      }
      p += 2;
    } else if (const Operator *op = operatorOf(t)) {
      if (t >= tok::kFirstExtended) sawExtended_ = true;
      if (t == tok::kEol && p + 1 != end) return fault("an end of line before the end of its statement");
      if (t == tok::kColon && p + 1 != end) return fault("a ':' before the end of its statement");
      spell(*op, d.text);
      if (t == tok::kThen) then = true;
      ++p;
    } else {
      return fault(formatted("unknown token %02Xh", static_cast<unsigned>(t)).c_str());
    }
    last = t;
  }
  if (statementToken == stmt::kIf && !then) opensIf = true;
  if (last == tok::kEol) {
    d.endedLine = true;
  } else if (last != tok::kColon && !(last == tok::kThen && statementToken == stmt::kIf)) {
    d.notes.push_back("a statement ends in neither : nor an end of line");
  }
}

bool Lister::variable(unsigned n, std::string &text) const {
  if (!namesHidden_) {
    if (n >= names_.size()) return false;
    text += names_[n];
    return true;
  }
  text += 'V' + std::to_string(n);
  const unsigned char type = n < types_.size() ? types_[n] & kTypeBits : 0;
  if (type == kStringType) text += '$';
  if (type == kArrayType) text += '(';
  return true;
}

void Lister::spell(const Operator &op, std::string &text) const {
  switch (op.blanks) {
    case Blanks::none:
      text += op.spelling;
      return;
    case Blanks::around:
      text += std::string(" ") + op.spelling + " ";
      return;
    case Blanks::notOperator:
      text += std::string(extendedRules_ ? "" : " ") + op.spelling + " ";
      return;
  }
}

}  // namespace

Listing listProgram(const unsigned char *bytes, std::size_t size) {
  Lister atari(bytes, size, false);
  Listing listing = atari.run();
  if (!atari.sawExtended()) return listing;
  Listing extended = Lister(bytes, size, true).run();
  extended.extended = true;
  return extended;
}

}  // namespace basiclist
