#include "kvdisk/messages.h"

#include <cstdarg>
#include <cstdio>

#include "disk/report.h"
#include "kvdisk/json.h"
#include "tv/strformat.h"

namespace {

struct TState {
    std::string last;
    bool verbose = false;
    std::vector<const char*> keys;  // of the error records; none without --json
    std::string subject;
};

TState& state() {
    static TState s;
    return s;
}

// Trailing line ends and spaces of a box's text go; a line end inside it starts
// a line of its own, with the program's name again. Under --json the whole text
// of a failure (record) is also one record.
void printLines(const std::string& text, bool record) {
    std::string t = text;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ')) t.pop_back();
    state().last = t;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = t.find('\n', start);
        std::string line = t.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::fprintf(stderr, "%s: %s\n", programName, line.c_str());
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (record && !state().keys.empty()) {
        TJsonRecord r(state().keys);
        if (!state().subject.empty()) r.str("image", state().subject);
        r.str("error", t).print();
    }
}

// The kind of a box (mfWarning, mfError, ...) in its options' low bits.
constexpr unsigned kindBits = 0x0003;

bool has(ushort options, ushort button) {
    return (options & button) != 0;
}

// The answer to one box, and the line that says so (empty when nothing is said).
ushort answer(const TAnswers& a, ushort options, std::string* note) {
    if (has(options, mfYesButton)) {
        if (a.replaceOnDisk) return cmYes;
        *note = " No (-f answers Yes)";
        return has(options, mfNoButton) ? cmNo : cmCancel;
    }
    if (has(options, mfOKButton) && has(options, mfCancelButton)) {
        if (a.goOn) return cmOK;
        *note = " Cancel (-y answers OK)";
        return cmCancel;
    }
    if (has(options, mfCancelButton)) return cmCancel;
    return cmOK;
}

}  // namespace

void installMessageLines(const TAnswers& answers) {
    setMessageHandler([answers](const TRect*, const std::string& text, ushort options) {
        std::string note;
        ushort a = answer(answers, options, &note);
        bool question = has(options, mfYesButton) || (has(options, mfOKButton) && has(options, mfCancelButton));
        // A warning that asks nothing (an image opened read-only) is no failure.
        const unsigned kind = options & kindBits;
        bool notice = !question && (kind == mfWarning || kind == mfInformation);
        if (!question || !note.empty()) printLines(text + note, !notice);
        return a;
    });
}

void tell(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string text = formattedV(fmt, args);
    va_end(args);
    printLines(text, true);
}

void note(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string text = formattedV(fmt, args);
    va_end(args);
    printLines(text, false);
}

void step(const char* fmt, ...) {
    if (!state().verbose) return;
    va_list args;
    va_start(args, fmt);
    const std::string text = formattedV(fmt, args);
    va_end(args);
    std::fprintf(stderr, "%s: %s\n", programName, text.c_str());
}

void setVerbose(bool on) {
    state().verbose = on;
}

void setJsonErrors(const std::vector<const char*>& keys) {
    state().keys = keys;
}

const std::vector<const char*>& jsonKeys() {
    return state().keys;
}

void setSubject(const std::string& image) {
    state().subject = image;
}

const std::string& lastMessage() {
    return state().last;
}

void clearLastMessage() {
    state().last.clear();
}
