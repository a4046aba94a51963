#include "common/course_part.h"

#include "common/file_kind.h"
#include "common/package_contract.h"
#include "common/text_ops.h"

namespace kv {

bool IsCoursePart(std::string_view name)
{
    if (name == kFrontPageName || name == kContentsPageName || name == kPlaceholderPageName)
        return false;
    if (ToLowerAscii(name) == kHelpPageName)
        return false;
    const StoredKind kind = ClassifyStoredFile(name);
    return kind != StoredKind::Picture && kind != StoredKind::Asset;
}

} // namespace kv
