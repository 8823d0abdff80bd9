// Fuzz target: the Atari name helpers and the PC names made from Atari names.
// Input: an 8-byte name field, a 3-byte extension field (both padded with spaces
// when the input is shorter), then a text typed by a user or found in a PC
// directory. The fields are read as an entry holds them (no terminating zero)
// and as a listing keeps them (zero-terminated, cut at their first zero).
#include "convert/pcfile.h"
#include "disk/atarinames.h"
#include "disk/disk.h"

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
    return 0;
}
