#include "builder/convert/page_templates.h"

const std::string_view ArticlePageTemplate = "";
const std::string_view ContentsPageTemplate = "REPLACEPRODUCTS";
const std::string_view HelpPageTemplate = "";
const std::array<unsigned char, kBackgroundImageSize> BackgroundImage = {};
