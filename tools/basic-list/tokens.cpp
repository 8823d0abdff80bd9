// The token tables, one row per token in token order.
#include "tokens.h"

#include <iterator>

namespace basiclist {
namespace {

// Statements 00h-37h (Atari BASIC), then 38h-64h (Turbo-BASIC XL). 36h, the
// assignment typed without LET, lists as nothing.
const char *const kStatements[] = {
    "REM",    "DATA",    "INPUT",  "COLOR",    "LIST",    "ENTER",    "LET",      "IF",         // 00h
    "FOR",    "NEXT",    "GOTO",   "GO TO",    "GOSUB",   "TRAP",     "BYE",      "CONT",       // 08h
    "COM",    "CLOSE",   "CLR",    "DEG",      "DIM",     "END",      "NEW",      "OPEN",       // 10h
    "LOAD",   "SAVE",    "STATUS", "NOTE",     "POINT",   "XIO",      "ON",       "POKE",       // 18h
    "PRINT",  "RAD",     "READ",   "RESTORE",  "RETURN",  "RUN",      "STOP",     "POP",        // 20h
    "?",      "GET",     "PUT",    "GRAPHICS", "PLOT",    "POSITION", "DOS",      "DRAWTO",     // 28h
    "SETCOLOR", "LOCATE", "SOUND", "LPRINT",   "CSAVE",   "CLOAD",    "",         "ERROR-",     // 30h
    "DPOKE",  "MOVE",    "-MOVE",  "*F",       "REPEAT",  "UNTIL",    "WHILE",    "WEND",       // 38h
    "ELSE",   "ENDIF",   "BPUT",   "BGET",     "FILLTO",  "DO",       "LOOP",     "EXIT",       // 40h
    "DIR",    "LOCK",    "UNLOCK", "RENAME",   "DELETE",  "PAUSE",    "TIME$=",   "PROC",       // 48h
    "EXEC",   "ENDPROC", "FCOLOR", "*L",       "--",      "RENUM",    "DEL",      "DUMP",       // 50h
    "TRACE",  "TEXT",    "BLOAD",  "BRUN",     "GO#",     "#",        "*B",       "PAINT",      // 58h
    "CLS",    "DSOUND",  "CIRCLE", "%PUT",     "%GET",                                          // 60h
};
static_assert(std::size(kStatements) == stmt::kLast + 1, "one name per statement token");

constexpr int kFirstOperator = 0x10;

// Tokens 10h-54h (Atari BASIC), then 55h-6Dh (Turbo-BASIC XL). 10h, 11h and 13h are
// never stored; 38h and 39h open an array's subscript, whose '(' is part of the
// variable's name.
const Operator kOperators[] = {
    {"\"", Blanks::none},    {"", Blanks::none},       {",", Blanks::none},      {"$", Blanks::none},       // 10h
    {":", Blanks::none},     {";", Blanks::none},      {"", Blanks::none},       {"GOTO", Blanks::around},  // 14h
    {"GOSUB", Blanks::around}, {"TO", Blanks::around}, {"STEP", Blanks::around}, {"THEN", Blanks::around},  // 18h
    {"#", Blanks::none},     {"<=", Blanks::none},     {"<>", Blanks::none},     {">=", Blanks::none},      // 1Ch
    {"<", Blanks::none},     {">", Blanks::none},      {"=", Blanks::none},      {"^", Blanks::none},       // 20h
    {"*", Blanks::none},     {"+", Blanks::none},      {"-", Blanks::none},      {"/", Blanks::none},       // 24h
    {"NOT", Blanks::notOperator}, {"OR", Blanks::around}, {"AND", Blanks::around}, {"(", Blanks::none},     // 28h
    {")", Blanks::none},     {"=", Blanks::none},      {"=", Blanks::none},      {"<=", Blanks::none},      // 2Ch
    {"<>", Blanks::none},    {">=", Blanks::none},     {"<", Blanks::none},      {">", Blanks::none},       // 30h
    {"=", Blanks::none},     {"+", Blanks::none},      {"-", Blanks::none},      {"(", Blanks::none},       // 34h
    {"", Blanks::none},      {"", Blanks::none},       {"(", Blanks::none},      {"(", Blanks::none},       // 38h
    {",", Blanks::none},     {"STR$", Blanks::none},   {"CHR$", Blanks::none},   {"USR", Blanks::none},     // 3Ch
    {"ASC", Blanks::none},   {"VAL", Blanks::none},    {"LEN", Blanks::none},    {"ADR", Blanks::none},     // 40h
    {"ATN", Blanks::none},   {"COS", Blanks::none},    {"PEEK", Blanks::none},   {"SIN", Blanks::none},     // 44h
    {"RND", Blanks::none},   {"FRE", Blanks::none},    {"EXP", Blanks::none},    {"LOG", Blanks::none},     // 48h
    {"CLOG", Blanks::none},  {"SQR", Blanks::none},    {"SGN", Blanks::none},    {"ABS", Blanks::none},     // 4Ch
    {"INT", Blanks::none},   {"PADDLE", Blanks::none}, {"STICK", Blanks::none},  {"PTRIG", Blanks::none},   // 50h
    {"STRIG", Blanks::none}, {"DPEEK", Blanks::none},  {"&", Blanks::none},      {"!", Blanks::none},       // 54h
    {"INSTR", Blanks::none}, {"INKEY$", Blanks::none}, {"EXOR", Blanks::around}, {"HEX$", Blanks::none},    // 58h
    {"DEC", Blanks::none},   {"DIV", Blanks::around},  {"FRAC", Blanks::none},   {"TIME$", Blanks::none},   // 5Ch
    {"TIME", Blanks::none},  {"MOD", Blanks::around},  {"EXEC", Blanks::around}, {"RND", Blanks::none},     // 60h
    {"RAND", Blanks::none},  {"TRUNC", Blanks::none},  {"%0", Blanks::none},     {"%1", Blanks::none},      // 64h
    {"%2", Blanks::none},    {"%3", Blanks::none},     {"GO#", Blanks::around},  {"UINSTR", Blanks::none},  // 68h
    {"ERR", Blanks::none},   {"ERL", Blanks::none},                                                         // 6Ch
};
static_assert(std::size(kOperators) == 0x6E - kFirstOperator, "one spelling per operator token");

}  // namespace

const char *statementName(int token) {
  return token >= 0 && token <= stmt::kLast ? kStatements[token] : nullptr;
}

const Operator *operatorOf(int token) {
  const int i = token - kFirstOperator;
  return i >= 0 && i < static_cast<int>(std::size(kOperators)) ? &kOperators[i] : nullptr;
}

}  // namespace basiclist
