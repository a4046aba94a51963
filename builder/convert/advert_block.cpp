#include "builder/convert/advert_block.h"
#include "builder/convert/builder_state.h"

const std::string_view SiteLineFragment = "";
std::string MakeAdvertBlock(const BuilderState&) { return " "; }
void ConvertAdvertLineBreaks(BuilderState&) {}
void FillSiteLine(const BuilderState&, std::string&) {}
