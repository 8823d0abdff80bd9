// Answers the disk layer's message boxes by script and records what they said.
#pragma once

#include "disk/report.h"

#include <string>
#include <vector>

class ScriptedMessages {
public:
    struct Shown {
        std::string text;
        ushort options;
        bool hasBounds;
    };

    explicit ScriptedMessages(ushort answer = cmOK) {
        previous = setMessageHandler([this, answer](const TRect* b, const std::string& t,
                                                    ushort o) {
            shown.push_back({t, o, b != nullptr});
            return answer;
        });
    }
    ~ScriptedMessages() { setMessageHandler(previous); }
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Shown& s : shown) {
            out.push_back(s.text);
        }
        return out;
    }

    std::vector<Shown> shown;

private:
    TMessageHandler previous;
};
