// basic-list end to end: SAVE files in, the text LIST prints out. The programs are
// built token by token (basicfile.h) after the format's tables and rules; each
// expected listing is what those rules give. Then the real BASIC programs of the
// real fixtures, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "basicfile.h"
#include "deletedfiles.h"
#include "realfiles.h"
#include "tests/support/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/tempdir.h"
#include "tool_case.h"

using basictest::b;
using basictest::hex;
using basictest::num;
using basictest::numBcd;
using basictest::Program;
using basictest::Statement;
using basictest::str;
using basictest::var;
using tooltest::Case;
namespace op = basictest::op;
namespace st = basictest::st;

namespace {

// Tokenized statements end in a token, not in the character 9Bh; only the statements that keep raw
// text end in that character.
const std::string kEolByte = b({op::kEol});
// The same colon that separates statements in the listing is stored as the last token of the
// statement before it.
const std::string kColonByte = b({op::kColon});
// Ends the untokenized text of REM, DATA and ERROR. The token for the end of a line would be read
// there as one more character of the text.
const std::string kAtariEol = "\x9B";

// Statement helpers: the body ends in EOL (last) or ':' (more follow).
Statement last(int token, const std::string &tokens) { return {token, tokens + kEolByte}; }
// Goes before another statement of the same line. An IF whose THEN is followed by a statement uses
// neither helper: its tokens end with THEN, with no colon, and the rows below build it by hand.
Statement more(int token, const std::string &tokens) { return {token, tokens + kColonByte}; }
// For statements whose operand is kept as typed; t is ATASCII and goes in unchanged, blanks at its
// end included.
Statement text(int token, const std::string &t) { return {token, t + kAtariEol}; }

// Demands status 0 and an empty standard error as well as the exact listing. Files with a harmless
// oddity, such as a protection, also use it: their note is then in the listing only.
Case lists(std::string name, std::string file, std::string listing) {
  return {std::move(name), {"{in}", "{out}"}, std::move(file), {}, "", "", 0, std::move(listing)};
}
// A damaged file still gives status 0, since what could be read was listed; the damage shows in
// the notes of the listing and in one line on the standard error. That line carries the number of
// notes, so a row with two of them must pass notes = 2 to get the plural.
Case damaged(std::string name, std::string file, std::string listing, int notes = 1) {
  const std::string count = std::to_string(notes) + (notes == 1 ? " note" : " notes");
  return {std::move(name), {"{in}", "{out}"}, std::move(file), {}, "",
          "{self}: {in} is damaged: " + count + " in the listing.\n", 0, std::move(listing)};
}
// The refusal is expected twice from one text: on the standard error after the program and file
// names, and as the only line of the outfile after "*** ". Status 4 sets it apart from a damaged
// program, which ends with 0.
Case notProgram(std::string name, std::string file, const std::string &why) {
  const std::string note = "Not a tokenized BASIC program: " + why + ".";
  return {std::move(name), {"{in}", "{out}"}, std::move(file), {}, "", "{self}: {in}: " + note + "\n", 4,
          "*** " + note + "\n"};
}

// --- Atari BASIC ------------------------------------------------------------------

std::vector<Case> atariCases() {
  // Rows here hold no extended token, so they fix the spacing of plain Atari BASIC: no
  // indentation, and a blank on both sides of NOT.
  std::vector<Case> t;
  // The format's worked example: 240 IF H$<>"" THEN GOSUB 1650.
  t.push_back(lists("TheWorkedExampleListsAsTheFormatSays",
                    Program({"H$"})
                        .rawLine(b({0xF0, 0x00, 0x14, 0x0A, 0x07, 0x80, 0x30, 0x0F, 0x00, 0x1B, 0x14, 0x0C, 0x0E,
                                    0x41, 0x16, 0x50, 0x00, 0x00, 0x00, 0x16}))
                        .file(),
                    "240 IF H$<>\"\" THEN GOSUB 1650\n"));
  // The blank after a name is printed even when no operand follows, so "RETURN" and the colon have
  // one between them and "END" leaves one at the end of the line. Trimming the output would fail
  // this row.
  t.push_back(lists("StatementNamesTakeOneBlankEvenAtTheEnd",
                    Program()
                        .line(10, {more(st::kReturn, ""), text(st::kRem, "")})
                        .line(20, {last(st::kEnd, "")})
                        .file(),
                    "10 RETURN :REM \n20 END \n"));
  // Two statement tokens mean an assignment: one lists nothing in front of the variable, the other
  // lists "LET ". The assign tokens for numbers and strings differ too, yet both print "=".
  t.push_back(lists("AnAssignmentWithoutLetListsWithoutIt",
                    Program({"A", "B$"})
                        .line(10, {more(st::kImpliedLet, var(0) + b({op::kAssign}) + num(1)),
                                   last(st::kLet, var(1) + b({op::kAssignString}) + str("X"))})
                        .file(),
                    "10 A=1:LET B$=\"X\"\n"));
  t.push_back(lists("IfThenAStatementAndIfThenALineNumber",
                    Program({"P", "A"})
                        .line(10, {{st::kIf, var(0) + b({op::kEqual}) + num(2) + b({op::kThen})},
                                   last(st::kGoto, num(340))})
                        .line(20, {last(st::kIf, b({op::kNot}) + var(1) + b({op::kThen}) + num(10))})
                        .file(),
                    "10 IF P=2 THEN GOTO 340\n20 IF  NOT A THEN 10\n"));
  // An array's name is stored with its "(", so the subscript token after it must print nothing:
  // "LAB(" and ROOM+100 and the closing token give LAB(ROOM+100). Printing the token too would
  // give two brackets. The line after the open FOR is not indented, as this is no extended file.
  t.push_back(lists("ForToStepAndArraySubscripts",
                    Program({"A", "LAB(", "ROOM", "I"})
                        .line(10, {last(st::kFor, var(0) + b({op::kAssign}) + num(1) + b({op::kTo}) + var(1) +
                                                      b({op::kArraySubscript}) + var(2) + b({op::kPlus}) +
                                                      num(100) + b({op::kCloseParen}))})
                        .line(20, {more(st::kFor, var(3) + b({op::kAssign}) + num(10) + b({op::kTo}) + num(1) +
                                                      b({op::kStep, op::kUnaryMinus}) + num(1)),
                                   last(st::kNext, var(3))})
                        .file(),
                    "10 FOR A=1 TO LAB(ROOM+100)\n20 FOR I=10 TO 1 STEP -1:NEXT I\n"));
  // Brackets come from two sources in one expression: SGN gets its "(" from a token, B from its
  // stored name. GOTO inside ON is an operator token here, not the statement, and brings a blank
  // on either side.
  t.push_back(lists("OnGotoAndFunctionsInsideLogic",
                    Program({"B(", "N", "W3", "W1", "W2"})
                        .line(10, {last(st::kOn, var(0) + b({op::kArraySubscript}) + var(1) +
                                                     b({op::kCloseParen, op::kGoto}) + num(1200) +
                                                     b({op::kComma}) + num(1300))})
                        .line(20, {last(st::kImpliedLet,
                                        var(2) + b({op::kAssign}) + var(2) + b({op::kTimes, op::kSgn, op::kFunctionParen}) +
                                            var(0) + b({op::kArraySubscript}) + var(3) + b({op::kCloseParen, op::kAnd}) +
                                            var(0) + b({op::kArraySubscript}) + var(3) + b({op::kPlus}) + var(4) +
                                            b({op::kCloseParen, op::kCloseParen}))})
                        .file(),
                    "10 ON B(N) GOTO 1200,1300\n20 W3=W3*SGN(B(W1) AND B(W1+W2))\n"));
  // DIM has subscript tokens of its own. The array's must print nothing, because the name LAB(
  // already has the bracket, while the string's must print "(", because A$ has none.
  t.push_back(lists("DimOfAnArrayAndAString",
                    Program({"LAB(", "A$"})
                        .line(10, {last(st::kDim, var(0) + b({op::kDimArray}) + num(150) +
                                                      b({op::kCloseParen, op::kComma}) + var(1) +
                                                      b({op::kDimString}) + num(20) + b({op::kCloseParen}))})
                        .file(),
                    "10 DIM LAB(150),A$(20)\n"));
  // The comma between print items and the one inside a string subscript are different tokens with
  // the same spelling. A comma at the end of PRINT must survive, since it changes what the program
  // does.
  t.push_back(lists("ChannelsSeparatorsAndStringSubscripts",
                    Program({"A$"})
                        .line(10, {last(st::kQuestion, b({op::kChannel}) + num(6) + b({op::kSemicolon}) + str("X") +
                                                           b({op::kComma}))})
                        .line(20, {{st::kIf, var(0) + b({op::kStringSubscript}) + num(1) + b({op::kSubscriptComma}) +
                                                 num(2) + b({op::kCloseParen, op::kStrEqual}) + str("NO") +
                                                 b({op::kThen})},
                                   last(st::kEnd, "")})
                        .file(),
                    "10 ? #6;\"X\",\n20 IF A$(1,2)=\"NO\" THEN END \n"));
  // Comparisons exist twice, once for numbers and once for strings, and must read the same.
  // Arithmetic and comparison signs take no blanks, even a sign before a number as in 5-+6, while
  // AND and OR take one on each side.
  t.push_back(lists("OperatorsOfNumbersAndOfStrings",
                    Program({"X", "A", "B", "A$", "B$"})
                        .line(10, {last(st::kImpliedLet,
                                        var(0) + b({op::kAssign}) + num(1) + b({op::kPower}) + num(2) + b({op::kTimes}) +
                                            num(3) + b({op::kDivide}) + num(4) + b({op::kPlus}) + num(5) +
                                            b({op::kMinus, op::kUnaryPlus}) + num(6))})
                        .line(20, {last(st::kIf, var(1) + b({op::kLessEq}) + var(2) + b({op::kOr}) + var(1) +
                                                     b({op::kNotEq}) + var(2) + b({op::kAnd}) + var(1) +
                                                     b({op::kGreaterEq}) + var(2) + b({op::kOr}) + var(1) +
                                                     b({op::kLess}) + var(2) + b({op::kOr}) + var(1) +
                                                     b({op::kGreater}) + var(2) + b({op::kThen}) + num(10))})
                        .line(30, {last(st::kIf, var(3) + b({op::kStrLessEq}) + var(4) + b({op::kOr}) + var(3) +
                                                     b({op::kStrNotEq}) + var(4) + b({op::kOr}) + var(3) +
                                                     b({op::kStrGreaterEq}) + var(4) + b({op::kOr}) + var(3) +
                                                     b({op::kStrLess}) + var(4) + b({op::kOr}) + var(3) +
                                                     b({op::kStrGreater}) + var(4) + b({op::kThen}) + num(10))})
                        .file(),
                    "10 X=1^2*3/4+5-+6\n"
                    "20 IF A<=B OR A<>B AND A>=B OR A<B OR A>B THEN 10\n"
                    "30 IF A$<=B$ OR A$<>B$ OR A$>=B$ OR A$<B$ OR A$>B$ THEN 10\n"));
  {
    // The inner loop below takes twelve entries at a time without looking at the end of the table,
    // so the table's size must stay a multiple of 12; it has 24.
    const std::vector<std::pair<int, const char *>> functions = {
        {op::kStr, "STR$"},     {op::kChr, "CHR$"},   {op::kUsr, "USR"},     {op::kAsc, "ASC"},
        {op::kVal, "VAL"},      {op::kLen, "LEN"},    {op::kAdr, "ADR"},     {op::kAtn, "ATN"},
        {op::kCos, "COS"},      {op::kPeek, "PEEK"},  {op::kSin, "SIN"},     {op::kRnd, "RND"},
        {op::kFre, "FRE"},      {op::kExp, "EXP"},    {op::kLog, "LOG"},     {op::kClog, "CLOG"},
        {op::kSqr, "SQR"},      {op::kSgn, "SGN"},    {op::kAbs, "ABS"},     {op::kInt, "INT"},
        {op::kPaddle, "PADDLE"}, {op::kStick, "STICK"}, {op::kPtrig, "PTRIG"}, {op::kStrig, "STRIG"}};
    // Twelve a line: a line holds 255 bytes at most.
    Program p;
    std::string listed;
    // One round makes one program line and, next to it, the text expected for it. An entry takes
    // 10 bytes (function, bracket, a constant of 7, bracket) and a separator, so twelve of them
    // come to 131 bytes, well inside a line.
    for (std::size_t first = 0; first < functions.size(); first += 12) {
      std::string args;
      std::string text;
      for (std::size_t i = first; i < first + 12; ++i) {
        if (i > first) {
          args += b({op::kSemicolon});
          text += ";";
        }
        args += b({functions[i].first, op::kFunctionParen}) + num(1) + b({op::kCloseParen});
        text += std::string(functions[i].second) + "(1)";
      }
      // Gives the line numbers 10 and 22, rising as in a typed program.
      const unsigned number = 10 + static_cast<unsigned>(first);
      p.line(number, {last(st::kPrint, args)});
      listed += std::to_string(number) + " PRINT " + text + "\n";
    }
    t.push_back(lists("EveryFunctionIsSpelledWithoutBlanks", p.file(), listed));
  }
  {
    // Every statement that takes tokens, its name from the format's table.
    const std::vector<std::pair<int, const char *>> statements = {
        {0x02, "INPUT"},  {0x03, "COLOR"},  {0x04, "LIST"},     {0x05, "ENTER"},    {0x06, "LET"},
        {0x07, "IF"},     {0x08, "FOR"},    {0x09, "NEXT"},     {0x0A, "GOTO"},     {0x0B, "GO TO"},
        {0x0C, "GOSUB"},  {0x0D, "TRAP"},   {0x0E, "BYE"},      {0x0F, "CONT"},     {0x10, "COM"},
        {0x11, "CLOSE"},  {0x12, "CLR"},    {0x13, "DEG"},      {0x14, "DIM"},      {0x15, "END"},
        {0x16, "NEW"},    {0x17, "OPEN"},   {0x18, "LOAD"},     {0x19, "SAVE"},     {0x1A, "STATUS"},
        {0x1B, "NOTE"},   {0x1C, "POINT"},  {0x1D, "XIO"},      {0x1E, "ON"},       {0x1F, "POKE"},
        {0x20, "PRINT"},  {0x21, "RAD"},    {0x22, "READ"},     {0x23, "RESTORE"},  {0x24, "RETURN"},
        {0x25, "RUN"},    {0x26, "STOP"},   {0x27, "POP"},      {0x28, "?"},        {0x29, "GET"},
        {0x2A, "PUT"},    {0x2B, "GRAPHICS"}, {0x2C, "PLOT"},   {0x2D, "POSITION"}, {0x2E, "DOS"},
        {0x2F, "DRAWTO"}, {0x30, "SETCOLOR"}, {0x31, "LOCATE"}, {0x32, "SOUND"},    {0x33, "LPRINT"},
        {0x34, "CSAVE"},  {0x35, "CLOAD"}};
    // The table runs from 02h to 35h without a gap, one line for each token and no operands, so a
    // name shifted by one place in the tool's table shows at once. IF and FOR stand here unclosed,
    // and still no later line is indented.
    Program p;
    std::string listed;
    unsigned number = 1;
    // The number is raised only in the second statement, after both the program line and its
    // listing have used it.
    for (const auto &[token, name] : statements) {
      p.line(number, {last(token, "")});
      listed += std::to_string(number++) + " " + name + " \n";
    }
    t.push_back(lists("EveryStatementIsSpelledAsTheTableSays", p.file(), listed));
  }
  // Raw text is printed exactly as stored after the name's own blank: the text " HELLO   " gives
  // two blanks before HELLO and keeps its three at the end. Nothing in DATA is read as tokens, so
  // its commas and letters come out as they are.
  t.push_back(lists("RemDataAndErrorKeepTheirTextWithTrailingBlanks",
                    Program()
                        .line(10, {text(st::kRem, " HELLO   ")})
                        .line(20, {text(st::kRem, "")})
                        .line(30, {text(st::kData, "1,2,ABC")})
                        .line(40, {text(st::kError, "A=")})
                        .file(),
                    "10 REM  HELLO   \n20 REM \n30 DATA 1,2,ABC\n40 ERROR- A=\n"));
  // Graphics characters by Unicode's ATASCII mapping, inverse video as the normal
  // character, as atascii-utf8 shows them.
  t.push_back(lists("StringTextGoesThroughTheAtasciiMapping",
                    Program().line(10, {last(st::kQuestion, str(b({0x00, 0x11, 0x12, 0x41, 0xC1, 0x7B})))}).file(),
                    "10 ? \"♥┌─AA♠\"\n"));
  t.push_back(lists("LinesKeepTheirFileOrderAndDuplicateNumbers",
                    Program()
                        .line(20, {last(st::kEnd, "")})
                        .line(0, {last(st::kEnd, "")})
                        .line(0, {last(st::kStop, "")})
                        .file(),
                    "20 END \n0 END \n0 STOP \n"));
  // The larger file has the same expected text as one without a tail: the listing stops where the
  // program does, not at the end of the file, and no note is made of the rest.
  t.push_back(lists("TheTailAfterTheProgramIsIgnored",
                    Program().line(10, {last(st::kEnd, "")}).file(0x120), "10 END \n"));
  // An empty program is still a program: status 0 and an empty outfile, not the refusal that a
  // file of another kind gets.
  t.push_back(lists("AProgramWithoutLinesListsNothing", Program().file(), ""));
  return t;
}

// --- numbers --------------------------------------------------------------------

struct NumberRow {
  // Six bytes: an exponent, then five bytes of two decimal digits each. The exponent counts powers
  // of 100 from 40h, and its top bit is the number's sign. So 41 01 50 is 1.50 times 100, or 150,
  // and 3F 05 is 5 divided by 100, or 0.05.
  std::vector<int> bcd;
  std::string listed;
};

std::vector<Case> numberCases() {
  // The rows stand on both sides of each change of notation. 0.01 is written out, but 0.001 (3E
  // 10: 10 divided by 10000) is 1E-03; 9999999999 is written out, but the next power of ten is
  // 1E+10. The exponent always has a sign and two digits, and zeros at the end of the digits are
  // dropped.
  const std::vector<NumberRow> rows = {
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "0"},
      {{0x40, 0x01, 0x00, 0x00, 0x00, 0x00}, "1"},
      {{0x3F, 0x50, 0x00, 0x00, 0x00, 0x00}, "0.5"},
      {{0x70, 0x10, 0x00, 0x00, 0x00, 0x00}, "1E+97"},
      {{0xC0, 0x03, 0x14, 0x15, 0x90, 0x00}, "-3.14159"},
      {{0x0F, 0x01, 0x00, 0x00, 0x00, 0x00}, "1E-98"},
      {{0x41, 0x01, 0x50, 0x00, 0x00, 0x00}, "150"},
      {{0x42, 0x01, 0x00, 0x00, 0x00, 0x00}, "10000"},
      {{0x3E, 0x10, 0x00, 0x00, 0x00, 0x00}, "1E-03"},
      {{0x3F, 0x05, 0x00, 0x00, 0x00, 0x00}, "0.05"},
      {{0x3F, 0x01, 0x00, 0x00, 0x00, 0x00}, "0.01"},
      {{0x41, 0x01, 0x23, 0x45, 0x60, 0x00}, "123.456"},
      {{0x40, 0x03, 0x14, 0x15, 0x92, 0x65}, "3.14159265"},
      {{0x44, 0x10, 0x00, 0x00, 0x00, 0x00}, "1000000000"},
      {{0x44, 0x99, 0x99, 0x99, 0x99, 0x99}, "9999999999"},
      {{0x45, 0x01, 0x00, 0x00, 0x00, 0x00}, "1E+10"},
      {{0x45, 0x01, 0x50, 0x00, 0x00, 0x00}, "1.5E+10"},
      {{0x45, 0x10, 0x00, 0x00, 0x00, 0x00}, "1E+11"},
      {{0x3E, 0x05, 0x00, 0x00, 0x00, 0x00}, "5E-04"},
      {{0x3D, 0x12, 0x00, 0x00, 0x00, 0x00}, "1.2E-05"},
      {{0x3D, 0x01, 0x00, 0x00, 0x00, 0x00}, "1E-06"},
      {{0x3E, 0x40, 0x00, 0x00, 0x00, 0x00}, "4E-03"},
      {{0x70, 0x99, 0x99, 0x99, 0x99, 0x99}, "9.999999999E+97"},
      {{0x40, 0x02, 0x71, 0x82, 0x81, 0x83}, "2.71828183"},
      {{0xC0, 0x03, 0x25, 0x00, 0x00, 0x00}, "-3.25"},
      // An exponent byte 00 is 0 whatever follows.
      {{0x00, 0x12, 0x34, 0x00, 0x00, 0x00}, "0"},
  };
  std::vector<Case> t;
  // Each constant becomes the operand of a one-line program, so the expected text is the number
  // behind "10 ? ".
  for (const NumberRow &r : rows) {
    // The listed number makes a readable test name once its signs and points are underscores:
    // -3.25 gives Number_3_25. That can make two rows alike, and 0 is in the table twice, so the
    // row's index is added, as in Number0_0 and Number0_25.
    std::string name = "Number" + r.listed;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    std::string bcd;
    // Appended byte by byte, because most constants hold zero bytes, at which a string made from a
    // character pointer would end.
    for (int x : r.bcd) bcd += static_cast<char>(x);
    t.push_back(lists(name + "_" + std::to_string(t.size()),
                      Program().line(10, {last(st::kQuestion, b({op::kNumber}) + bcd)}).file(),
                      "10 ? " + r.listed + "\n"));
  }
  // The tokenizer stores -3.14159 as the unary minus and 3.14159.
  t.push_back(lists("UnaryMinusAndAConstant",
                    Program().line(10, {last(st::kQuestion, b({op::kUnaryMinus}) +
                                                               numBcd({0x40, 0x03, 0x14, 0x15, 0x90, 0x00}))})
                        .file(),
                    "10 ? -3.14159\n"));
  return t;
}

// --- Turbo-BASIC XL ---------------------------------------------------------------

std::vector<Case> turboCases() {
  // Each file here has at least one extended token, which is what switches the listing to the
  // other spacing rules. Where the feature under test has none itself, a line with CLS is added
  // for it.
  std::vector<Case> t;
  {
    // Every extended statement on a line of its own, in token order. The blocks
    // opened and closed on the way indent the lines between: REPEAT, WHILE, DO and
    // PROC open one, UNTIL, WEND, LOOP and ENDPROC close it on the next line.
    const std::vector<std::pair<int, const char *>> statements = {
        {st::kDpoke, "DPOKE"},   {st::kMove, "MOVE"},       {st::kMinusMove, "-MOVE"}, {st::kStarF, "*F"},
        {st::kRepeat, "REPEAT"}, {st::kUntil, "UNTIL"},     {st::kWhile, "WHILE"},     {st::kWend, "WEND"},
        {st::kElse, "ELSE"},     {st::kEndif, "ENDIF"},     {st::kBput, "BPUT"},       {st::kBget, "BGET"},
        {st::kFillto, "FILLTO"}, {st::kDo, "DO"},           {st::kLoop, "LOOP"},       {st::kExit, "EXIT"},
        {st::kDir, "DIR"},       {st::kLock, "LOCK"},       {st::kUnlock, "UNLOCK"},   {st::kRename, "RENAME"},
        {st::kDelete, "DELETE"}, {st::kPause, "PAUSE"},     {st::kTimeSet, "TIME$="},  {st::kProc, "PROC"},
        {st::kExec, "EXEC"},     {st::kEndproc, "ENDPROC"}, {st::kFcolor, "FCOLOR"},   {st::kStarL, "*L"},
        {st::kRenum, "RENUM"},   {st::kDel, "DEL"},         {st::kDump, "DUMP"},       {st::kTrace, "TRACE"},
        {st::kText, "TEXT"},     {st::kBload, "BLOAD"},     {st::kBrun, "BRUN"},       {st::kGoSharp, "GO#"},
        {st::kLabel, "#"},       {st::kStarB, "*B"},        {st::kPaint, "PAINT"},     {st::kCls, "CLS"},
        {st::kDsound, "DSOUND"}, {st::kCircle, "CIRCLE"},   {st::kPercentPut, "%PUT"}, {st::kPercentGet, "%GET"}};
    // ELSE and ENDIF come in this order with no IF before them, and both are expected at the
    // margin: closing a block that was never opened must not push the indentation below zero.
    Program p;
    std::string listed;
    unsigned number = 1;
    for (const auto &[token, name] : statements) {
      p.line(number, {last(token, "")});
      // Each closer follows its opener at once, so only EXEC, after PROC, stands a
      // level in.
      listed += std::to_string(number++) + (token == st::kExec ? "   " : " ") + name + " \n";
    }
    // This statement is built with no end token at all and prints no name and no blank after it,
    // only the row of 30 dashes. It comes after ENDPROC, so it is also at the margin.
    p.line(number, {{st::kSeparator, ""}});
    listed += std::to_string(number) + " " + std::string(30, '-') + "\n";
    t.push_back(lists("EveryTurboBasicStatementIsSpelledAsTheTableSays", p.file(), listed));
  }
  {
    // The place of a name in this list is the number var() takes: 0 is A$, 2 is A, 3 is P1.
    Program p({"A$", "B$", "A", "P1", "P2"});
    // One PRINT holds the operators in a row with semicolons between, so a wrong blank is easy to
    // place. EXOR, DIV and MOD take a blank on each side, & and ! take none. TIME$, TIME, INKEY$,
    // ERR, ERL and the bare RND have no bracket, and %0 to %3 are whole constants in one token.
    p.line(10, {last(st::kPrint,
                     b({op::kDpeek, op::kFunctionParen}) + num(1) + b({op::kCloseParen, op::kSemicolon}) + num(1) +
                         b({op::kAmpersand}) + num(2) + b({op::kSemicolon}) + num(1) + b({op::kBang}) + num(2) +
                         b({op::kSemicolon, op::kInstr, op::kFunctionParen}) + var(0) + b({op::kComma}) + var(1) +
                         b({op::kCloseParen, op::kSemicolon, op::kInkey, op::kSemicolon}) + num(1) + b({op::kExor}) +
                         num(2) + b({op::kSemicolon, op::kHexStr, op::kFunctionParen}) + num(1) +
                         b({op::kCloseParen, op::kSemicolon, op::kDec, op::kFunctionParen}) + var(0) +
                         b({op::kCloseParen, op::kSemicolon}) + num(7) + b({op::kDiv}) + num(2) +
                         b({op::kSemicolon, op::kFrac, op::kFunctionParen}) + num(1) +
                         b({op::kCloseParen, op::kSemicolon, op::kTimeStr, op::kSemicolon, op::kTime,
                            op::kSemicolon}) +
                         num(7) + b({op::kMod}) + num(2) +
                         b({op::kSemicolon, op::kRndBare, op::kSemicolon, op::kRand, op::kFunctionParen}) + num(9) +
                         b({op::kCloseParen, op::kSemicolon, op::kTrunc, op::kFunctionParen}) + num(1) +
                         b({op::kCloseParen, op::kSemicolon, op::kPercent0, op::kSemicolon, op::kPercent1,
                            op::kSemicolon, op::kPercent2, op::kSemicolon, op::kPercent3, op::kSemicolon,
                            op::kUinstr, op::kFunctionParen}) +
                         var(0) + b({op::kComma}) + var(1) +
                         b({op::kCloseParen, op::kSemicolon, op::kErr, op::kSemicolon, op::kErl}))});
    // After ON, EXEC and GO# are operator tokens, not the statements of the same names, so they
    // come from another table and need a blank before them as well. The targets are variables,
    // since procedure and label names are kept in the variable table.
    p.line(20, {last(st::kOn, var(2) + b({op::kExec}) + var(3) + b({op::kComma}) + var(4))});
    p.line(30, {last(st::kOn, var(2) + b({op::kGoSharp}) + var(3) + b({op::kComma}) + var(4))});
    t.push_back(lists("EveryTurboBasicOperatorIsSpelledAndSpacedAsTheTableSays", p.file(),
                      "10 PRINT DPEEK(1);1&2;1!2;INSTR(A$,B$);INKEY$;1 EXOR 2;HEX$(1);DEC(A$);7 DIV 2;FRAC(1);"
                      "TIME$;TIME;7 MOD 2;RND;RAND(9);TRUNC(1);%0;%1;%2;%3;UINSTR(A$,B$);ERR;ERL\n"
                      "20 ON A EXEC P1,P2\n"
                      "30 ON A GO# P1,P2\n"));
  }
  // One extended token anywhere lists the whole file by Turbo-BASIC XL's rules:
  // NOT has no blank before it there.
  t.push_back(lists("NotTakesOneBlankAfterInAnExtendedFile",
                    Program({"A"})
                        .line(10, {last(st::kIf, b({op::kNot}) + var(0) + b({op::kThen}) + num(10))})
                        .line(20, {last(st::kCls, "")})
                        .file(),
                    "10 IF NOT A THEN 10\n20 CLS \n"));
  // The value alone decides the width, not how it was typed: FFh still takes two digits, 256 is
  // the first to take four, and 0 is $00. The hex token is itself an extended one, so no further
  // line is needed.
  t.push_back(lists("HexConstantsHaveTwoDigitsBelow256ElseFour",
                    Program({"X"})
                        .line(10, {more(st::kPoke, hex(0x2C8) + b({op::kComma}) + hex(0xFF)),
                                   more(st::kImpliedLet, var(0) + b({op::kAssign}) + hex(0xFFFF)),
                                   more(st::kImpliedLet, var(0) + b({op::kAssign}) + hex(0)),
                                   last(st::kImpliedLet, var(0) + b({op::kAssign}) + hex(256))})
                        .file(),
                    "10 POKE $02C8,$FF:X=$FFFF:X=$00:X=$0100\n"));
  // A quote inside a string is stored once, and doubled in the listing so that it does not end the
  // string there. The text SAY "HI" thus ends in three quotes: two for the inner one and one that
  // closes the string.
  t.push_back(lists("QuotesInsideAStringArePrintedTwice",
                    Program().line(10, {last(st::kQuestion, str("SAY \"HI\""))}).line(20, {last(st::kCls, "")}).file(),
                    "10 ? \"SAY \"\"HI\"\"\"\n20 CLS \n"));
  t.push_back(lists("BlocksIndentTheLinesInsideThem",
                    Program({"I", "J"})
                        .line(10, {last(st::kFor, var(0) + b({op::kAssign}) + num(1) + b({op::kTo}) + num(3))})
                        .line(20, {last(st::kIf, var(0) + b({op::kEqual}) + num(2))})
                        .line(30, {last(st::kQuestion, var(0))})
                        .line(40, {last(st::kElse, "")})
                        .line(50, {last(st::kQuestion, num(0))})
                        .line(60, {last(st::kEndif, "")})
                        .line(70, {last(st::kNext, var(0))})
                        .line(80, {more(st::kFor, var(1) + b({op::kAssign}) + num(1) + b({op::kTo}) + num(2)),
                                   last(st::kNext, var(1))})
                        .line(90, {last(st::kQuestion, var(1))})
                        .file(),
                    "10 FOR I=1 TO 3\n"
                    "20   IF I=2\n"
                    "30     ? I\n"
                    "40   ELSE \n"
                    "50     ? 0\n"
                    "60   ENDIF \n"
                    "70 NEXT I\n"
                    "80 FOR J=1 TO 2:NEXT J\n"
                    "90 ? J\n"));
  // Only PROC indents what follows; a label does not. The label statement prints "#" and a blank
  // before the name, while GO# already has the sign in its own name.
  t.push_back(lists("ProceduresAndLabels",
                    Program({"INIT", "TOP"})
                        .line(10, {last(st::kExec, var(0))})
                        .line(20, {last(st::kLabel, var(1))})
                        .line(30, {last(st::kGoSharp, var(1))})
                        .line(40, {last(st::kProc, var(0))})
                        .line(50, {last(st::kQuestion, str("HI"))})
                        .line(60, {last(st::kEndproc, "")})
                        .file(),
                    "10 EXEC INIT\n20 # TOP\n30 GO# TOP\n40 PROC INIT\n50   ? \"HI\"\n60 ENDPROC \n"));
  {
    // Variables from 128 on are stored as 00 and the number less 128.
    std::vector<std::string> names;
    // 130 names reach two past the last number that fits into one byte: 127 is stored as FFh, 128
    // as 00 00 and 129 as 00 01.
    for (int i = 0; i < 130; ++i) names.push_back("N" + std::to_string(i));
    // The line uses a variable on each side of the limit. Reading 00 as a token of its own, or
    // forgetting to add 128, would list N0 or N1 or call the line damaged.
    t.push_back(lists("VariablesFrom128OnTakeTwoBytes",
                      Program(names)
                          .line(10, {last(st::kImpliedLet, var(128) + b({op::kAssign}) + var(129) + b({op::kPlus}) +
                                                               var(127))})
                          .file(),
                      "10 N128=N129+N127\n"));
  }
  // The same statement lists as "ERROR- A=" in a plain file. Only the CLS in the other line makes
  // the difference, so the whole file must be looked through before its first line is printed.
  t.push_back(lists("ErrorLinesTakeTwoMoreBlanks",
                    Program().line(10, {text(st::kError, "A=")}).line(20, {last(st::kCls, "")}).file(),
                    "10 ERROR-   A=\n20 CLS \n"));
  return t;
}

// --- protected and damaged files ---------------------------------------------------

std::vector<Case> damageCases() {
  // Two kinds of rows are mixed here: protections and odd but complete files go through lists(),
  // files that lost or changed bytes through damaged(), which also expects the message on the
  // standard error.
  std::vector<Case> t;
  // A line is its number in two bytes, its length, and then the statements, each led by the offset
  // of the next one and its token. With a constant of 7 bytes and the end token, this line is 2 +
  // 1 + 1 + 1 + 7 + 1 = 13 bytes long. The byte positions in the rows below are counted this way
  // from 0.
  const std::string line10 = basictest::lineBytes(10, {last(st::kQuestion, num(1))});
  // A sound line placed after the bad one. Seeing it listed proves that the tool found its place
  // again.
  const std::string line30 = basictest::lineBytes(30, {last(st::kEnd, "")});
  const std::string hidden =
      "*** The variable names are hidden: variables are listed as V and their number, with $ for a string and ( for "
      "an array.\n";
  // With every name byte turned into an end-of-line character, the names tell neither spelling nor
  // type, yet $ and ( must still be right. The note comes once, before the first line, and the
  // file does not count as damaged.
  t.push_back(lists("HiddenNamesAreListedByNumberAndType",
                    Program({"A", "B$", "C("})
                        .line(10, {more(st::kImpliedLet, var(0) + b({op::kAssign}) + num(1)),
                                   more(st::kImpliedLet, var(1) + b({op::kAssignString}) + str("X")),
                                   last(st::kImpliedLet, var(2) + b({op::kArraySubscript}) + num(1) +
                                                             b({op::kCloseParen, op::kAssign}) + num(2))})
                        .fileWithNameTable(b({0x9B, 0x9B, 0x9B})),
                    hidden + "10 V0=1:V1$=\"X\":V2(1)=2\n"));
  {
    // A protection sets the length byte of a line to 0: the statements say where it ends.
    std::string zero = basictest::lineBytes(20, {last(st::kQuestion, num(2))});
    zero[2] = 0;
    t.push_back(lists("ALengthOfZeroGivesWayToTheStatements",
                      Program().rawLine(line10).rawLine(zero).rawLine(line30).file(),
                      "10 ? 1\n20 ? 2\n*** Line 20: its length byte says 0, its statements end after 13 bytes.\n"
                      "30 END \n"));
    std::string twoMore = basictest::lineBytes(20, {last(st::kQuestion, num(2))});
    // 13 becomes 15, which would start the next line two bytes late. The statements' own end is
    // believed instead, and the note gives both numbers.
    twoMore[2] = static_cast<char>(twoMore[2] + 2);
    t.push_back(lists("ALengthTwoTooLongGivesWayToTheStatements",
                      Program().rawLine(line10).rawLine(twoMore).rawLine(line30).file(),
                      "10 ? 1\n20 ? 2\n*** Line 20: its length byte says 15, its statements end after 13 bytes.\n"
                      "30 END \n"));
  }
  // The REM text ends the line by its own character, but the length byte covers one more
  // statement, which is therefore shown. No colon is stored between the two, so none is printed:
  // "X? 1".
  t.push_back(lists("StatementsAfterAnEndOfLineAreListedWhenTheLengthHoldsThem",
                    Program().line(10, {text(st::kRem, "X"), last(st::kQuestion, num(1))}).line(20, {last(st::kEnd, "")}).file(),
                    "10 REM X? 1\n*** Line 10: an end of line stands before its last statement.\n20 END \n"));
  {
    // The line that saved the program wiped with zeros: STMCUR points at them.
    std::string f = Program().rawLine(line10).file();
    // The line that saved the program is the last thing in the file, so its start is the file's
    // size less its length. It is rebuilt here to get that length and must be the same as the one
    // the builder appends: SAVE "D:X" under number 8000h, 11 bytes.
    const std::size_t direct = f.size() - basictest::lineBytes(0x8000, {{st::kSave, str("D:X") + kEolByte}}).size();
    // The size stays as the header says, so the file is complete; only the zeros where a line
    // should begin show that it was wiped.
    std::fill(f.begin() + static_cast<long>(direct), f.end(), '\0');
    t.push_back(lists("AWipedSavingLineEndsTheListing", f,
                        "10 ? 1\n*** The line that saved the program is wiped (a protected program); the listing ends "
                        "here.\n"));
  }
  {
    const std::string line20 = basictest::lineBytes(20, {last(st::kQuestion, var(0) + b({op::kSemicolon}) + var(1) +
                                                                                b({op::kSemicolon}) + var(2))});
    std::string f = Program({"A", "B", "C"}).rawLine(line10).rawLine(line20).file();
    // Eight bytes are the five before the operands and then A, the separator and B. The cut falls
    // between two tokens, so all that is left can be listed.
    const std::size_t cut = f.find(line20) + 8;  // ? A;B of its 11 bytes
    t.push_back(damaged("ACutLineIsListedUpToTheCut", f.substr(0, cut),
                        "10 ? 1\n20 ? A;B\n*** The file ends inside line 20: it holds 8 of the line's 11 bytes; "
                        "the listing ends here.\n"));
    const std::size_t between = f.find(line20);
    t.push_back(damaged("AFileCutBetweenLinesSaysWhatIsMissing", f.substr(0, between),
                        "10 ? 1\n*** The file ends after line 10: it is 22 bytes shorter than its header says; the "
                        "lines after it are missing.\n"));
    t.push_back(damaged("AFileCutInsideItsTablesListsNothing", f.substr(0, 18),
                        "*** The file ends inside its variable tables: it holds 18 of the 77 bytes its header says; "
                        "there is no line to list.\n"));
  }
  {
    // A bit error: a token of no table; the lines after it are listed.
    const std::string bad = basictest::lineBytes(20, {last(st::kQuestion, num(1) + b({0x7F}) + num(2))});
    t.push_back(damaged("AnUnknownTokenEndsItsLineNotTheListing",
                        Program().rawLine(line10).rawLine(bad).rawLine(line30).file(),
                        "10 ? 1\n20 ? 1\n*** Line 20 is damaged: unknown token 7Fh at byte 12; the rest of the line "
                        "is not listed.\n30 END \n"));
    // The statement's token is at byte 4, after number, length and offset. Without it the operands
    // cannot be read, so only the line's number and its blank are printed.
    const std::string badStatement = basictest::lineBytes(20, {last(0x70, num(1))});
    t.push_back(damaged("AnUnknownStatementToken", Program().rawLine(line10).rawLine(badStatement).rawLine(line30).file(),
                        "10 ? 1\n20 \n*** Line 20 is damaged: unknown statement token 70h at byte 4; the rest of the "
                        "line is not listed.\n30 END \n"));
    // 0F read as 2F: the string's text is read as tokens.
    std::string flipped = basictest::lineBytes(20, {last(st::kQuestion, str("AB"))});
    // Byte 5 is the first operand token. With the string token changed, the length byte 2 behind
    // it is taken for a token, and as no table has 02h the line ends at byte 6, after the "<="
    // that 2Fh stands for.
    flipped[5] = 0x2F;
    t.push_back(damaged("AStringTokenReadAsAnOperator",
                        Program().rawLine(line10).rawLine(flipped).rawLine(line30).file(),
                        "10 ? 1\n20 ? <=\n*** Line 20 is damaged: unknown token 02h at byte 6; the rest of the line is not "
                        "listed.\n30 END \n"));
    std::string longString = basictest::lineBytes(20, {last(st::kQuestion, str("AB"))});
    longString[6] = 9;
    t.push_back(damaged("AStringRunningPastItsStatement",
                        Program().rawLine(line10).rawLine(longString).rawLine(line30).file(),
                        "10 ? 1\n20 ? \n*** Line 20 is damaged: a string runs past the end of its statement at byte "
                        "5; the rest of the line is not listed.\n30 END \n"));
    std::string back = basictest::lineBytes(20, {more(st::kQuestion, num(1)), last(st::kEnd, "")});
    // Byte 13 begins the second statement with the offset of its end, which should be 16.
    // Following 4 would lead back into the first statement and list it again without end. The
    // colon before it has already been printed.
    back[13] = 4;
    t.push_back(damaged("AStatementOffsetPointingBack", Program().rawLine(line10).rawLine(back).rawLine(line30).file(),
                        "10 ? 1\n20 ? 1:\n*** Line 20 is damaged: the statement at byte 13 gives 4 as the place of "
                        "the next one; the rest of the line is not listed.\n30 END \n"));
  }
  return t;
}

// Cases about the tool itself rather than the listing: the ones that the converters share come
// first, then the files it must refuse and its version.
std::vector<Case> toolCases() {
  const std::string program = Program().line(10, {last(st::kEnd, "")}).file();
  // Byte 12 is the low byte of the last address in the header; the rest of the file stays as it
  // was, so only the order of the addresses can give it away.
  std::string outOfOrder = program;
  outOfOrder[12] = 0;  // STARP below STMTAB
  std::vector<Case> t = tooltest::ConverterContractCases(program, "10 END \n");
  // Each file fails one check and would pass those before it. The first two are 17 bytes long, so
  // that their size is not what turns them away, and 13 zero bytes are just one short of a header.
  const std::vector<Case> more = {
      notProgram("ABinaryLoadFileIsNoProgram", b({0xFF, 0xFF, 0x00, 0x20, 0x01, 0x20, 0x60}) + std::string(10, '\0'),
                 "it begins with FF FF, as a binary load file does"),
      notProgram("AListingIsNoProgram", "10 PRINT \"HELLO\"\x9B", "its first word is not 0000"),
      notProgram("AShortFileIsNoProgram", std::string(13, '\0'), "shorter than the 14 bytes of a program's header"),
      notProgram("AnEmptyFileIsNoProgram", "", "shorter than the 14 bytes of a program's header"),
      notProgram("AddressesOutOfOrderAreNoProgram", outOfOrder, "the addresses in its header are out of order"),
      {"VersionIsTheSuites", {"--version"}, {}, {}, "basic-list (Korvan) " KORVAN_VERSION "\n", "", 0},
  };
  t.insert(t.end(), more.begin(), more.end());
  return t;
}

// One class serves five tables. Each gets a prefix of its own below, so a row's name has to be
// unique only within its table.
class BasicList : public testing::TestWithParam<Case> {};

TEST_P(BasicList, Behaves) { tooltest::RunCase(BASIC_LIST_PATH, GetParam()); }

// Kept out of the table because only the beginning of the help is fixed; a row would compare all
// of it.
TEST(BasicListTool, HelpGoesToStandardOutput) {
  const tooltest::RunResult r = tooltest::RunProgram(BASIC_LIST_PATH, {BASIC_LIST_PATH, "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // output begins with the usage line.
  EXPECT_EQ(r.out.rfind("Usage: basic-list infile outfile\n", 0), 0u) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Atari, BasicList, testing::ValuesIn(atariCases()),
                         [](const auto &row) { return row.param.name; });
INSTANTIATE_TEST_SUITE_P(Numbers, BasicList, testing::ValuesIn(numberCases()),
                         [](const auto &row) { return row.param.name; });
INSTANTIATE_TEST_SUITE_P(Turbo, BasicList, testing::ValuesIn(turboCases()),
                         [](const auto &row) { return row.param.name; });
INSTANTIATE_TEST_SUITE_P(Damage, BasicList, testing::ValuesIn(damageCases()),
                         [](const auto &row) { return row.param.name; });
INSTANTIATE_TEST_SUITE_P(Tool, BasicList, testing::ValuesIn(toolCases()),
                         [](const auto &row) { return row.param.name; });

// --- the real programs ---------------------------------------------------------------

// The program lines of a SAVE file counted by their length bytes alone, and whether
// the direct-mode line after them ends where the header says: 0 lines when not.
std::size_t countLines(const std::string &file) {
  // Low byte first. The casts keep a byte of 80h or more from turning negative and filling the
  // upper bits. No range is checked, so two bytes must exist at the position.
  auto word = [&file](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(file[at]) | static_cast<unsigned char>(file[at + 1]) << 8);
  };
  // Pre: the file has its 14 header bytes, which isSaveFile() makes sure of for the callers here.
  const unsigned vntp = word(2), stmtab = word(8), starp = word(12);
  // The header holds memory addresses, and the byte at the first of them, vntp, is the one right
  // after the header. An address a is therefore at 14 + a - vntp in the file; here that is where
  // the first line starts.
  std::size_t at = 14 + stmtab - vntp, lines = 0;
  // The saving line has the number 8000h, above any program line, and ends the count. The test for
  // three bytes comes first, so that number and length can be read at the end of a cut file as
  // well.
  while (at + 3 <= file.size() && word(at) < 0x8000) {
    at += static_cast<unsigned char>(file[at + 2]);
    ++lines;
  }
  // For a whole file, the saving line ends exactly at the last address of the header. A file cut
  // short stops before it or lands elsewhere, and gives 0, which the caller takes for "damaged"
  // and not for "empty".
  const bool closed = at + 3 <= file.size() && at + static_cast<unsigned char>(file[at + 2]) == 14 + starp - vntp;
  return closed ? lines : 0;
}

// What one run of the tool left: its exit status, its standard error, and the outfile split at
// line feeds, which are not kept.
struct Listed {
  int status;
  std::string err;
  std::vector<std::string> lines;
};

// The directory goes when this returns, so the outfile is read into memory before that. A tool
// that wrote no outfile shows up as an exception from readFile().
Listed listBytes(const std::string &bytes) {
  kvtest::TempDir dir("korvan-basic");
  kvtest::writeFile(dir.file("in"), bytes);
  const tooltest::RunResult r = tooltest::RunProgram(BASIC_LIST_PATH, {BASIC_LIST_PATH, dir.file("in"), dir.file("out")});
  Listed l{r.status, r.err, {}};
  std::istringstream text(kvtest::readFile(dir.file("out")));
  // A line feed at the very end makes no extra empty entry, so the number of entries can be
  // compared with the number of program lines.
  for (std::string line; std::getline(text, line);) l.lines.push_back(line);
  return l;
}

// A quick sieve, not a full check: the first word is 0 and the next address is at least 100h. The
// size is tested first, since the others read fixed places.
bool isSaveFile(const std::string &bytes) {
  return bytes.size() >= 14 && bytes[0] == 0 && bytes[1] == 0 && bytes[3] != 0;
}

// Every BASIC program of the real images, live files through kvdisk and the deleted
// ones that basic_bad_header.atr still holds whole.
struct RealProgram {
  // The image's name, a colon and the path; the spot lines look programs up by this exact text.
  std::string where;
  std::string bytes;
};

// Reads the images anew at each call, so callers must have passed the check for the fixtures
// first.
std::vector<RealProgram> realPrograms() {
  std::vector<RealProgram> programs;
  for (const tooltest::RealFile &f : tooltest::filesOnRealImages(KVDISK_PATH)) {
    if (isSaveFile(f.bytes)) programs.push_back({f.image + ":" + f.path, f.bytes});
  }
  const std::string image = kvtest::readFile(kvtest::sharedFixture("basic_bad_header.atr"));
  // Deleted files are taken from the image's bytes directly, not through kvdisk, and are marked in
  // their names so that a live file of the same name stays distinct.
  for (const tooltest::DeletedFile &f : tooltest::deletedDos2Files(image)) {
    if (isSaveFile(f.bytes)) programs.push_back({"basic_bad_header.atr (deleted):" + f.name, f.bytes});
  }
  return programs;
}

// Whole real programs list with every line and no note; the one whose chain on the
// disk is shorter than its header says is listed up to where it ends.
TEST(BasicListReal, EveryRealProgramListsEveryLine) {
  // Has to stand before the first use of an image: without the fixtures the test is skipped
  // instead of failing on a file that cannot be read.
  KORVAN_SKIP_WITHOUT_FIXTURES();
  const std::vector<RealProgram> programs = realPrograms();
  int whole = 0;
  for (const RealProgram &p : programs) {
    // Counted from the length bytes alone, without the tool, so that the two results check each
    // other.
    const std::size_t lines = countLines(p.bytes);
    const Listed l = listBytes(p.bytes);
    // Holds for the damaged program too, because a listing that ends early is still a listing.
    EXPECT_EQ(l.status, 0) << p.where;
    if (lines == 0) {
      // Cut short on the disk: the damage is noted and named on the standard error.
      ASSERT_FALSE(l.lines.empty()) << p.where;
      EXPECT_EQ(l.lines.back().rfind("*** The file ends inside line ", 0), 0u) << p.where << ": " << l.lines.back();
      EXPECT_NE(l.err.find("is damaged: 1 note"), std::string::npos) << p.where;
      continue;
    }
    ++whole;
    EXPECT_EQ(l.err, "") << p.where;
    // One program line gives one line of text, so a line that was dropped, split or joined with
    // the next changes the count.
    EXPECT_EQ(l.lines.size(), lines) << p.where;
    // Equal counts could hide a note standing in for a lost line, so each one must also begin with
    // a line number and not with the mark of a note.
    for (const std::string &line : l.lines) {
      EXPECT_NE(line.rfind("*** ", 0), 0u) << p.where << ": " << line;
      EXPECT_TRUE(!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) << p.where << ": " << line;
    }
  }
  // The real images hold 6 live and 9 deleted programs, one of them cut short.
  EXPECT_EQ(programs.size(), 15u);
  // With the one that is cut short this makes up the 15. Fixing both numbers keeps the test from
  // passing when programs are no longer found.
  EXPECT_EQ(whole, 14);
}

// Gives the program's bytes, or an empty string when none has that name, which the caller must
// tell from a program; no file that isSaveFile() accepts is empty.
std::string programOn(const std::string &where) {
  for (const RealProgram &p : realPrograms()) {
    if (p.where == where) return p.bytes;
  }
  return "";
}

// Lines of the real programs decoded by hand from their bytes with the format's
// tables, e.g. RACER2.BAS line 9:
//   09 00 8B | 17 1F (POKE) 8F (P3) 25 (+) 0E 40 24.. (24) 12 (,) 0E 40 24.. 14 (:) | ...
//   | 5B 36 (LET) 81 (B) 2D (=) 81 26 (-) 2B 2B (( () 81 21 (>) 0E 40 08.. (8) 2C 2C ())
//     24 (*) 0E 3F 05.. (0.05) 14 | ... | 8B 0A (GOTO) 0E 40 06.. (6) 16
struct SpotLine {
  std::string where;
  std::string line;
};

TEST(BasicListReal, SpotLinesAreWhatTheTablesGive) {
  KORVAN_SKIP_WITHOUT_FIXTURES();
  // Chosen for what made-up programs rarely have together: doubled brackets kept as typed,
  // graphics inside strings, an empty PRINT before a colon, names with their blank at the end of a
  // line.
  const std::vector<SpotLine> spots = {
      {"basic_bad_header.atr:RACER2.BAS",
       "6 TRAP 6:POKE 53250,130+I:POKE 53249,130+I:IF Q>8 THEN Q=0:DATA 219,255,219,24,90,126,90,24"},
      {"basic_bad_header.atr:RACER2.BAS",
       "9 POKE P3+24,24:POKE P3+34,24:POKE P3+33,255:B=B-((B>8))*0.05:POKE P2+27-Q,R*2:Q=Q+1:GOTO 6"},
      {"bwdos_4096.atr:BWDFUNCT.BAS", "140 ? :? \"Choice\";:INPUT A:ON A GOTO 200,300,400,500,600,700"},
      {"bwdos_4096.atr:BWDFUNCT.BAS",
       "610 ? \" Name    Ext\":? \" ┌──────┐┌─┐\":INPUT B$:B$(LEN(B$)+1)=\"           \":B$=B$(1,11)"},
      {"bwdos_4096.atr:BWDFUNCT.BAS", "730 GOSUB 6000:? #1;\"This is a test-file.\":CLOSE #1"},
      {"basic_bad_header.atr (deleted):SCRSTR.BAS", "1090 POKE 82,0:LIST "},
      {"basic_bad_header.atr (deleted):SCRSTR.BAS", "1150 IF PRUEF<>12436 THEN ? \"Fehler!\":END "},
  };
  for (const SpotLine &s : spots) {
    const std::string bytes = programOn(s.where);
    // Stops the test at once, since an empty file would be refused by the tool and the failure
    // would then point at the listing instead of the missing program.
    ASSERT_FALSE(bytes.empty()) << s.where << " is not on the real images";
    const Listed l = listBytes(bytes);
    // Compares whole lines, so a blank too many or a lost one at the end, as after "LIST " and
    // "END ", fails as well. The line may be anywhere in the listing.
    EXPECT_NE(std::find(l.lines.begin(), l.lines.end(), s.line), l.lines.end()) << s.where << ": " << s.line;
  }
}

}  // namespace
