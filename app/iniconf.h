// INICONF: the settings file KORVAN.INI, a text file of "[section]" headers and
// key=value entries.
//
// Format, as read and written here:
// - A header is a line "[name]" with nothing before or after; names compare
//   without regard to ASCII letter case.
// - An entry is a line key=value. The key is the text before the first "=" and
//   compares without regard to case, otherwise exactly (spaces belong to it). The
//   value starts after the run of "=" that follows the key and ends at the next
//   "=" or the end of the line, so a value cannot hold "=".
// - An entry belongs to the section whose header precedes it; a section ends at
//   the next line beginning with "[". Only the first header of a name counts;
//   entries before the first header are never found. Other lines are comments.
// - Lookups see the lines up to the first empty line only. Everything from that
//   line on is carried through a rewrite unchanged.
// - Lines end with LF; CR LF is read the same way. Every line keeps its own line
//   end when the file is rewritten, and a last line without one stays so.
// - Nothing is ever added: a write changes the value of an entry that is already
//   in the file, and a missing file is never created.
//
// GetProfileString and WriteProfileString return 0 for success and -1 for
// failure. Running out of memory ends the program with exitNoMemory.
#pragma once

#include <string>

constexpr int exitNoMemory = 253;

// One line of the file.
struct SLinia {
    std::string text;     // the line without its line end
    std::string lineEnd;  // "\n", "\r\n", or empty for a last line without one
    SLinia* next = nullptr;
    SLinia* prev = nullptr;
};

// A doubly linked list of lines with a current-line cursor.
// Invariant: current is null exactly when the list is empty.
class CLinia {
public:
    CLinia() = default;
    ~CLinia();
    CLinia(const CLinia&) = delete;
    CLinia& operator=(const CLinia&) = delete;

    // Appends a copy of text as the new last line; the first line becomes current.
    void Dodaj(const std::string& text, const std::string& lineEnd = "\n");
    // Frees every line; the list becomes empty.
    void Zwolnij();
    // The current line's text, or null when the list is empty.
    const std::string* DajLinie() const;
    // Replaces the current line's text, keeping its line end. Pre: not empty.
    void replaceCurrent(const std::string& text);
    // Move the cursor n lines forward or back. Return n, or -1 when the end
    // (start) is reached first; the cursor then rests on the last (first) line.
    int Zwieksz(int n);
    int Zmniejsz(int n);
    void DoPoczatku();
    int Pusta() const;

protected:
    const SLinia* firstLine() const { return first; }

private:
    // Hangs a new node after the last node of the chain that begins at line (or
    // makes it the chain when line is null, linked back to prev); returns the
    // head of the chain.
    static SLinia* DodLinie(SLinia* line, const std::string& text, const std::string& lineEnd,
                            SLinia* prev);
    static void ZwolLis(SLinia* line);

    SLinia* first = nullptr;
    SLinia* current = nullptr;
    SLinia* last = nullptr;
};

// A CLinia loaded from and saved to a named file.
class CPlikTxt : public CLinia {
public:
    CPlikTxt() = default;
    explicit CPlikTxt(const std::string& fileName);
    ~CPlikTxt();

    // Reads the file. Returns 1 when read; 0 when it cannot be opened or read,
    // and then the list and the stored name stay as they were.
    int Czytaj(const std::string& fileName);
    // Replaces the file with the list (and the lines that followed the first
    // empty line when it was read). The new contents go to a temporary file
    // beside it that is renamed over the file once completely written, so the
    // old file stays whole when anything fails. An empty list writes nothing.
    // Returns 1 when written, 0 otherwise.
    int Zapisz(const std::string& fileName);
    // Makes the header "[name]" current; null when there is none.
    const std::string* searchSection(const std::string& name);
    // Pre: searchSection has made the header current. Makes the entry of key in
    // that section current and returns its text; null when there is none.
    const std::string* searchEntry(const std::string& key);
    void UstawNazPliku(const std::string& fileName);
    const std::string& fileName() const { return name; }
    int Empty() const { return Pusta(); }

private:
    std::string contents() const;

    std::string name;
    std::string rest;  // the file from its first empty line on, verbatim
};

// Puts the value of entry in section into result, or defVal when the entry is
// missing or its value is empty. Returns 0 when the entry was found.
int GetProfileString(const std::string& section, const std::string& entry,
                     const std::string& defVal, std::string& result,
                     const std::string& fileName);
// The same into a caller's buffer of bufSize bytes, cut to fit and always
// terminated (nothing is written when bufSize < 1). buffer may be defVal.
int GetProfileString(const char* section, const char* entry, const char* defVal, char* buffer,
                     int bufSize, const char* fileName);

// Sets the value of an entry that is in the file: its line becomes key=value
// with the key as given here, and the file is rewritten. Returns 0 when done;
// -1 when the file, section or entry is missing, the value holds "=", CR, LF or
// NUL (it would not read back as written), or the rewrite failed. The file is
// untouched on -1.
int WriteProfileString(const std::string& section, const std::string& entry,
                       const std::string& value, const std::string& fileName);
int WriteProfileString(const char* section, const char* entry, const char* value,
                       const char* fileName);
