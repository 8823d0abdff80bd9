/*
 * Builds JSON text by joining strings. A record lays out its keys first, the setters turn each
 * value into JSON and store it under its key, and text() joins the pairs in their first order. The
 * free functions make arrays and nested objects, which raw() puts into an outer record unchanged.
 */
#include "kvdisk/json.h"

#include <cstdio>
#include <cstring>

#include "disk/recovery.h"
#include "kvdisk/text.h"

// Only the pointers to the keys are kept, so the key texts must outlive the record, as string
// literals do.
TJsonRecord::TJsonRecord(const std::vector<const char*>& keys) {
    fields.reserve(keys.size());
    for (const char* k : keys) fields.emplace_back(k, std::string());
}

// Keys are compared by their text, not their address. Setting a key again replaces its value and
// keeps its place.
TJsonRecord& TJsonRecord::set(const char* key, std::string json) {
    for (auto& f : fields) {
        if (std::strcmp(f.first, key) == 0) {
            f.second = std::move(json);
            return *this;
        }
    }
    // Pre: key is one of the command's keys; an unknown one is kept at the end,
    // where the tests of the documented fields find it.
    fields.emplace_back(key, std::move(json));
    return *this;
}

TJsonRecord& TJsonRecord::str(const char* key, std::string_view value) {
    return set(key, jsonString(value));
}

TJsonRecord& TJsonRecord::num(const char* key, std::uint64_t value) {
    return set(key, std::to_string(value));
}

TJsonRecord& TJsonRecord::boolean(const char* key, bool value) {
    return set(key, value ? "true" : "false");
}

// The text is not checked, so it must be whole JSON; an empty one comes out as null.
TJsonRecord& TJsonRecord::raw(const char* key, std::string json) {
    return set(key, std::move(json));
}

std::string TJsonRecord::text() const {
    std::string out = "{";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        // Empty stored text means that no value was set. An empty string set through str() is
        // stored as two quotes and so does not turn into null.
        out += jsonString(fields[i].first) + ":" + (fields[i].second.empty() ? "null" : fields[i].second);
    }
    return out + "}";
}

void TJsonRecord::print() const {
    std::printf("%s\n", text().c_str());
}

std::string jsonRuns(const std::vector<TSectorRun>& runs) {
    std::string out = "[";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // The runs 1 to 3 and 7 to 7 give [[1,3],[7,7]]; no runs give [].
        out += (i > 0 ? ",[" : "[") + std::to_string(runs[i].first) + "," + std::to_string(runs[i].last) + "]";
    }
    return out + "]";
}

std::string jsonStrings(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i > 0 ? "," : "") + jsonString(items[i]);
    return out + "]";
}

std::string crcText(std::uint32_t crc) {
    // Eight digits and the closing zero byte. Leading zeros are kept: 0x1a2b becomes 00001a2b.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(crc));
    return hex;
}

std::string recoveryJson(const TRecovery& rec) {
    TJsonRecord r({"state", "sectors", "length"});
    r.str("state", recoveryStateName(rec.state)).num("sectors", rec.sectors).num("length", rec.length);
    return r.text();
}

namespace {

const char* severityName(TSeverity s) {
    return s == TSeverity::error ? "error" : "warning";
}

}  // namespace

std::string jsonFindings(const std::vector<TFinding>& findings) {
    static const std::vector<const char*> findingKeys{"code", "severity", "text", "sectors", "file"};
    std::string out = "[";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const TFinding& f = findings[i];
        TJsonRecord r(findingKeys);
        r.str("code", f.code).str("severity", severityName(f.severity)).str("text", f.text);
        r.raw("sectors", jsonRuns(runsOf(f.sectors)));
        // A finding tied to no file keeps null under this key, so all findings have the same five
        // keys.
        if (!f.file.empty()) r.str("file", f.file);
        out += (i > 0 ? "," : "") + r.text();
    }
    return out + "]";
}
