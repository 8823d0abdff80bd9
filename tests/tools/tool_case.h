// One row of an end-to-end table: how a tool is called, the files it finds, and
// what it must print, return and leave behind.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "run_program.h"

namespace tooltest {

// Placeholders in args and expected texts, replaced per run:
//   {self}    the program path (argument 0)
//   {in}      <tmp>/in, written from `input` when given
//   {out}     <tmp>/out, written from `existingOut` when given
//   {subdir}  <tmp>/subdir, an existing directory
//   {missing} <tmp>/nosuch/file, a path that cannot be opened
struct Case {
  std::string name;  // reads as a sentence, CamelCase (a test name)
  std::vector<std::string> args;  // after argument 0
  std::optional<std::string> input;
  std::optional<std::string> existingOut;
  std::string expectStdout;
  std::string expectStderr;
  int expectStatus = 0;
  std::optional<std::string> expectOutFile;  // bytes of {out} afterwards
  bool expectNoOutFile = false;              // {out} must not exist afterwards
};

// Runs the row against program and checks every expectation with gtest.
void RunCase(const std::string &program, const Case &c);

// The rows every converter of the converter contract passes alike: its arguments,
// files that cannot be opened, read or written. input is a file it converts into
// output.
std::vector<Case> ConverterContractCases(const std::string &input, const std::string &output);

// Builders for binary input.
std::string Bytes(std::initializer_list<int> bytes);
std::string AllBytes();  // 00h..FFh in order
std::string Pattern(size_t size, unsigned seed = 0);  // deterministic filler

inline void PrintTo(const Case &c, std::ostream *os) {
  *os << c.name;
  if (c.input) {
    std::string h = Hex(c.input->substr(0, 48));
    *os << " input[" << c.input->size() << "]: " << h << (c.input->size() > 48 ? " ..." : "");
  }
}

}  // namespace tooltest
