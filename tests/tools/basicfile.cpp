/*
 * Builds tokenized BASIC files as byte strings for tests. The small token builders return pieces
 * that callers join into statement bodies, lineBytes packs the bodies into one line, and Program
 * gathers lines until file or fileWithNameTable has build lay them out with the header and tables.
 * The header's pointers are sums of the sizes of the parts, so a change to the layout must change
 * those sums too.
 */
#include "basicfile.h"

#include <stdexcept>

namespace basictest {
namespace {

constexpr unsigned kTokenBuffer = 0x100;
constexpr int kDirectModeLine = 0x8000;
constexpr unsigned char kLastChar = 0x80;
constexpr unsigned char kNumberType = 0x00, kArrayType = 0x40, kStringType = 0x80;

void le16(std::string &s, unsigned w) {
  s += static_cast<char>(w & 0xFF);
  s += static_cast<char>(w >> 8 & 0xFF);
}

int bcdByte(unsigned pair) { return static_cast<int>((pair / 10) << 4 | (pair % 10)); }

// A whole number below 10^10 in BCD: base-100 digits, the exponent of the first.
std::string wholeBcd(unsigned long long n) {
  if (n == 0) return b({0, 0, 0, 0, 0, 0});
  std::vector<unsigned> pairs;  // least significant first
  for (; n > 0; n /= 100) pairs.push_back(static_cast<unsigned>(n % 100));
  // 1234 gives the pairs 34 and 12, so the exponent byte is 41h and the result 41 12 34 00 00 00.
  std::string s = b({0x40 + static_cast<int>(pairs.size()) - 1});
  for (int i = 0; i < 5; ++i) {
    const int at = static_cast<int>(pairs.size()) - 1 - i;
    s += static_cast<char>(at >= 0 ? bcdByte(pairs[at]) : 0);
  }
  return s;
}

}  // namespace

std::string b(std::initializer_list<int> bytes) {
  std::string s;
  for (int x : bytes) s += static_cast<char>(x);
  return s;
}

std::string numBcd(std::initializer_list<int> bcd) { return b({op::kNumber}) + b(bcd); }
std::string num(unsigned n) { return b({op::kNumber}) + wholeBcd(n); }
std::string hex(unsigned n) { return b({op::kHex}) + wholeBcd(n); }
std::string str(const std::string &text) {
  return b({op::kString, static_cast<int>(text.size())}) + text;
}
std::string var(unsigned n) {
  if (n < 128) return b({0x80 + static_cast<int>(n)});
  return b({op::kLongVariable, static_cast<int>(n - 128)});
}

std::string lineBytes(unsigned number, const std::vector<Statement> &statements) {
  std::string body;
  // Counts from past the number and length bytes to just past each statement: a first statement
  // with a one-byte body gets 3 + 2 + 1 = 6.
  std::size_t at = 3;
  for (const Statement &s : statements) {
    at += 2 + s.body.size();
    body += static_cast<char>(at);
    body += static_cast<char>(s.token);
    body += s.body;
  }
  // An offset above 255 is cut to one byte in the loop, but this throw keeps such a line from
  // being returned.
  if (3 + body.size() > 255) throw std::length_error("a line holds 255 bytes at most");
  std::string line;
  le16(line, number);
  line += static_cast<char>(3 + body.size());
  return line + body;
}

Program::Program(std::vector<std::string> names) : names_(std::move(names)) {}

Program &Program::line(unsigned number, const std::vector<Statement> &statements) {
  lines_ += lineBytes(number, statements);
  return *this;
}

Program &Program::rawLine(const std::string &bytes) {
  lines_ += bytes;
  return *this;
}

std::string Program::file(unsigned vntp) const {
  std::string table;
  for (const std::string &n : names_) {
    // The high bit marks a name's last character, so A$ is stored as 41 A4. A name must not be
    // empty.
    table += n.substr(0, n.size() - 1);
    table += static_cast<char>(static_cast<unsigned char>(n.back()) | kLastChar);
  }
  return build(table, vntp);
}

std::string Program::fileWithNameTable(const std::string &nameTable) const { return build(nameTable, kTokenBuffer); }

std::string Program::build(const std::string &nameTable, unsigned vntp) const {
  std::string values;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const char last = names_[i].back();
    values += static_cast<char>(last == '$' ? kStringType : last == '(' ? kArrayType : kNumberType);
    values += static_cast<char>(i);
    values += std::string(6, '\0');
  }
  const std::string direct =
      lineBytes(kDirectModeLine, {{st::kSave, str("D:X") + b({op::kEol})}});
  // vntd points at the 00 byte after the name table, hence the + 1 below. With the single name A
  // and vntp 100h, vntd is 101h, vvtp 102h and stmtab, eight value bytes on, 10Ah.
  const unsigned vntd = vntp + static_cast<unsigned>(nameTable.size());
  const unsigned vvtp = vntd + 1;
  const unsigned stmtab = vvtp + static_cast<unsigned>(values.size());
  const unsigned stmcur = stmtab + static_cast<unsigned>(lines_.size());
  const unsigned starp = stmcur + static_cast<unsigned>(direct.size());
  std::string f;
  for (unsigned w : {0u, vntp, vntd, vvtp, stmtab, stmcur, starp}) le16(f, w);
  f += nameTable + b({0}) + values + lines_ + direct;
  // The subtraction is unsigned, so vntp must be at least 100h.
  return f + std::string(vntp - kTokenBuffer, '\x55');
}

}  // namespace basictest
