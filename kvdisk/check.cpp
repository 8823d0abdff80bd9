// kvdisk check: the disk layer's file-system checker over each image.
#include <cstdio>
#include <string>
#include <vector>

#include "disk/fscheck.h"
#include "kvdisk/commands.h"
#include "kvdisk/diskpath.h"
#include "kvdisk/json.h"
#include "kvdisk/messages.h"
#include "kvdisk/text.h"

namespace {

// The keys of one finding in the record's "findings".
const std::vector<const char*> findingKeys{"code", "text", "sectors", "file"};

std::string jsonFindings(const std::vector<TFinding>& findings) {
    std::string out = "[";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const TFinding& f = findings[i];
        TJsonRecord r(findingKeys);
        r.str("code", f.code).str("text", f.text).raw("sectors", jsonRuns(f.sectors));
        if (!f.file.empty()) r.str("file", f.file);
        out += (i > 0 ? "," : "") + r.text();
    }
    return out + "]";
}

int runCheck(const TArgs& args) {
    const bool json = args.has("json");
    int status = exitOk;
    for (const std::string& image : args.operands) {
        setSubject(image);
        auto disk = openImage(image);
        if (disk == nullptr) {
            status = exitFailed;
            continue;
        }
        // Findings name files as the disk stores them; they are shown as the windows show names.
        std::vector<TFinding> findings = CheckFileSystemFindings(*disk);
        for (TFinding& f : findings) {
            f.text = screenText(f.text);
            f.file = screenText(f.file);
        }
        if (!findings.empty()) status = exitFailed;
        step("%s: %zu findings", image.c_str(), findings.size());
        if (json) {
            TJsonRecord r(jsonKeys());
            r.str("image", image).str("dos", dosName(*disk)).boolean("clean", findings.empty());
            r.raw("findings", jsonFindings(findings)).print();
            continue;
        }
        for (const TFinding& f : findings) std::printf("%s: %s\n", image.c_str(), f.text.c_str());
        if (findings.empty()) std::printf("%s: clean\n", image.c_str());
    }
    return status;
}

}  // namespace

const TCommand& checkCommand() {
    static const TCommand c{"check",
                            "IMAGE... [--json]",
                            "the file-system checker",
                            "  One line per finding; status 0 when every image is consistent, else 1.\n"
                            "  --json      one JSON record per image, one a line, its findings with a\n"
                            "              stable code, the sectors and the file they concern\n",
                            {optJson},
                            1,
                            unlimitedOperands,
                            {TWordKind::pcFile},
                            {"image", "dos", "clean", "findings", "error"},
                            runCheck};
    return c;
}
