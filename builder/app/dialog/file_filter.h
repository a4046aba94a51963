#pragma once
// File dialog filters are written in the "Description|patterns|...||" form;
// Qt wants "Description (patterns);;...". Plain C++ so it is tested without a
// window.

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// "All Files (*.*)|*.*||" -> "All Files (*)";
// "Image Files (*.jpg, *.gif)|*.jpg;*.gif||" -> "Image Files (*.jpg *.gif)".
// The description's own bracketed pattern list is replaced by the patterns
// (Qt reads the patterns from the brackets, and "*.jpg," would match nothing);
// "*.*" becomes "*" because files here need not have an extension.
std::string ConvertFileFilter(std::string_view filter);

// The extension each filter of the list stands for, without its dot, in
// the order of the filters: "exe" for a filter whose patterns are the one
// "*.exe", "" for any other ("*.*", "*.jpg;*.gif"). A save dialog adds it to
// a name typed without one.
std::vector<std::string> FilterSuffixes(std::string_view filter);

} // namespace kv
