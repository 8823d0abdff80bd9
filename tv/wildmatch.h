// Matching file names against the patterns of the file dialogs and of the
// commands that name PC files.
#pragma once

// True when name matches pattern: '*' any run of characters, '?' any one, other
// characters without regard to letter case. "*.*" matches every name, as it did
// on the system the pattern comes from.
bool wildMatch(const char* name, const char* pattern);

// True when name matches one of the patterns of list, which are separated by
// ';' ("*.atr;*.xfd").
bool wildMatchList(const char* name, const char* list);
