// The names that a user gives an entry (Rename, Make directory, kvdisk mv and
// mkdir), by the rules of the disk's DOS: 1 to 8 characters of name and up to
// 3 of extension after one dot, letters and digits in upper case (typed in
// either), no wildcards. The DOS 2 family wants a letter first; SpartaDOS
// takes a digit first and the underscore as well.
#pragma once

#include "disk/pcfiles.h"

#include <string>

struct TNameRules {
    bool digitFirst = false;  // a name may begin with a digit
    bool underscore = false;  // '_' is a character of names
};

// The typed name as an entry's two fields in *out: "" when it is a name of
// the rules, else why not, one sentence that names it.
std::string atariNameFault(const std::string& typed, const TNameRules& rules, TAtariName* out);
