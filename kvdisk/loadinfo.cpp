#include "kvdisk/loadinfo.h"

#include <algorithm>
#include <cstdio>

#include "kvdisk/text.h"
#include "tools/loadfile/analyser.h"

namespace {

using loadfile::Finding;
using loadfile::Found;

// The findings after which the analysis reads no further: the rest of the
// file cannot be loaded.
bool endsTheAnalysis(Found what) {
    switch (what) {
        case Found::endInStart:
        case Found::endInEnd:
        case Found::garbageFill:
        case Found::invalidRange:
        case Found::truncated: return true;
        default: return false;
    }
}

// Whether the block loads the run and init vectors (02E0h-02E3h) and nothing else.
bool vectorsOnly(const TLoadSegment& s) {
    return s.start >= loadfile::kRunVector && s.end <= loadfile::kInitVector + 1;
}

std::string hexAddress(unsigned a) {
    char text[8];
    std::snprintf(text, sizeof text, "$%04X", a);
    return text;
}

// Adds what the analysis found, in file order, to info.
void gather(TLoadInfo& info, const Finding& f) {
    if (f.what == Found::segment) {
        info.segments.push_back({f.start, f.end, {}});
    } else if (f.what == Found::initAddress && !info.segments.empty()) {
        // Told right after the block that loaded it.
        info.segments.back().inits.push_back(f.address);
    } else if (f.what == Found::runAddress) {
        info.hasRun = true;
        info.run = f.address;
    } else if (endsTheAnalysis(f.what)) {
        info.damaged = true;
        info.damagedAt = f.offset;
        info.damage = loadfile::brakkenText(f);
    }
}

// The words first and then last, ", " between them, in lines of at most width
// columns, each with its comma; a longer word stands alone.
std::vector<std::string> wrapped(const std::vector<std::string>& first, const std::vector<std::string>& last,
                                 std::size_t width) {
    std::vector<std::string> lines{""};
    auto add = [&](const std::string& word) {
        std::string& line = lines.back();
        if (!line.empty() && line.size() + 2 + word.size() + 1 > width) {
            line += ",";
            lines.push_back(word);
        } else {
            line += (line.empty() ? "" : ", ") + word;
        }
    };
    for (const std::string& w : first) add(w);
    for (const std::string& w : last) add(w);
    return lines;
}

}  // namespace

bool loadInfoOf(std::string_view bytes, TLoadInfo& info) {
    info = TLoadInfo();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    return loadfile::analyseBytes(data, bytes.size(), [&info](const Finding& f) { gather(info, f); });
}

std::vector<std::string> loadLines(const TLoadInfo& info, std::size_t width, std::size_t maxLines) {
    std::vector<std::string> blocks;  // the blocks and INIT addresses, in load order
    for (const TLoadSegment& s : info.segments) {
        if (!vectorsOnly(s)) blocks.push_back(hexAddress(s.start) + "-" + hexAddress(s.end));
        for (unsigned a : s.inits) blocks.push_back("INIT " + hexAddress(a));
    }
    std::vector<std::string> last;  // shown whatever the length
    if (info.hasRun) last.push_back("RUN " + hexAddress(info.run));
    if (info.damaged) last.push_back("damaged at offset " + std::to_string(info.damagedAt));
    if (blocks.empty() && last.empty()) return {"no segments"};
    std::vector<std::string> lines = wrapped(blocks, last, width);
    if (lines.size() <= maxLines) return lines;
    last.insert(last.begin(), "... " + std::to_string(info.segments.size()) + " segments in all");
    // No more of them fit than pieces of the shortest kind, "INIT $2000, ".
    std::size_t shown = std::min(blocks.size(), maxLines * width / 12 + 1);
    do {
        blocks.resize(shown);
        lines = wrapped(blocks, last, width);
    } while (lines.size() > maxLines && shown-- > 0);
    return lines;
}

std::string loadJson(const TLoadInfo& info) {
    std::string segments, inits;
    for (const TLoadSegment& s : info.segments) {
        segments += (segments.empty() ? "[" : ",[") + std::to_string(s.start) + "," + std::to_string(s.end) + "]";
        for (unsigned a : s.inits) inits += (inits.empty() ? "" : ",") + std::to_string(a);
    }
    return "{\"segments\":[" + segments + "],\"init\":[" + inits +
           "],\"run\":" + (info.hasRun ? std::to_string(info.run) : "null") +
           ",\"damaged_at\":" + (info.damaged ? std::to_string(info.damagedAt) : "null") +
           ",\"damage\":" + (info.damaged ? jsonString(info.damage) : "null") + "}";
}
