#include "file_io.h"

#include "messenger.h"
#include "text_ops.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace kv {

std::optional<FileBuffer> FileBuffer::Allocate(std::size_t size)
{
    // Without this test size + kPadding could wrap to a tiny allocation while m_size recorded the
    // huge one.
    if (size > std::numeric_limits<std::size_t>::max() - kPadding)
        return std::nullopt;
    FileBuffer buffer;
    buffer.m_data.reset(new (std::nothrow) unsigned char[size + kPadding]());
    if (!buffer.m_data)
        return std::nullopt;
    buffer.m_size = size;
    return buffer;
}

std::optional<FileBuffer> FileBuffer::AllocateForFill(std::size_t size)
{
    if (size > std::numeric_limits<std::size_t>::max() - kPadding)
        return std::nullopt;
    FileBuffer buffer;
    buffer.m_data.reset(new (std::nothrow) unsigned char[size + kPadding]);
    if (!buffer.m_data)
        return std::nullopt;
    // The data bytes are still indeterminate here; the caller must write all of them before
    // reading any.
    std::memset(buffer.m_data.get() + size, 0, kPadding);
    buffer.m_size = size;
    return buffer;
}

std::string_view FileBuffer::text() const
{
    if (!m_data)
        return {};
    const char* p = reinterpret_cast<const char*>(m_data.get());
    const void* zero = std::memchr(p, '\0', m_size);
    return std::string_view(p, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - p) : m_size);
}

void ShowFormattedError(IMessenger& messenger, std::string_view format, std::string_view text)
{
    messenger.ShowError(FormatMessageText(format, text));
}

bool WritePiecesAtomically(const std::string& path,
                           const std::vector<std::span<const unsigned char>>& pieces, mode_t mode)
{
    std::vector<FilePiece> filePieces;
    filePieces.reserve(pieces.size());
    // fd keeps its default -1, which marks a piece held in memory. Only the view is copied, so the
    // caller's bytes must stay alive during the write.
    for (const auto& piece : pieces)
        filePieces.push_back(FilePiece{piece});
    return WritePiecesAtomically(path, filePieces, mode);
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode)
{
    return WritePiecesAtomically(
        path, {{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}}, mode);
}

bool WriteWholeFileAtomically(IMessenger& messenger, const std::string& path,
                              std::string_view bytes, mode_t mode)
{
    if (WriteFileAtomically(path, bytes, mode))
        return true;
    ShowFormattedError(messenger, kFailedToWriteFile, path);
    return false;
}

} // namespace kv
