#pragma once
// What passes between the launcher and the window program it starts.
//
// The launcher starts the window program with one descriptor, number
// kHandoverDescriptor: its end of a sequenced-packet socket pair. On it the
// launcher sends one message, the handover: the three table images (the
// window program carries no tables of its own) and, attached, the package
// file and the reader's own stderr. The window program answers with short
// reports: Ready once its window can be shown (from then on it writes to the
// reader's stderr only when asked to, and the launcher reads no more of it), Folder with the extraction folder's
// descriptor once it made that folder, Shown once the first page is on the
// screen (a window program that dies before that is one that could not
// start, and the launcher tries browser mode). When the launcher goes, the socket
// closes, and the window program ends as on SIGTERM.

#include "stub/runtime/loftmere_app.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr int kHandoverDescriptor = 3;

enum class WindowReport : unsigned char {
    Ready = 'R',
    Folder = 'F', // text: the folder's full path; one descriptor attached
    Shown = 'S',
};

// The handover message without its descriptors: a 4-byte tag, the three
// image lengths as little-endian words, then the images.
std::vector<unsigned char> EncodeHandover(const StubTables& tables);
// nullopt unless the bytes are exactly one such message with images of the
// tables' own sizes.
std::optional<StubTables> DecodeHandover(std::span<const unsigned char> message);

// A message larger than this is no handover.
inline constexpr std::size_t kMaxHandoverSize = 64 * 1024;

// Set to 1, the window program's logging and the browser engine's reach the
// reader's terminal, and the launcher says why a window could not start
// before it turns to browser mode; otherwise none of that is shown.
inline constexpr const char* kDebugVariable = "LOFTMERE_DEBUG";
bool DebugLoggingWanted();

} // namespace kv
