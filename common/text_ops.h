#pragma once
// The text operations every generator and the viewer use. Each is one
// linear pass over its input.
//
// Replace: every occurrence that does not overlap an earlier one, scanning
// from the start; the inserted text is never scanned again.
// Trim: ASCII white space (space, tab, CR, LF, vertical tab, form feed).

#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
// Replaces in place; returns the number of replacements.
std::size_t ReplaceAllInPlace(std::string& text, std::string_view from, std::string_view to);
// Non-overlapping occurrences, left to right.
std::size_t CountOccurrences(std::string_view text, std::string_view what);
bool Contains(std::string_view text, std::string_view what);
// How often the byte c occurs; memchr from one to the next, for bytes as
// sparse as line ends.
std::size_t CountByte(std::string_view text, char c);

bool IsAsciiSpace(unsigned char c);
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

std::string ToLowerAscii(std::string_view text);
// Equal when ASCII letters are compared without their case.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Text made safe to stand in a page: "&", "<" and ">" as entities, and,
// for a value inside quotes of either kind, the quotes too.
std::string EscapeHtmlText(std::string_view text);
std::string EscapeHtmlAttribute(std::string_view text);

// A message with its first "%s" replaced by text (a message without one
// stays as it is): the one way our messages take their file name or word.
std::string FormatMessageText(std::string_view format, std::string_view text);

// A decimal integer at the start of the text as "%d" reads it: leading
// white space, an optional sign, digits; 0 when there is no number.
long long ParseLeadingInt(std::string_view text);

// The value of one hex digit, -1 for any other character.
int HexDigitValue(char c);

// "%XX" as its byte, as a link's address means it; a "%" without two hex
// digits stays as written.
std::string DecodePercents(std::string_view text);

} // namespace kv
