#pragma once
// The open and save dialogs, scripted: each records its requests and gives
// the next answer, Cancel once the script has run out.

#include "builder/app/core/builder_platform.h"
#include "builder/app/core/file_selection.h"
#include "scripted_answers.h"

#include <optional>
#include <string>

namespace kv {

class FakeOpenDialog : public IOpenFileDialog, public ScriptedAnswers<OpenFileRequest> {
public:
    std::optional<std::string> AskOpenFile(const OpenFileRequest& request) override { return Next(request); }
};

class FakeSaveDialog : public ISaveFileDialog, public ScriptedAnswers<SaveFileRequest> {
public:
    std::optional<std::string> AskSaveFile(const SaveFileRequest& request) override { return Next(request); }
};

} // namespace kv
