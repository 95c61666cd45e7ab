#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds RIFF/WAVE files chunk by chunk for tests.
class WaveBuilder {
  public:
    // A chunk with `id` and `body`; odd bodies get their pad byte unless told not to.
    WaveBuilder& Chunk(const std::string& id, const std::vector<std::uint8_t>& body,
                       bool pad = true) {
        Append(id);
        Put32(chunks_, static_cast<std::uint32_t>(body.size()));
        chunks_.insert(chunks_.end(), body.begin(), body.end());
        if (pad && body.size() % 2 == 1)
            chunks_.push_back(0);
        return *this;
    }
    // A chunk header declaring `declared` bytes followed by `body`.
    WaveBuilder& ChunkDeclaring(const std::string& id, std::uint32_t declared,
                                const std::vector<std::uint8_t>& body) {
        Append(id);
        Put32(chunks_, declared);
        chunks_.insert(chunks_.end(), body.begin(), body.end());
        return *this;
    }
    // A 16-byte PCM (or other tag) format body.
    static std::vector<std::uint8_t> Format(std::uint16_t tag, std::uint16_t channels,
                                            std::uint32_t rate, std::uint16_t bits,
                                            std::uint32_t avgBytes = 0) {
        std::vector<std::uint8_t> body;
        const auto align = static_cast<std::uint16_t>(channels * bits / 8);
        Put16(body, tag);
        Put16(body, channels);
        Put32(body, rate);
        Put32(body, avgBytes ? avgBytes : rate * align);
        Put16(body, align);
        Put16(body, bits);
        return body;
    }
    // `frames` 16-bit samples of a constant value.
    static std::vector<std::uint8_t> Samples16(int frames, std::int16_t value = 1000) {
        std::vector<std::uint8_t> body;
        for (int i = 0; i < frames; ++i)
            Put16(body, static_cast<std::uint16_t>(value));
        return body;
    }
    // The file: "RIFF", its size, `form`, then the chunks.
    std::vector<std::uint8_t> File(const std::string& form = "WAVE") const {
        std::vector<std::uint8_t> file;
        for (char c : std::string("RIFF"))
            file.push_back(static_cast<std::uint8_t>(c));
        Put32(file, static_cast<std::uint32_t>(4 + chunks_.size()));
        for (char c : form)
            file.push_back(static_cast<std::uint8_t>(c));
        file.insert(file.end(), chunks_.begin(), chunks_.end());
        return file;
    }

  private:
    void Append(const std::string& id) {
        for (char c : id)
            chunks_.push_back(static_cast<std::uint8_t>(c));
    }
    static void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    static void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
        Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
        Put16(out, static_cast<std::uint16_t>(v >> 16));
    }

    std::vector<std::uint8_t> chunks_;
};
