#include "builder/convert/single_text_splitter.h"

std::string PrepareSingleTextCourse(std::string_view fileText) { return std::string(fileText); }
std::string SplitNextPart(IMessenger&, std::string_view, std::size_t&, int, std::string_view) { return std::string(kEndOfCourse); }
