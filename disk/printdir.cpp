// TAtariDisk::PrintDir: the main directory on the printer, in the layout of the
// Atari DOS listing. Lines end with line feed and carriage return, in that order:
//
//   \n\r Directory MAIN of /home/me/GAMES.ATR \n\r \n\r
//   *DOS     .SYS 037 \n\r          (a locked file)
//    AUTORUN .SYS 005 \n\r          (lengths: sectors on DOS 2.x, bytes on SpartaDOS)
//   \n\r 640 FREE SECTORS \n\r
//
// Every write is checked: one that fails, or a print command that does not end
// well, asks "Error : Printer is not ready" with Cancel and Retry.
#include "disk/disk.h"

#include "disk/printer.h"
#include "disk/report.h"
#include "tv/strformat.h"

#include <signal.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kLineEnd[] = "\n\r";

// A print command that ends early closes its input: the write then fails with
// EPIPE instead of ending Korvan.
class IgnoreSigpipe {
public:
    IgnoreSigpipe() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        saved = sigaction(SIGPIPE, &ignore, &previous) == 0;
    }
    ~IgnoreSigpipe() {
        if (saved) sigaction(SIGPIPE, &previous, nullptr);
    }
    IgnoreSigpipe(const IgnoreSigpipe&) = delete;
    IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;

private:
    struct sigaction previous {};
    bool saved;
};


// 1 to try again, 0 when the user cancelled. The printer and the reason follow
// the message.
int printerNotReady(const TPrinter& printer) {
    const std::string text = "Error : Printer is not ready\n" + printer.Name() + ": " + printer.Why();

    return putMessage(text.c_str(), mfError | mfCancelButton | mfRetryButton) != cmCancel ? 1 : 0;
}

enum class Sent { Done, Cancelled, Again };

// Sends one piece, asking after every failure. A path takes the rest of the
// piece on Retry; a command that failed has lost its input, so Retry starts
// the printout again with a new one.
Sent send(TPrinter& printer, const std::string& piece) {
    std::size_t done = 0;
    while (!printer.Write(piece, &done)) {
        if (!printerNotReady(printer)) return Sent::Cancelled;
        if (printer.IsCommand()) return Sent::Again;
    }
    return Sent::Done;
}

}  // namespace

int TAtariDisk::PrintDir(const char* printerSetting) {
    if (putMessage("Prepare printer", mfInformation | mfOKButton | mfCancelButton) != cmOK) {
        return 0;
    }
    IgnoreSigpipe guard;
    TPrinter printer(printerSetting != nullptr ? printerSetting : "");
    std::vector<std::string> pieces;
    bool listed = false;
    for (;;) {
        if (!printer.Open()) {
            if (!printerNotReady(printer)) return 0;
            continue;
        }
        Sent sent = send(printer, kLineEnd);
        if (sent == Sent::Done && !listed) {
            ReadDir(0, 0);
            pieces = printedListing();
            listed = true;
        }
        for (std::size_t i = 0; sent == Sent::Done && i < pieces.size(); ++i) {
            sent = send(printer, pieces[i]);
        }
        if (sent == Sent::Cancelled) return 0;
        if (sent == Sent::Done) {
            if (printer.Close()) return 1;
            if (!printerNotReady(printer)) return 0;
        }
    }
}

// The listing after the first line end, one piece per line.
std::vector<std::string> TAtariDisk::printedListing() const {
    std::vector<std::string> out;
    out.push_back(formatted("\n\rDirectory %s of %s\n\r\n\r", listing.name, imgFileName.c_str()));
    for (ccIndex i = 0; i < listing.entries->getCount(); ++i) {
        const TFile* f = listing.entries->at(i);
        if (static_cast<uchar>(f->State) & fsDeleted) {
            continue;
        }
        const char* name = f->Name != nullptr ? f->Name : "";
        const char* extn = f->Extn != nullptr ? f->Extn : "";
        out.push_back(formatted((static_cast<uchar>(f->State) & fsLocked) ? "*%s.%s " : " %s.%s ", name, extn) +
                      formatted("%3.3lu\n\r", static_cast<unsigned long>(f->Length)));
    }
    out.push_back(formatted("\n\r%3d FREE SECTORS\n\r", GetFree()));
    return out;
}
