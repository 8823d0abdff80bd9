/*
 * Looks up and changes single values in a text file of "[section]" headers and "key=value" lines.
 * Each lookup or change reads the file anew into a linked list of lines with one cursor: the
 * section search puts the cursor on the header, and the entry search walks on from there, so they
 * must run in that order. A change replaces the text of the line under the cursor, joins the list
 * into bytes again and swaps the whole file through a temporary one. Running out of memory on
 * these paths ends the program.
 */
#include "iniconf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

[[noreturn]] void outOfMemory() {
    std::exit(exitNoMemory);
}

// Folds ASCII letters only, whatever the locale; other bytes compare exactly.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// Key of an entry line: the text before its first "="; false for a line that
// holds no "=" and so is no entry.
bool entryKey(const std::string& line, std::string& key) {
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) {
        return false;
    }
    key = line.substr(0, eq);
    return true;
}

// Value of an entry line: after the run of "=" that follows the key, up to the
// next "=".
std::string entryValue(const std::string& line) {
    std::size_t start = line.find('=');
    // With "Viewer==a=b" the key ends at 6, the value starts at 8 and the next "=" is at 9, which
    // gives "a". "Viewer=" gives an empty string.
    start = line.find_first_not_of('=', start);
    if (start == std::string::npos) {
        return std::string();
    }
    std::size_t end = line.find('=', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool readWholeFile(const std::string& fileName, std::string& data) {
    std::FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f) {
        return false;
    }
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        data.append(chunk, got);
    }
    // fread returns 0 at the end and on an error alike; only ferror tells a whole file from a
    // partly read one.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// ---- replacing a file through a temporary file beside it ----

// The file a rewrite replaces: the target of a symbolic link, so that the link
// itself survives.
std::string replaceTarget(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return path;
    }
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) {
        return path;
    }
    std::string target(real);
    std::free(real);
    return target;
}

// Permissions for the new file: those of the file it replaces, else the usual
// ones for a new file.
mode_t replaceMode(const std::string& target) {
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) {
        // Keeps the set-id and sticky bits along with the permissions, and drops the file type.
        return st.st_mode & 07777;
    }
    // The mask can be read only by setting it, so the second call puts it back. A mask of 022
    // gives 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write may take fewer bytes than asked, and the loop goes on from there; one that takes
        // none counts as failure, or the loop could spin forever.
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A file that its owner has made read-only is left alone, as an open for
// writing would leave it.
bool replaceAllowed(const std::string& target) {
    // The check is needed because rename asks for write permission on the directory, not on the
    // file it replaces. errno is looked at only after access has failed.
    return ::access(target.c_str(), W_OK) == 0 || errno == ENOENT;
}

bool replaceFile(const std::string& path, const std::string& bytes) {
    std::string target = replaceTarget(path);
    if (!replaceAllowed(target)) {
        return false;
    }
    std::vector<char> tempName(target.begin(), target.end());
    const char suffix[] = ".XXXXXX";
    // mkstemp fills in the X's in place and needs a terminated string: sizeof counts the
    // terminator, so 8 bytes are added.
    tempName.insert(tempName.end(), suffix, suffix + sizeof suffix);
    int fd = ::mkstemp(tempName.data());
    if (fd < 0) {
        return false;
    }
    // mkstemp creates the file with mode 0600, hence the fchmod. The fsync comes before the rename
    // so that the target's name does not pass to data still on its way to the disk.
    bool ok = writeAll(fd, bytes) && ::fchmod(fd, replaceMode(target)) == 0 && ::fsync(fd) == 0;
    // close stands first so that the descriptor is closed even when an earlier step failed.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tempName.data(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tempName.data());
    }
    return ok;
}

// A value that would not read back as written, or would change the file's
// structure.
bool valueWritable(const std::string& value) {
    // The length 4 takes the NUL into the set; without it the string would end before it. A "=" is
    // refused because "a=b" would read back as "a".
    return value.find_first_of(std::string("=\r\n\0", 4)) == std::string::npos;
}

// Makes the entry current; null when the file has no such section or entry.
const std::string* findEntry(CPlikTxt& file, const std::string& section, const std::string& entry) {
    if (file.Empty() || !file.searchSection(section)) {
        return nullptr;
    }
    return file.searchEntry(entry);
}

}  // namespace

// ---- CLinia ----

CLinia::~CLinia() {
    Zwolnij();
}

// Appends behind the last line reachable from the given one and returns the head it was given.
// prev matters only when there is no list yet.
SLinia* CLinia::DodLinie(SLinia* line, const std::string& text, const std::string& lineEnd,
                         SLinia* prev) {
    if (!line) {
        return new SLinia{text, lineEnd, nullptr, prev};
    }
    SLinia* tail = line;
    while (tail->next) {
        tail = tail->next;
    }
    tail->next = new SLinia{text, lineEnd, nullptr, tail};
    return line;
}

void CLinia::Dodaj(const std::string& text, const std::string& lineEnd) {
    try {
        if (!first) {
            first = last = DodLinie(nullptr, text, lineEnd, nullptr);
        } else {
            // Starting from last, the walk to the tail takes no steps, so an append costs the same
            // however long the list is.
            DodLinie(last, text, lineEnd, last->prev);
            last = last->next;
        }
    } catch (const std::bad_alloc&) {
        outOfMemory();
    }
    current = first;
}

void CLinia::ZwolLis(SLinia* line) {
    while (line) {
        SLinia* next = line->next;
        delete line;
        line = next;
    }
}

void CLinia::Zwolnij() {
    ZwolLis(first);
    first = current = last = nullptr;
}

const std::string* CLinia::DajLinie() const {
    return current ? &current->text : nullptr;
}

void CLinia::replaceCurrent(const std::string& text) {
    if (current) {
        current->text = text;
    }
}

// Returns n, or -1 when the list ends first; the steps made until then stand. From the fourth of
// five lines, n = 3 leaves the cursor on the fifth.
int CLinia::Zwieksz(int n) {
    if (!current) {
        return -1;
    }
    for (int i = 0; i < n; ++i) {
        if (!current->next) {
            return -1;
        }
        current = current->next;
    }
    return n;
}

int CLinia::Zmniejsz(int n) {
    if (!current) {
        return -1;
    }
    for (int i = 0; i < n; ++i) {
        if (!current->prev) {
            return -1;
        }
        current = current->prev;
    }
    return n;
}

void CLinia::DoPoczatku() {
    current = first;
}

int CLinia::Pusta() const {
    return first == nullptr;
}

// ---- CPlikTxt ----

CPlikTxt::CPlikTxt(const std::string& fileName) {
    Czytaj(fileName);
}

CPlikTxt::~CPlikTxt() {
    Zwolnij();
}

// Returns 0 when the file cannot be read, and the lines and name held before then stay.
int CPlikTxt::Czytaj(const std::string& fileName) {
    try {
        std::string data;
        if (!readWholeFile(fileName, data)) {
            return 0;
        }
        UstawNazPliku(fileName);
        Zwolnij();
        rest.clear();
        std::size_t pos = 0;
        while (pos < data.size()) {
            std::size_t nl = data.find('\n', pos);
            std::size_t next = nl == std::string::npos ? data.size() : nl + 1;
            std::size_t textEnd = nl == std::string::npos ? data.size() : nl;
            if (textEnd > pos && data[textEnd - 1] == '\r') {
                --textEnd;
            }
            // The first empty line ends the searchable part: it and all that follows go into rest
            // unparsed, so entries there are not found but are still written back.
            if (textEnd == pos) {
                rest = data.substr(pos);
                break;
            }
            // For "x=1\r\n" at position 0, textEnd is 3 and next is 5: the text is "x=1" and the
            // line end "\r\n", kept so that a rewrite preserves it.
            Dodaj(data.substr(pos, textEnd - pos), data.substr(textEnd, next - textEnd));
            pos = next;
        }
    } catch (const std::bad_alloc&) {
        outOfMemory();
    }
    return 1;
}

std::string CPlikTxt::contents() const {
    std::string out;
    for (const SLinia* line = firstLine(); line; line = line->next) {
        out += line->text;
        // A line that lost its place as the last one needs a line end.
        out += (line->lineEnd.empty() && line->next) ? std::string("\n") : line->lineEnd;
    }
    return out + rest;
}

int CPlikTxt::Zapisz(const std::string& fileName) {
    // An empty list is not written, so it cannot replace a file's contents with nothing.
    if (Pusta()) {
        return 0;
    }
    if (!replaceFile(fileName, contents())) {
        return 0;
    }
    UstawNazPliku(fileName);
    return 1;
}

// Leaves the cursor on the first matching header. The whole line must match, so a trailing blank
// prevents it.
const std::string* CPlikTxt::searchSection(const std::string& sectionName) {
    const std::string header = "[" + sectionName + "]";
    DoPoczatku();
    if (Pusta()) {
        return nullptr;
    }
    do {
        if (equalNoCase(*DajLinie(), header)) {
            return DajLinie();
        }
    } while (Zwieksz(1) >= 0);
    return nullptr;
}

// Starts on the line after the cursor and stops at the next line that begins with "[", so an entry
// of another section is not taken. Blanks count: "Viewer =x" has the key "Viewer ".
const std::string* CPlikTxt::searchEntry(const std::string& key) {
    std::string lineKey;
    while (Zwieksz(1) >= 0) {
        const std::string* text = DajLinie();
        if (!text->empty() && (*text)[0] == '[') {
            return nullptr;
        }
        if (entryKey(*text, lineKey) && equalNoCase(lineKey, key)) {
            return text;
        }
    }
    return nullptr;
}

void CPlikTxt::UstawNazPliku(const std::string& fileName) {
    name = fileName;
}

// ---- the two access functions ----

int GetProfileString(const std::string& section, const std::string& entry,
                     const std::string& defVal, std::string& result,
                     const std::string& fileName) {
    try {
        result = defVal;
        CPlikTxt file;
        if (!file.Czytaj(fileName)) {
            return -1;
        }
        const std::string* line = findEntry(file, section, entry);
        if (!line) {
            return -1;
        }
        std::string value = entryValue(*line);
        // An entry with an empty value leaves the default in result, yet the call still returns 0.
        if (!value.empty()) {
            result = value;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        outOfMemory();
    }
}

int GetProfileString(const char* section, const char* entry, const char* defVal, char* buffer,
                     int bufSize, const char* fileName) {
    std::string result = defVal ? defVal : "";
    int rc = -1;
    if (section && entry && fileName) {
        rc = GetProfileString(section, entry, result, result, fileName);
    }
    if (buffer && bufSize > 0) {
        // Cuts the value to leave room for the terminator: a bufSize of 13 takes 12 characters.
        // The return code does not show the cut.
        std::size_t n = std::min(result.size(), static_cast<std::size_t>(bufSize) - 1);
        std::memcpy(buffer, result.data(), n);
        buffer[n] = '\0';
    }
    return rc;
}

int WriteProfileString(const std::string& section, const std::string& entry,
                       const std::string& value, const std::string& fileName) {
    try {
        if (!valueWritable(value)) {
            return -1;
        }
        CPlikTxt file;
        // Only an entry that exists is changed; a missing section or entry gives -1 and the file
        // is not written.
        if (!file.Czytaj(fileName) || !findEntry(file, section, entry)) {
            return -1;
        }
        // findEntry has left the cursor on the entry's line. The key takes the caller's spelling,
        // and the line end stays as it was.
        file.replaceCurrent(entry + "=" + value);
        return file.Zapisz(fileName) ? 0 : -1;
    } catch (const std::bad_alloc&) {
        outOfMemory();
    }
}

int WriteProfileString(const char* section, const char* entry, const char* value,
                       const char* fileName) {
    if (!section || !entry || !value || !fileName) {
        return -1;
    }
    // The explicit strings select the other overload; bare pointers would call this function
    // again.
    return WriteProfileString(std::string(section), std::string(entry), std::string(value),
                              std::string(fileName));
}
