// kvdisk check: the disk layer's file-system checker over each image.
#include <cstdio>
#include <string>
#include <vector>

#include "disk/fscheck.h"
#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/messages.h"
#include "kvdisk/text.h"

namespace {

// An empty list gives "[]", as the comma goes only before the second and later items.
std::string jsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i > 0 ? "," : "") + jsonString(items[i]);
    return out + "]";
}

}  // namespace

// An image that cannot be opened or has findings makes the result exitFailed, which no later image
// resets. The loop still goes on to the rest, and with no operands it prints nothing and returns
// exitOk.
int runCheck(const TArgs& args) {
    const bool json = args.has("json");
    int status = exitOk;
    for (const std::string& image : args.operands) {
        // Cleared for each image, so that the error printed below is not one left by an earlier
        // image.
        clearLastMessage();
        auto disk = openImage(image);
        if (disk == nullptr) {
            status = exitFailed;
            if (json) {
                // The findings are empty here although clean is false: a reader of the JSON must
                // go by clean or error.
                std::printf("{\"image\":%s,\"clean\":false,\"error\":%s,\"findings\":[]}\n", jsonString(image).c_str(),
                            jsonString(lastMessage()).c_str());
            }
            continue;
        }
        // Findings name files as the disk stores them; they are shown as the windows show names.
        std::vector<std::string> findings = CheckFileSystem(*disk);
        // Converted before the output splits, so that JSON and plain text show the same names.
        for (std::string& f : findings) f = screenText(f);
        if (!findings.empty()) status = exitFailed;
        if (json) {
            std::printf("{\"image\":%s,\"dos\":\"%s\",\"clean\":%s,\"findings\":%s}\n", jsonString(image).c_str(),
                        disk->GetDosType() == 'S' ? "SpartaDOS" : "Atari DOS 2.x", findings.empty() ? "true" : "false",
                        jsonList(findings).c_str());
            continue;
        }
        for (const std::string& f : findings) std::printf("%s: %s\n", image.c_str(), f.c_str());
        if (findings.empty()) std::printf("%s: clean\n", image.c_str());
    }
    return status;
}
