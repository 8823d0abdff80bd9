// Fuzz target: the Atari name helpers, the PC names made from Atari names and
// the Atari names that copy-in makes of PC names. Input: an 8-byte name field,
// a 3-byte extension field (both padded with spaces when the input is shorter),
// then a text typed by a user or found in a PC directory. The fields are read as
// an entry holds them (no terminating zero) and as a listing keeps them
// (zero-terminated, cut at their first zero).
#include "convert/pcfile.h"
#include "disk/atarinames.h"
#include "disk/disk.h"
#include "disk/pcfiles.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t fullLen = nameFieldLen + extFieldLen;
constexpr std::size_t compactSize = 13;

void fail(const char* what, std::string_view shown) {
    std::fprintf(stderr, "names fuzz: %s: \"%.*s\"\n", what, static_cast<int>(shown.size()), shown.data());
    std::abort();
}

// Buffers of exactly n bytes on the heap, so that a byte read or written past
// them is caught.
std::unique_ptr<char[]> exact(const char* bytes, std::size_t n) {
    auto p = std::make_unique<char[]>(n);
    std::memcpy(p.get(), bytes, n);
    return p;
}

std::unique_ptr<char[]> zeroTerminated(std::string_view s) {
    auto p = std::make_unique<char[]>(s.size() + 1);
    std::memcpy(p.get(), s.data(), s.size());
    p[s.size()] = '\0';
    return p;
}

void checkComponent(const std::string& name) {
    if (name.empty() || name == "." || name == "..") fail("a PC name that is no file's name", name);
    if (name.find('/') != std::string::npos) fail("a PC name with a '/'", name);
    if (name.find('\0') != std::string::npos) fail("a PC name with a zero byte", name);
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) fail("a PC name with a control byte", name);
    }
}

void checkCompact(const char* nameField, const char* extField) {
    auto dest = std::make_unique<char[]>(compactSize);
    compactFName(dest.get(), nameField, extField);
    std::string_view compact(dest.get());
    if (compact.size() > compactSize - 1) fail("a compact name longer than 12", compact);
    if (compact.find(' ') != std::string_view::npos) fail("a compact name with its padding", compact);
}

void checkPcNames(const char* name, const char* ext) {
    std::string component = pcFileName(name, ext);
    checkComponent(component);
    for (const char* dir : {"", "out", "out/", "/tmp/x"}) {
        std::string path = extractPath(dir, name, ext);
        std::string expected = joinPath(dir, component);
        if (path != expected) fail("an extraction path other than the directory and the name", path);
    }
}

// A name typed for a new Atari file, in its two fields.
void checkNormalized(std::string_view typed) {
    auto src = zeroTerminated(typed);
    auto name = std::make_unique<char[]>(nameFieldLen);
    auto ext = std::make_unique<char[]>(extFieldLen);
    TAtariDisk::Sparta_NormalizeFn(src.get(), name.get(), ext.get());
    std::string fields(name.get(), nameFieldLen);
    fields.append(ext.get(), extFieldLen);
    for (char c : fields) {
        if (c == '\0' || c == '.' || std::islower(static_cast<unsigned char>(c))) {
            fail("a normalized name with a zero, a dot or a small letter", fields);
        }
    }
    // A plain name (letters, digits, at most 8 and 3 of them) comes back through its
    // compact form as the fields it gave.
    std::string_view plainText(src.get());
    std::size_t dot = plainText.find('.');
    std::string_view base = plainText.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : plainText.substr(dot + 1);
    auto plain = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    };
    if (!plain(base) || !plain(extension) || base.size() > nameFieldLen || extension.size() > extFieldLen) {
        return;
    }
    char compact[compactSize];
    compactFName(compact, name.get(), ext.get());
    char full[fullLen + 1];
    fullFName(compact, full);
    if (fields != full) fail("a plain name that does not come back through its compact form", fields);
}

void checkFullAndWild(std::string_view text) {
    auto src = zeroTerminated(text);
    auto full = std::make_unique<char[]>(fullLen + 1);
    fullFName(src.get(), full.get());
    if (full[fullLen] != '\0' || std::strlen(full.get()) != fullLen) fail("a full name not of 11 characters", text);
    if (compareWild(full.get(), full.get(), fullLen) != 1) fail("a name that its own mask does not match", text);
    auto mask = std::make_unique<char[]>(fullLen + 1);
    fullFName("*.*", mask.get());
    if (compareWild(full.get(), mask.get(), fullLen) != 1) fail("a name that *.* does not match", text);
    // The text's second half as a mask over its first half, both in the full form.
    std::string_view half = text.substr(text.size() / 2);
    auto otherSrc = zeroTerminated(half);
    fullFName(otherSrc.get(), mask.get());
    compareWild(full.get(), mask.get(), fullLen);
}

bool keptInAtariName(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// One field of the Atari name of a PC file: zero-terminated inside its array,
// at most limit characters, each a capital letter or a digit.
std::string_view atariField(const char* field, std::size_t arrayLen, std::size_t limit, std::string_view pcName) {
    const void* end = std::memchr(field, '\0', arrayLen);
    if (end == nullptr) fail("an Atari name field without its terminating zero", pcName);
    std::string_view f(field, static_cast<std::size_t>(static_cast<const char*>(end) - field));
    if (f.size() > limit) fail("an Atari name field longer than the DOS keeps", pcName);
    if (!std::all_of(f.begin(), f.end(), keptInAtariName)) {
        fail("an Atari name with a character the DOS cannot keep", pcName);
    }
    return f;
}

// The name that copy-in gives a PC file: 8 + 3 characters that both DOSes keep,
// or refused as empty only when the part before the last dot holds no letter or
// digit; the forms that the two writers take it in (the compact one for Atari
// DOS 2.x, the padded one for SpartaDOS) give back the same two fields.
void checkAtariNameOf(std::string_view typed) {
    auto pc = zeroTerminated(typed);
    std::string_view pcName(pc.get());
    TAtariName a = atariNameOf(pc.get());
    std::string_view name = atariField(a.name, sizeof a.name, nameFieldLen, pcName);
    atariField(a.ext, sizeof a.ext, extFieldLen, pcName);
    std::string_view base = pcName.substr(0, std::min(pcName.rfind('.'), pcName.size()));
    bool keepable =
        std::any_of(base.begin(), base.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    if (a.empty() != name.empty()) fail("an Atari name whose emptiness is not its name field's", pcName);
    if (a.empty() == keepable) {
        fail(keepable ? "a PC name refused that has a letter or digit to keep" : "an Atari name made of nothing",
             pcName);
    }
    if (a.empty()) return;
    std::string fields = a.nameField() + a.extField();
    if (fields.size() != fullLen) fail("Atari name fields not of 8 and 3 characters", pcName);
    std::string compact = a.compact();
    if (compact.size() > compactSize - 1) fail("a compact Atari name longer than 12", pcName);
    char full[fullLen + 1];
    fullFName(compact.c_str(), full);
    if (fields != full) fail("a compact Atari name that does not give its fields back", pcName);
    std::string padded = a.padded();
    if (padded.size() > compactSize - 1) fail("a padded Atari name longer than 12", pcName);
    char nameOut[nameFieldLen];
    char extOut[extFieldLen];
    TAtariDisk::Sparta_NormalizeFn(padded.c_str(), nameOut, extOut);
    if (std::string(nameOut, nameFieldLen) + std::string(extOut, extFieldLen) != fields) {
        fail("a padded Atari name that SpartaDOS stores as other fields", pcName);
    }
    TAtariName again = atariNameOf(compact.c_str());
    if (again.compact() != compact) fail("an Atari name that is not its own Atari name", pcName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    if (input.size() < fullLen) input.resize(fullLen, ' ');
    auto nameField = exact(input.data(), nameFieldLen);
    auto extField = exact(input.data() + nameFieldLen, extFieldLen);
    std::string_view text = std::string_view(input).substr(fullLen);

    checkCompact(nameField.get(), extField.get());
    std::string_view nameText(input.data(), nameFieldLen);
    std::string_view extText(input.data() + nameFieldLen, extFieldLen);
    auto nameZ = zeroTerminated(nameText.substr(0, nameText.find('\0')));
    auto extZ = zeroTerminated(extText.substr(0, extText.find('\0')));
    checkCompact(nameZ.get(), extZ.get());
    checkPcNames(nameZ.get(), extZ.get());
    checkComponent(safeFileName(text));

    checkNormalized(text);
    checkFullAndWild(text);
    checkAtariNameOf(text);
    return 0;
}
