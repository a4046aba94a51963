#include "builder/convert/source_scan.h"

bool ScanSourceFolder(IMessenger&, const std::string&, SourceFileTable&) { return false; }
bool SourceNameLess(std::string_view a, std::string_view b) { return a < b; }
bool IsSingleTextCourse(const SourceFileTable&) { return false; }
