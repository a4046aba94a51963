#pragma once
// The scripted half of a fake file dialog: records every request and gives
// the next answer; nothing (Cancel) once the script has run out.

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace kv {

template <class Request> struct ScriptedAnswers {
    std::optional<std::string> Next(const Request& request)
    {
        requests.push_back(request);
        if (answers.empty())
            return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<std::optional<std::string>> answers; // nullopt = Cancel
    std::vector<Request> requests;
};

} // namespace kv
