// The records that kvdisk writes under --json: one JSON object a line. Every
// record of a command has the same keys in the same order, the command's keys
// (see man kvdisk), "error" among them: null in a result, the message in a record
// that reports a failure. A key given no value is null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "disk/filecoll.h"
#include "disk/volume.h"
#include "kvdisk/runs.h"

class TJsonRecord {
public:
    explicit TJsonRecord(const std::vector<const char*>& keys);

    TJsonRecord& str(const char* key, std::string_view value);
    TJsonRecord& num(const char* key, std::uint64_t value);
    TJsonRecord& boolean(const char* key, bool value);
    // A value already in JSON: an array or an object.
    TJsonRecord& raw(const char* key, std::string json);

    // {"key":value,...} in the order of the keys.
    std::string text() const;
    // Prints text() and a line end on standard output.
    void print() const;

private:
    TJsonRecord& set(const char* key, std::string json);

    std::vector<std::pair<const char*, std::string>> fields;  // the value's JSON; empty for null
};

// [[first,last],...] of the runs.
std::string jsonRuns(const std::vector<TSectorRun>& runs);
// ["a","b"] of the texts.
std::string jsonStrings(const std::vector<std::string>& items);
// The CRC-32 (ISO-HDLC, as zip and PNG have it) as 8 lower-case hexadecimal digits.
std::string crcText(std::uint32_t crc);

// What a deleted entry has of its file: {"state","sectors","length"}, its state,
// the sectors still its own and the length it comes back with.
std::string recoveryJson(const TRecovery& rec);

// The checker's findings as an array of {"code","severity","text","sectors",
// "file"}, as kvdisk check gives them.
std::string jsonFindings(const std::vector<TFinding>& findings);
