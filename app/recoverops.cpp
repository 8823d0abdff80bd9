// The commands that look after the disk as a whole and get files back: Check
// disk shows what the file-system checker finds, Repair disk mends what it
// can after showing that and asking, Undelete gives deleted files back.
#include <algorithm>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/diskops.h"
#include "app/entry.h"
#include "app/kvapp.h"
#include "disk/disk.h"
#include "disk/recovery.h"
#include "disk/repair.h"
#include "views/dirwin.h"
#include "tv/msgbox.h"
#include "tv/strformat.h"
#include "views/linesbox.h"

namespace {

// "2 errors, 1 warning"
std::string countsOf(const std::vector<TFinding>& findings) {
    // A finding that is not an error counts as a warning, so the two numbers add up to the size of
    // the list. One error among three findings gives "1 error, 2 warnings"; a count of zero takes
    // the plural, as in "0 errors, 1 warning".
    std::size_t errors = 0;
    for (const TFinding& f : findings) errors += f.severity == TSeverity::error ? 1 : 0;
    const std::size_t warnings = findings.size() - errors;
    return formatted("%zu error%s, %zu warning%s", errors, errors == 1 ? "" : "s", warnings, warnings == 1 ? "" : "s");
}

// Errors first, then warnings, each a sentence of its own.
std::vector<std::string> findingLines(const std::vector<TFinding>& findings) {
    std::vector<std::string> lines;
    // The list is walked once for each severity instead of being sorted, so findings of the same
    // severity stay in the order the checker gave them. A severity added to TSeverity would need a
    // place here too, or its findings would be counted but not shown.
    for (TSeverity kind : {TSeverity::error, TSeverity::warning}) {
        for (const TFinding& f : findings) {
            if (f.severity == kind) lines.push_back((kind == TSeverity::error ? "Error: " : "Warning: ") + f.text + ".");
        }
    }
    return lines;
}

// A deleted entry that Undelete acts on, by slot and name, which stay true when
// the directory is listed again between the returns.
struct TReturnTarget {
    // The three values are copied out of the TFile and no pointer to it is kept, because a new
    // listing may replace the entries.
    ushort num;
    std::string name;
    TRecovery recovery;
};

// Finds the target again in the directory as it is listed now. Slot, name and the deleted flag
// must all agree: a slot since given to another file, or an entry already given back, is no match.
// Returns null when nothing matches; otherwise the entry still belongs to the listing, so the
// pointer is good only until the next one.
TFile* deletedEntryOf(TAtariDisk& disk, const TReturnTarget& t) {
    TDirColl* dir = disk.GetDir();
    for (ccIndex i = 0; i < dir->getCount(); ++i) {
        TFile* f = dir->at(i);
        if (f->Num == t.num && compactName(*f) == t.name && (static_cast<std::uint8_t>(f->State) & fsDeleted)) {
            return f;
        }
    }
    return nullptr;
}

// "GAME.COM: 12 of its sectors are left" for each target partly there.
std::vector<std::string> partlyThere(const std::vector<TReturnTarget>& targets) {
    // An empty result means that no target is damaged, and the caller then asks nothing. The
    // sector count is the one noted when the targets were collected, before any of them was given
    // back.
    std::vector<std::string> lines;
    for (const TReturnTarget& t : targets) {
        if (t.recovery.state == TRecoveryState::partial) {
            lines.push_back(formatted("%s: %u of its sectors are left; a later file has the others.", t.name.c_str(),
                                      static_cast<unsigned>(t.recovery.sectors)));
        }
    }
    return lines;
}

}  // namespace

// The marked deleted entries, or the focused one when none is marked. Whole
// files come back as they are; for those that later files took parts of, the
// user is asked whether to give back what is left. The returns are one
// command; the directory is listed again and what became of each is shown.
void TKvApp::Undelete() {
    if (AtariDisk == nullptr || !dirWindowOpen()) {
        return;
    }
    // Tested before the marks are looked at: a listing without deleted entries could only end in
    // "not deleted" below, which would not tell the user about the option.
    if (!AtariDisk->ListsDeleted()) {
        messageBox("Deleted files are listed, and can be given back, with \"Show deleted files\" on in the options.",
                   mfInformation | mfOKButton);
        return;
    }
    const bool marked = AnyMarked() != 0;
    TFile* focused = DirWin->GetFile();
    std::vector<TReturnTarget> targets;
    TDirColl* dir = AtariDisk->GetDir();
    for (ccIndex i = 0; i < dir->getCount(); ++i) {
        TFile* f = dir->at(i);
        // With marks present the focus plays no part, and without them only the focused entry
        // passes. Marked files that are not deleted are passed over silently, so the message below
        // appears only when not one deleted entry was chosen.
        if ((marked ? f->mark == 0 : f != focused) || !(static_cast<std::uint8_t>(f->State) & fsDeleted)) {
            continue;
        }
        targets.push_back({f->Num, compactName(*f), f->Recovery});
    }
    if (targets.empty()) {
        messageBox(marked ? "No deleted file is marked." : "The file is not deleted.", mfInformation | mfOKButton);
        return;
    }
    // Stays false when no target is damaged or the answer is No. Only Cancel ends the command
    // here, before anything is written; after No the loop still runs over all targets, with
    // partial telling UndeleteFile not to accept remnants.
    bool partial = false;
    const std::vector<std::string> parts = partlyThere(targets);
    if (!parts.empty()) {
        const std::uint16_t answer = showLinesBox(
            "Undelete",
            parts.size() == 1 ? "A later file took part of this one. Give back what is left of it?"
                              : "Later files took parts of these. Give back what is left of them?",
            parts,
            {{MsgBoxText::yesText, cmYes}, {MsgBoxText::noText, cmNo}, {MsgBoxText::cancelText, cmCancel}},
            TLinesText::screenCodes);
        if (answer == cmCancel) {
            return;
        }
        partial = answer == cmYes;
    }
    // Both values are taken before the writes and the new listing: the sector state goes to
    // putCurrentSectorBack at the end, and listed lets ReadDir return to the subdirectory shown.
    // With no more than one level in dirPath it is 0.
    const TAtariDisk::TSectorState before = AtariDisk->SaveSectorState();
    const ushort listed = dirPath.size() > 1 ? AtariDisk->GetDirSect() : 0;
    std::vector<std::string> told;
    std::size_t back = 0;
    std::size_t plain = 0;  // back under their names, whole
    bool wrote = true;
    {
        // One TWriteCommand spans all the returns, and Finish is called once, after the loop, even
        // when the loop breaks off. The block ends the command's life before the directory is read
        // again.
        TWriteCommand command(*AtariDisk);
        for (const TReturnTarget& t : targets) {
            TFile* f = deletedEntryOf(*AtariDisk, t);
            TUndeleted out;
            if (f == nullptr) {
                told.push_back(t.name + ": not given back: the directory no longer lists it.");
            } else if (!AtariDisk->UndeleteFile(*f, partial, out)) {
                // The user has already heard of this failure, so it gets no line of its own and
                // the remaining targets are not tried. Other refusals only add their reason to the
                // list, and the loop goes on.
                if (out.told) {
                    break;
                }
                told.push_back(t.name + ": not given back: " + out.why + ".");
            } else {
                ++back;
                // Only a file that is whole and kept its name counts as plain. When plain reaches
                // the number of targets there is nothing particular to tell, and a short message
                // replaces the list below.
                plain += !out.renamed && out.recovery.state == TRecoveryState::whole ? 1 : 0;
                std::string line = t.name + ": given back";
                if (out.recovery.state == TRecoveryState::partial) {
                    line += formatted(" partly, its first %u sectors", static_cast<unsigned>(out.recovery.sectors));
                }
                if (out.renamed) line += " as " + out.name + ", its name being another file's";
                told.push_back(line + ".");
            }
        }
        if (!command.Finish(1)) {
            AtariDisk->ReportFailedWrite();
            wrote = false;
        }
    }
    // If the directory cannot be read, its collection is emptied, so that showDirectory does not
    // show entries from before the writes.
    if (AtariDisk->ReadDir(paramsData->showDeleted, listed) == 0) {
        AtariDisk->GetDir()->freeAll();
    }
    showDirectory();
    putCurrentSectorBack(*AtariDisk, before);
    // After a failed write the lines in told would report files as given back that may not be on
    // the disk. The list is empty when the very first return broke off the loop, and that failure
    // has been reported already.
    if (!wrote || told.empty()) {
        return;
    }
    if (plain == targets.size()) {
        messageBox(plain == 1 ? "The file has been given back." : "The files have been given back.",
                   mfInformation | mfOKButton);
        return;
    }
    // Here at least one file was refused, renamed, returned in part or not tried. If two of three
    // came back the heading is "2 of 3 files are back:"; if all did, the lines below it tell what
    // differs.
    const std::string heading = back == targets.size() ? (back == 1 ? "The file is back:" : "The files are back:")
                                                       : formatted("%zu of %zu files are back:", back, targets.size());
    showLinesBox("Undelete", heading, told, {{MsgBoxText::okText, cmOK}}, TLinesText::screenCodes);
}

// Goes through three gates: a disk must be open and usable, its volume must have a file system,
// and the checker must have found something. Each gate that fails ends the command, the last two
// with a message. A text from Found() means there is no file system, so CheckVolume is not called
// then.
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

// The findings first, and the question when the repair can mend some of them;
// then what it changed and what it left.
void TKvApp::RepairDisk() {
    if (AtariDisk == nullptr || !*AtariDisk) {
        return;
    }
    const std::string found = AtariDisk->Volume().Found();
    if (!found.empty()) {
        messageBox(mfInformation | mfOKButton, "%s: there is no file system to repair.", found.c_str());
        return;
    }
    const std::vector<TFinding> findings = AtariDisk->CheckVolume();
    if (findings.empty()) {
        messageBox("The checker finds no fault on the disk: there is nothing to mend.", mfInformation | mfOKButton);
        return;
    }
    const TVolume& volume = AtariDisk->Volume();
    // One mendable finding is enough to offer the repair. Whether a finding can be mended depends
    // on the volume as well as on its code, so the same code may be judged differently on another
    // file system.
    const bool mendable = std::any_of(findings.begin(), findings.end(),
                                      [&](const TFinding& f) { return mendableOn(volume, f.code); });
    if (!mendable) {
        showLinesBox("Repair disk",
                     "The checker finds " + countsOf(findings) + "; none of it can be mended without changing files:",
                     findingLines(findings), {{MsgBoxText::okText, cmOK}}, TLinesText::screenCodes);
        return;
    }
    // Lost sectors may be kept as files instead of freed.
    const bool lost = std::any_of(findings.begin(), findings.end(),
                                  [](const TFinding& f) { return f.code == "sectors-lost"; });
    std::vector<std::string> lines = findingLines(findings);
    std::vector<TBoxButton> buttons{{MsgBoxText::yesText, cmYes}};
    if (lost) {
        lines.push_back("");
        lines.push_back("Keep: as Yes, but chains of lost sectors that look like files are kept as FOUND001.DAT and "
                        "on, the rest is marked free.");
        // Keep borrows cmOK, which no other button of this box returns. The answer therefore tells
        // it apart from Yes, and becomes the first argument of RepairDisk below.
        buttons.push_back({"~K~eep", cmOK});
    }
    buttons.push_back({MsgBoxText::noText, cmNo});
    const std::uint16_t answer = showLinesBox(
        "Repair disk", "The checker finds " + countsOf(findings) + ". Mend what can be mended?", lines, buttons,
        TLinesText::screenCodes);
    // Any answer but Yes or Keep, closing the box included, leaves before RepairDisk is called.
    if (answer != cmYes && answer != cmOK) {
        return;
    }
    const TAtariDisk::TSectorState before = AtariDisk->SaveSectorState();
    TRepair repair;
    const int done = AtariDisk->RepairDisk(answer == cmOK, repair);
    // The directory is read again before the result is looked at, so the window follows the disk
    // after a failed repair too. The sector state saved above is put back after that.
    ReadDir(0);
    putCurrentSectorBack(*AtariDisk, before);
    if (!done) {
        // The reason is shown only if it has not been told during the repair, which spares the
        // user a second message.
        if (!repair.told) {
            messageBox(mfError | mfOKButton, "The disk has not been repaired: %s.", repair.why.c_str());
        }
        return;
    }
    // The vector that held the findings is used again for the result: first the steps done, then
    // what remains. A remaining warning reads "Left: Warning: ...", since findingLines adds its
    // own prefix first.
    lines.clear();
    for (const TRepairStep& step : repair.steps) lines.push_back(step.text + ".");
    for (const std::string& left : findingLines(repair.left)) lines.push_back("Left: " + left);
    showLinesBox("Repair disk", repair.left.empty() ? "The disk is repaired; the checker finds no fault now:"
                                                    : "The disk is repaired as far as it can be:",
                 lines, {{MsgBoxText::okText, cmOK}}, TLinesText::screenCodes);
}
