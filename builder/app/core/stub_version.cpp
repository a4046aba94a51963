/*
 * Copies a stub's version resource out of its full bytes, then fills a separate copy of it for a
 * build. TakeVersionBlock has to run first, since FillStubVersion works from the block it keeps.
 * StubImage::AppendPieces later splices the filled copy over the stub's bytes at versionBlockAt.
 */
#include "builder/app/core/stub_version.h"

#include "builder/app/core/stub_image.h"
#include "builder/convert/builder_state.h"
#include "common/version_resource.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace kv {

namespace {

// The stub's bytes as written into a package, tables left out of account:
// the file's, or those held whole.
bool ReadStub(const StubImage& stub, std::vector<unsigned char>& bytes)
{
    if (stub.file.fd() < 0) {
        bytes.assign(stub.buffer.data(), stub.buffer.data() + stub.length);
        return true;
    }
    // Memory holds only the window around the tables here, and the version block can lie outside
    // it.
    bytes.resize(stub.length);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pread(stub.file.fd(), bytes.data() + done, bytes.size() - done,
                                  static_cast<off_t>(stub.fileOffset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 means the file ended before the stub did, which fails like a read error.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool TakeVersionBlock(StubImage& stub)
{
    // Cleared before anything can fail, so no earlier block outlives a failed take.
    stub.versionBlock.clear();
    stub.filledVersionBlock.clear();
    std::vector<unsigned char> bytes;
    if (!ReadStub(stub, bytes))
        return false;
    const auto place = FindVersionBlock(bytes);
    if (!place)
        return false;
    stub.versionBlockAt = place->offset;
    // With offset 4096 and size 800, bytes 4096 to 4895 are kept.
    stub.versionBlock.assign(bytes.begin() + static_cast<std::ptrdiff_t>(place->offset),
                             bytes.begin() + static_cast<std::ptrdiff_t>(place->offset + place->size));
    return true;
}

std::string PackageDescription(const std::string& title) { return "Course: " + title; }

void FillStubVersion(StubImage& stub, const BuilderState& state, std::int64_t packageTime)
{
    // With no block taken, filledVersionBlock stays empty and nothing is spliced in.
    if (stub.versionBlock.empty())
        return;
    VersionFields fields;
    fields.productName = state.ProductName;
    fields.companyName = state.YourName;
    fields.fileDescription = PackageDescription(state.ProductName);
    fields.version = VersionOfBuildTime(packageTime);
    std::vector<unsigned char> filled = stub.versionBlock;
    // A block without its slots is written as the stub carries it.
    if (FillVersionBlock(filled, fields))
        stub.filledVersionBlock = std::move(filled);
}

} // namespace kv
