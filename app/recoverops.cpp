// The commands that look after the disk as a whole and get files back: Check
// disk shows what the file-system checker finds, Repair disk mends what it
// can after showing that and asking, Undelete gives deleted files back.
#include <string>
#include <vector>

#include "app/kvapp.h"
#include "disk/disk.h"
#include "tv/msgbox.h"
#include "tv/strformat.h"
#include "views/linesbox.h"

namespace {

// "2 errors, 1 warning"
std::string countsOf(const std::vector<TFinding>& findings) {
    std::size_t errors = 0;
    for (const TFinding& f : findings) errors += f.severity == TSeverity::error ? 1 : 0;
    const std::size_t warnings = findings.size() - errors;
    return formatted("%zu error%s, %zu warning%s", errors, errors == 1 ? "" : "s", warnings, warnings == 1 ? "" : "s");
}

// Errors first, then warnings, each a sentence of its own.
std::vector<std::string> findingLines(const std::vector<TFinding>& findings) {
    std::vector<std::string> lines;
    for (TSeverity kind : {TSeverity::error, TSeverity::warning}) {
        for (const TFinding& f : findings) {
            if (f.severity == kind) lines.push_back((kind == TSeverity::error ? "Error: " : "Warning: ") + f.text + ".");
        }
    }
    return lines;
}

}  // namespace

void TKvApp::CheckDisk() {
    if (AtariDisk == nullptr || !*AtariDisk) {
        return;
    }
    const std::string found = AtariDisk->Volume().Found();
    if (!found.empty()) {
        messageBox(mfInformation | mfOKButton, "%s: there is no file system to check.", found.c_str());
        return;
    }
    const std::vector<TFinding> findings = AtariDisk->CheckVolume();
    if (findings.empty()) {
        messageBox("The checker finds no fault on the disk.", mfInformation | mfOKButton);
        return;
    }
    showLinesBox("Check disk", "The checker finds " + countsOf(findings) + ":", findingLines(findings),
                 {{MsgBoxText::okText, cmOK}}, TLinesText::screenCodes);
}
