#pragma once
// The open and save dialogs, scripted: each records its requests and gives
// the next answer, Cancel once the script has run out.

#include "builder/app/core/builder_platform.h"
#include "builder/app/core/file_selection.h"
#include "scripted_answers.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace kv {

class FakeOpenDialog : public IOpenFileDialog, public ScriptedAnswers<OpenFileRequest> {
public:
    std::optional<std::string> AskOpenFile(const OpenFileRequest& request) override { return Next(request); }
};

// Each answer chooses the filter of the same place in filterChoices, the
// first filter once that has run out.
class FakeSaveDialog : public ISaveFileDialog, public ScriptedAnswers<SaveFileRequest> {
public:
    std::optional<SaveFileAnswer> AskSaveFile(const SaveFileRequest& request) override
    {
        std::size_t filter = 0;
        if (!filterChoices.empty()) {
            filter = filterChoices.front();
            filterChoices.pop_front();
        }
        auto path = Next(request);
        if (!path)
            return std::nullopt;
        return SaveFileAnswer{std::move(*path), filter};
    }

    std::deque<std::size_t> filterChoices;
};

} // namespace kv
