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

std::string jsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i > 0 ? "," : "") + jsonString(items[i]);
    return out + "]";
}

}  // namespace

int runCheck(const TArgs& args) {
    const bool json = args.has("json");
    const bool strict = args.has("strict");
    int status = exitOk;
    for (const std::string& image : args.operands) {
        clearLastMessage();
        auto disk = openImage(image);
        if (disk == nullptr) {
            status = exitFailed;
            if (json) {
                std::printf("{\"image\":%s,\"clean\":false,\"error\":%s,\"findings\":[]}\n", jsonString(image).c_str(),
                            jsonString(lastMessage()).c_str());
            }
            continue;
        }
        // Findings name files as the disk stores them; they are shown as the windows show names.
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
        for (const TFinding& f : CheckDisk(*disk)) {
            (f.severity == TSeverity::error ? errors : warnings).push_back(screenText(f.text));
        }
        const bool failed = !errors.empty() || (strict && !warnings.empty());
        if (failed) status = exitFailed;
        const std::string found = disk->Volume().Found();
        if (json) {
            std::printf("{\"image\":%s,\"dos\":%s,\"clean\":%s,\"findings\":%s,\"warnings\":%s%s}\n",
                        jsonString(image).c_str(), jsonString(disk->Volume().Name()).c_str(),
                        failed ? "false" : "true", jsonList(errors).c_str(), jsonList(warnings).c_str(),
                        found.empty() ? "" : (",\"found\":" + jsonString(found)).c_str());
            continue;
        }
        if (!found.empty()) std::printf("%s: %s\n", image.c_str(), found.c_str());
        for (const std::string& f : errors) std::printf("%s: %s\n", image.c_str(), f.c_str());
        for (const std::string& f : warnings) std::printf("%s: warning: %s\n", image.c_str(), f.c_str());
        if (errors.empty() && warnings.empty()) {
            if (found.empty()) std::printf("%s: clean\n", image.c_str());
        } else if (errors.empty()) {
            std::printf("%s: no errors\n", image.c_str());
        }
    }
    return status;
}
