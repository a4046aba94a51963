/*
 * Keeps the liability text in a compile-time array and hands it out in two forms: a view of the
 * text alone, and a newly built string with the question after it. The view points at static
 * storage, so it stays valid for the whole run and needs no allocation, while the string belongs
 * to the caller. The string is built from the view, so an edit to the array reaches both forms.
 */
#include "stub/runtime/disclaimer.h"

namespace kv {

namespace {

// Exactly 1435 characters; the question follows it.
constexpr char kDisclaimer[] =
    "The terms of using this software include your agreement to a standard software liability"
    " disclaimer as follows:\n\n"
    "This software and everything supplied with it is distributed \"as is\", without any "
    "warranty of any kind, including but not limited to warranties of merchantability, "
    "fitness for a particular purpose and accuracy of its content. You, the user, assume the "
    "entire risk as to the quality, performance and results of using this software and its "
    "content. In no event shall the author, the publisher, the distributors or anyone else "
    "involved in the creation, development, production, sale or distribution of this software"
    " be liable for any direct, indirect, incidental, special or consequential damages of any"
    " kind arising out of the use, misuse or inability to use this software, even if advised "
    "of the possibility of such damages.\n\n"
    "Third Party Advertising... This software may contain advertisements, links, websites, "
    "videos or other promotional items supplied by third parties. They are offered purely for"
    " convenience; they are not endorsed, checked or controlled by the author, the publisher "
    "or the distributors of this software, who make no warranty about them and accept no "
    "liability for them. In no event shall anyone involved in the development, sale or "
    "distribution of this software be liable for any damages arising from your use of, or "
    "reliance on, any such advertisement, link, website, video or other promotional item.";

} // namespace

std::string_view DisclaimerText()
{
    // The array's size counts its terminating zero; taking one off keeps that byte out of the view
    // and so out of the message.
    return {kDisclaimer, sizeof kDisclaimer - 1};
}

std::string DisclaimerMessage()
{
    std::string message(DisclaimerText());
    message += kDisclaimerQuestion;
    return message;
}

} // namespace kv
