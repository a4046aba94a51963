#include "builder/convert/article_page.h"
#include "builder/convert/builder_state.h"

std::string MakeArticlePage(const BuilderState&, std::string_view text, std::string&) { return std::string(text); }
std::string CapitaliseWords(std::string_view text) { return std::string(text); }
