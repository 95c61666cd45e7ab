#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// A chunk found in a RIFF file.
struct RiffChunk {
    char id[4] = {};
    std::uint32_t size = 0; // declared size of the body
    std::size_t body = 0;   // offset of the body in the file
    char formType[4] = {};  // for "RIFF" chunks: the form type
};

// Walks the chunks of a RIFF file held in memory, as the multimedia file functions do:
// a position in the file, descending into chunks and ascending out of them. Never
// reads outside the file, whatever the sizes declared in it.
class RiffReader {
  public:
    explicit RiffReader(std::span<const std::byte> file) : file_(file) {}

    // From the current position, finds the top-level "RIFF" chunk of `formType` and
    // leaves the position after its form type.
    bool DescendRiff(std::string_view formType, RiffChunk& chunk);
    // From the current position, finds the sub-chunk `id` inside `parent` and leaves
    // the position at its body.
    bool DescendChunk(std::string_view id, const RiffChunk& parent, RiffChunk& chunk);
    // Moves to the end of `chunk`, past its pad byte; false when that lies beyond the file.
    bool Ascend(const RiffChunk& chunk);
    // Copies up to `count` bytes from the position into `out`; returns the count copied.
    std::size_t Read(std::byte* out, std::size_t count);

  private:
    // Finds chunk `id` (and form type, when given) between the position and `end`.
    bool Find(std::string_view id, std::string_view formType, std::size_t end, RiffChunk& chunk);

    std::span<const std::byte> file_;
    std::size_t position_ = 0;
};
