// Tokenized BASIC programs (SAVE files) for the lister's tests, built after the
// format's own description: header, name table, value table, lines, and the
// direct-mode line that closes the program.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace basictest {

// Statement tokens.
namespace st {
constexpr int kRem = 0x00, kData = 0x01, kInput = 0x02, kLet = 0x06, kIf = 0x07, kFor = 0x08,
              kNext = 0x09, kGoto = 0x0A, kGoSpaceTo = 0x0B, kGosub = 0x0C, kClose = 0x11, kDim = 0x14,
              kEnd = 0x15, kOpen = 0x17, kSave = 0x19, kOn = 0x1E, kPoke = 0x1F, kPrint = 0x20,
              kReturn = 0x24, kStop = 0x26, kQuestion = 0x28, kGraphics = 0x2B, kSetcolor = 0x30, kSound = 0x32,
              kImpliedLet = 0x36, kError = 0x37;
// Turbo-BASIC XL
constexpr int kDpoke = 0x38, kMove = 0x39, kMinusMove = 0x3A, kStarF = 0x3B, kRepeat = 0x3C, kUntil = 0x3D,
              kWhile = 0x3E, kWend = 0x3F, kElse = 0x40, kEndif = 0x41, kBput = 0x42, kBget = 0x43,
              kFillto = 0x44, kDo = 0x45, kLoop = 0x46, kExit = 0x47, kDir = 0x48, kLock = 0x49,
              kUnlock = 0x4A, kRename = 0x4B, kDelete = 0x4C, kPause = 0x4D, kTimeSet = 0x4E, kProc = 0x4F,
              kExec = 0x50, kEndproc = 0x51, kFcolor = 0x52, kStarL = 0x53, kSeparator = 0x54, kRenum = 0x55,
              kDel = 0x56, kDump = 0x57, kTrace = 0x58, kText = 0x59, kBload = 0x5A, kBrun = 0x5B,
              kGoSharp = 0x5C, kLabel = 0x5D, kStarB = 0x5E, kPaint = 0x5F, kCls = 0x60, kDsound = 0x61,
              kCircle = 0x62, kPercentPut = 0x63, kPercentGet = 0x64;
}  // namespace st

// Tokens inside a statement.
namespace op {
constexpr int kLongVariable = 0x00, kHex = 0x0D, kNumber = 0x0E, kString = 0x0F, kComma = 0x12,
              kColon = 0x14, kSemicolon = 0x15, kEol = 0x16, kGoto = 0x17, kGosub = 0x18, kTo = 0x19,
              kStep = 0x1A, kThen = 0x1B, kChannel = 0x1C, kLessEq = 0x1D, kNotEq = 0x1E, kGreaterEq = 0x1F,
              kLess = 0x20, kGreater = 0x21, kEqual = 0x22, kPower = 0x23, kTimes = 0x24, kPlus = 0x25,
              kMinus = 0x26, kDivide = 0x27, kNot = 0x28, kOr = 0x29, kAnd = 0x2A, kOpenParen = 0x2B,
              kCloseParen = 0x2C, kAssign = 0x2D, kAssignString = 0x2E, kStrLessEq = 0x2F, kStrNotEq = 0x30,
              kStrGreaterEq = 0x31, kStrLess = 0x32, kStrGreater = 0x33, kStrEqual = 0x34, kUnaryPlus = 0x35,
              kUnaryMinus = 0x36, kStringSubscript = 0x37, kArraySubscript = 0x38, kDimArray = 0x39,
              kFunctionParen = 0x3A, kDimString = 0x3B, kSubscriptComma = 0x3C, kStr = 0x3D, kChr = 0x3E,
              kUsr = 0x3F, kAsc = 0x40, kVal = 0x41, kLen = 0x42, kAdr = 0x43, kAtn = 0x44, kCos = 0x45,
              kPeek = 0x46, kSin = 0x47, kRnd = 0x48, kFre = 0x49, kExp = 0x4A, kLog = 0x4B, kClog = 0x4C,
              kSqr = 0x4D, kSgn = 0x4E, kAbs = 0x4F, kInt = 0x50, kPaddle = 0x51, kStick = 0x52,
              kPtrig = 0x53, kStrig = 0x54;
// Turbo-BASIC XL
constexpr int kDpeek = 0x55, kAmpersand = 0x56, kBang = 0x57, kInstr = 0x58, kInkey = 0x59, kExor = 0x5A,
              kHexStr = 0x5B, kDec = 0x5C, kDiv = 0x5D, kFrac = 0x5E, kTimeStr = 0x5F, kTime = 0x60,
              kMod = 0x61, kExec = 0x62, kRndBare = 0x63, kRand = 0x64, kTrunc = 0x65, kPercent0 = 0x66,
              kPercent1 = 0x67, kPercent2 = 0x68, kPercent3 = 0x69, kGoSharp = 0x6A, kUinstr = 0x6B,
              kErr = 0x6C, kErl = 0x6D;
}  // namespace op

// Single bytes, for token strings.
std::string b(std::initializer_list<int> bytes);
// A numeric constant (0E) of six BCD bytes as stored.
std::string numBcd(std::initializer_list<int> bcd);
// A numeric constant of a small whole number (0-9999), normalized.
std::string num(unsigned n);
// A Turbo-BASIC XL hex constant (0D) of a whole number below 10^10.
std::string hex(unsigned n);
// A string constant (0F).
std::string str(const std::string &text);
// Variable n: one byte below 128, else Turbo-BASIC XL's 00 and n - 128.
std::string var(unsigned n);

struct Statement {
  int token;
  std::string body;  // tokens, ending in ':' or EOL (REM/DATA: text ending in 9B)
};

class Program {
 public:
  // Names as stored, '$' ending a string's and '(' an array's; the value table gives
  // each the type its name says.
  explicit Program(std::vector<std::string> names = {});

  // A line of statements; the offsets and the length are made here.
  Program &line(unsigned number, const std::vector<Statement> &statements);
  // A line given byte for byte (a damaged one).
  Program &rawLine(const std::string &bytes);

  // The SAVE file: the tables at vntp (100h unless a tail is wanted), the lines, the
  // direct-mode line SAVE "D:X" ending at STARP, and vntp - 100h bytes of tail.
  std::string file(unsigned vntp = 0x100) const;
  // The same with the name table's bytes replaced (a protected program).
  std::string fileWithNameTable(const std::string &nameTable) const;

 private:
  std::string build(const std::string &nameTable, unsigned vntp) const;

  std::vector<std::string> names_;
  std::string lines_;
};

// A line's bytes from its statements.
std::string lineBytes(unsigned number, const std::vector<Statement> &statements);

}  // namespace basictest
