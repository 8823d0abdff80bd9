// The box that shows what a child program wrote when it failed.
#include "views/outputbox.h"

#include <vector>

#include "tv/msgbox.h"
#include "views/linesbox.h"

namespace {

constexpr int signalBase = 128;

// The output's lines without their ends; tabs become spaces, other control
// characters are left out.
std::vector<std::string> linesOf(const std::string& output) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : output) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c == '\t') {
            line += ' ';
        } else if (static_cast<unsigned char>(c) >= 0x20 || c < 0) {
            line += c;
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string programEndText(const std::string& program, int status) {
    const std::string name = baseName(program);
    if (status > signalBase) {
        return name + " was ended by signal " + std::to_string(status - signalBase) + ".";
    }
    return name + " ended with status " + std::to_string(status) + ".";
}

void showProgramOutput(const std::string& program, int status, const std::string& output) {
    showLinesBox("Error", programEndText(program, status), linesOf(output.empty() ? std::string("(no output)") : output),
                 {{MsgBoxText::okText, cmOK}}, TLinesText::pc, true);
}
