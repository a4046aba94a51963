#pragma once
// A messenger that records what would have been shown and answers questions
// from a script.

#include "common/messenger.h"

#include <deque>
#include <string>
#include <vector>

namespace kv {

struct ShownMessage {
    enum class Kind { Error, Information, Question } kind;
    std::string text;
    bool defaultYes = false; // questions only
};

class RecordingMessenger : public IMessenger {
public:
    void ShowError(const std::string& text) override { shown.push_back({ShownMessage::Kind::Error, text}); }
    void ShowInformation(const std::string& text) override
    {
        shown.push_back({ShownMessage::Kind::Information, text});
    }
    bool AskYesNo(const std::string& text, bool defaultYes) override
    {
        shown.push_back({ShownMessage::Kind::Question, text, defaultYes});
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // The texts of everything shown, in order.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : shown)
            texts.push_back(m.text);
        return texts;
    }
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> texts;
        for (const auto& m : shown)
            if (m.kind == ShownMessage::Kind::Error)
                texts.push_back(m.text);
        return texts;
    }

    std::vector<ShownMessage> shown;
    std::deque<bool> answers; // answers to questions, Yes = true; No once empty
};

} // namespace kv
