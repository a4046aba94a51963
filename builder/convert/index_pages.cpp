#include "builder/convert/index_pages.h"
#include "builder/convert/builder_state.h"
#include "builder/convert/source_scan.h"

int CountCourseParts(const SourceFileTable&) { return 0; }
std::string FillContentsPage(IMessenger&, BuilderState&, std::string pageTemplate, const SourceFileTable&) { return pageTemplate; }
std::string ReleaseScheduleText(int) { return {}; }
std::optional<std::string> MakeHelpPage(IMessenger&, const std::string&, int) { return std::string(); }
