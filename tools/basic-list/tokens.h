// The token tables of Atari BASIC and of Turbo-BASIC XL, which adds to them: the
// names of the statements and the spellings of the tokens inside a statement, with
// the blanks LIST puts around them.
#pragma once

namespace basiclist {

// Statement tokens with a meaning of their own to the lister.
namespace stmt {
constexpr int kRem = 0x00;
constexpr int kData = 0x01;
constexpr int kIf = 0x07;
constexpr int kFor = 0x08;
constexpr int kNext = 0x09;
constexpr int kImpliedLet = 0x36;
constexpr int kError = 0x37;  // a line that failed the syntax check: its text as typed
constexpr int kLastAtari = 0x37;
// Turbo-BASIC XL
constexpr int kRepeat = 0x3C;
constexpr int kUntil = 0x3D;
constexpr int kWhile = 0x3E;
constexpr int kWend = 0x3F;
constexpr int kElse = 0x40;
constexpr int kEndif = 0x41;
constexpr int kDo = 0x45;
constexpr int kLoop = 0x46;
constexpr int kProc = 0x4F;
constexpr int kEndproc = 0x51;
constexpr int kSeparatorLine = 0x54;  // "--": the token alone, no body
constexpr int kLast = 0x64;
}  // namespace stmt

// Tokens inside a statement with a meaning of their own to the lister.
namespace tok {
constexpr int kLongVariable = 0x00;  // Turbo-BASIC XL: variable 128 + the next byte
constexpr int kHexConstant = 0x0D;   // Turbo-BASIC XL: 6 BCD bytes
constexpr int kNumber = 0x0E;        // 6 BCD bytes
constexpr int kString = 0x0F;        // a length byte and the text
constexpr int kColon = 0x14;         // another statement follows
constexpr int kEol = 0x16;           // the last statement of the line ends
constexpr int kThen = 0x1B;
constexpr int kFirstExtended = 0x55;
constexpr int kFirstVariable = 0x80;
}  // namespace tok

// The statement's name, nullptr for a token of neither dialect. Tokens above
// stmt::kLastAtari are Turbo-BASIC XL's.
const char *statementName(int token);

// How LIST spaces an operator or function.
enum class Blanks {
  none,         // the spelling alone
  around,       // a blank before and one after
  notOperator,  // NOT: around in Atari BASIC, one blank after in Turbo-BASIC XL
};

struct Operator {
  const char *spelling;
  Blanks blanks;
};

// The token's spelling inside a statement, nullptr for a token of neither
// dialect (constants and variables are none of these). Tokens from
// tok::kFirstExtended on are Turbo-BASIC XL's.
const Operator *operatorOf(int token);

}  // namespace basiclist
