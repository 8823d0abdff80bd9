// Atari 8+3 file names in their three forms:
//  field form   - name (8) and extension (3) as two space-padded fields, as entries hold them;
//  compact form - NAME.EXT without the padding, at most 12 characters and a zero;
//  full form    - one 11-character field (name 0-7, extension 8-10) and a zero, 12 bytes.
#pragma once

#include <string>

// Widths of the two fields of the field form.
constexpr int nameFieldLen = 8;
constexpr int extFieldLen = 3;

// dest receives the compact form; 13 bytes suffice. No dot when the extension
// field begins with a space.
void compactFName(char* dest, const char* name, const char* ext);

// dest (12 bytes) receives the full form of a compact name or a mask such as "*.*".
// Characters are copied as they are, without case conversion.
void fullFName(const char* src, char* dest);

// Compares count positions of name with mask: '*' matches the rest, '?' any one
// character, everything else must be equal byte for byte. Returns 1 for a match.
int compareWild(const char* name, const char* mask, int count);

// Whether an entry's name and extension fields match a mask in full form (as
// fullFName gives it), field by field as Atari DOS compares them: each field is
// read up to its width or its first zero, padded with spaces, and compared with
// its part of the mask by compareWild. "*.COM" matches every name with the
// extension COM, "*.*" every entry.
bool fieldsMatchMask(const char* name, const char* ext, const char* fullMask);

// The name and extension fields (null as empty), padded with spaces and in upper
// case, as one key: two entries of one key bear one name.
std::string fieldsKey(const char* name, const char* ext);
