// Answers the disk layer's message boxes by script and records what they said.
#pragma once

#include "disk/report.h"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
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
    // Answers the boxes with the answers in turn, then with cmCancel.
    explicit ScriptedMessages(std::vector<ushort> answers)
        : ScriptedMessages([answers](const Shown&, std::size_t index) {
              return index < answers.size() ? answers[index] : static_cast<ushort>(cmCancel);
          }) {}
    // Answers box number index (from 0) with respond, which may act first (to
    // mend what failed before answering Retry, say).
    using Responder = std::function<ushort(const Shown& box, std::size_t index)>;
    explicit ScriptedMessages(Responder respond) {
        previous = setMessageHandler([this, respond](const TRect* b, const std::string& t, ushort o) {
            shown.push_back({t, o, b != nullptr});
            return respond(shown.back(), shown.size() - 1);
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
