/*
 * Searches and reads share one position in the file. A search steps from header to header by the
 * declared sizes, and a hit leaves the position inside the chunk, so a nested search or a read
 * carries on from there. Ascend must come before a search for the next sibling, or body bytes
 * would be taken for headers. A failed search leaves the position where the walk ended.
 */
#include "RiffReader.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

// Compares exactly four bytes, so `b` must hold at least four characters.
bool SameId(const char* a, std::string_view b) {
    return std::memcmp(a, b.data(), 4) == 0;
}

// The end of a chunk's body plus its pad byte, as a 64-bit offset.
std::uint64_t ChunkEnd(const RiffChunk& chunk) {
    // A body at 20 with size 5 ends at 26, pad byte included.
    return static_cast<std::uint64_t>(chunk.body) + chunk.size + (chunk.size & 1u);
}

} // namespace

bool RiffReader::Find(std::string_view id, std::string_view formType, std::size_t end,
                      RiffChunk& chunk) {
    end = std::min(end, file_.size());
    while (position_ + 8 <= end) {
        RiffChunk found;
        std::memcpy(found.id, file_.data() + position_, 4);
        found.size = qFromLittleEndian<quint32>(file_.data() + position_ + 4);
        found.body = position_ + 8;
        const bool wantForm = !formType.empty();
        if (SameId(found.id, id)) {
            if (!wantForm) {
                chunk = found;
                position_ = found.body;
                return true;
            }
            if (found.body + 4 <= end) {
                std::memcpy(found.formType, file_.data() + found.body, 4);
                if (SameId(found.formType, formType)) {
                    chunk = found;
                    position_ = found.body + 4;
                    return true;
                }
            }
        }
        // Even an empty chunk advances by its 8-byte header, so the walk ends.
        const std::uint64_t next = ChunkEnd(found);
        if (next >= end)
            return false;
        position_ = static_cast<std::size_t>(next);
    }
    return false;
}

bool RiffReader::DescendRiff(std::string_view formType, RiffChunk& chunk) {
    return Find("RIFF", formType, file_.size(), chunk);
}

bool RiffReader::DescendChunk(std::string_view id, const RiffChunk& parent, RiffChunk& chunk) {
    // The body of a RIFF chunk starts at its form type, so the size counts from there.
    const std::uint64_t parentEnd = static_cast<std::uint64_t>(parent.body) + parent.size;
    return Find(id, {}, static_cast<std::size_t>(std::min<std::uint64_t>(parentEnd, file_.size())),
                chunk);
}

bool RiffReader::Ascend(const RiffChunk& chunk) {
    const std::uint64_t end = ChunkEnd(chunk);
    // A missing pad byte at the very end of the file is tolerated.
    if (end > file_.size() + (chunk.size & 1u))
        return false;
    // With 25 bytes in the file, an end of 26 passes and is clamped to 25.
    position_ = static_cast<std::size_t>(std::min<std::uint64_t>(end, file_.size()));
    return true;
}

std::size_t RiffReader::Read(std::byte* out, std::size_t count) {
    const std::size_t available = position_ < file_.size() ? file_.size() - position_ : 0;
    const std::size_t copied = std::min(count, available);
    if (copied > 0)
        std::memcpy(out, file_.data() + position_, copied);
    position_ += copied;
    return copied;
}
