#include "disk/atarinames.h"

#include <cctype>

namespace {

constexpr int fullLen = nameFieldLen + extFieldLen;

// Copies field characters up to the first space (or zero) or limit characters.
char* copyField(char* dest, const char* field, int limit) {
    for (int i = 0; i < limit && field[i] != ' ' && field[i] != '\0'; ++i) {
        *dest++ = field[i];
    }
    return dest;
}

// dest (width bytes, no zero) receives field up to width characters or its first
// zero, padded with spaces.
void padField(char* dest, const char* field, int width) {
    int i = 0;
    for (; i < width && field[i] != '\0'; ++i) {
        dest[i] = field[i];
    }
    for (; i < width; ++i) {
        dest[i] = ' ';
    }
}

} // namespace

// A zero byte in a field ends the text just as the copied zero would, so nothing
// after it is read; an extension that begins with one still gets its dot.
void compactFName(char* dest, const char* name, const char* ext) {
    char* p = copyField(dest, name, nameFieldLen);
    if (p - dest < nameFieldLen && name[p - dest] == '\0') {
        *p = '\0';
        return;
    }
    if (ext[0] != ' ') {
        *p++ = '.';
        p = copyField(p, ext, extFieldLen);
    }
    *p = '\0';
}

void fullFName(const char* src, char* dest) {
    for (int i = 0; i < fullLen; ++i) {
        dest[i] = ' ';
    }
    dest[fullLen] = '\0';
    int i = 0;
    while (i < fullLen && src[i] != '\0' && src[i] != '.') {
        dest[i] = src[i];
        ++i;
    }
    if (i >= fullLen || src[i] != '.') {
        return;
    }
    const char* e = src + i + 1;
    for (int pos = nameFieldLen; pos < fullLen && *e != '\0' && *e != '\n'; ++pos) {
        dest[pos] = *e++;
    }
}

int compareWild(const char* name, const char* mask, int count) {
    for (int i = 0; i < count; ++i) {
        if (mask[i] == '*') {
            return 1;
        }
        if (mask[i] != '?' && name[i] != mask[i]) {
            return 0;
        }
    }
    return 1;
}

bool fieldsMatchMask(const char* name, const char* ext, const char* fullMask) {
    char nameField[nameFieldLen];
    char extField[extFieldLen];
    padField(nameField, name, nameFieldLen);
    padField(extField, ext, extFieldLen);
    return compareWild(nameField, fullMask, nameFieldLen) != 0 &&
           compareWild(extField, fullMask + nameFieldLen, extFieldLen) != 0;
}

std::string fieldsKey(const char* name, const char* ext) {
    std::string key = name != nullptr ? name : "";
    key.resize(nameFieldLen, ' ');
    std::string e = ext != nullptr ? ext : "";
    e.resize(extFieldLen, ' ');
    key += e;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}
