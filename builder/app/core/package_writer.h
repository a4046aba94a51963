#pragma once
// Writes a package file from its pieces (the filled stub, then every stored
// file) without first copying them into one buffer: the package never needs
// to be in memory twice.

#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

// Like WriteFileAtomically: a temporary file beside path, written, flushed
// to disk and renamed over path, so path holds its old bytes or all the new
// ones. mode less the umask. Reports nothing; false on failure, with the
// temporary file removed.
bool WritePiecesAtomically(const std::string& path, const std::vector<std::span<const unsigned char>>& pieces,
                           mode_t mode);
