// Writes the tone sample Tones/Tone001.wav: 16-bit mono PCM at 11,025 samples per
// second, a sine that sounds at 700 Hz when played at the default pitch of 11,000 Hz,
// starting with a 5 ms raised-cosine rise, 25 seconds long.
//   MakeTone <output.wav>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <vector>

namespace {

void Put16(std::vector<char>& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void Put32(std::vector<char>& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeTone <output.wav>\n");
        return 2;
    }
    constexpr std::uint32_t Rate = 11025;
    constexpr double DefaultPitch = 11000;
    constexpr double Heard = 700;
    // Played at the default pitch the sample runs 11000/11025 as fast as recorded.
    constexpr double Recorded = Heard * Rate / DefaultPitch;
    constexpr double RiseSeconds = 0.005;
    constexpr double Seconds = 25;
    constexpr double Amplitude = 0.7 * 32767;
    const auto frames = static_cast<std::uint32_t>(Seconds * Rate);
    const double riseFrames = RiseSeconds * Rate;

    std::vector<char> data;
    for (std::uint32_t i = 0; i < frames; ++i) {
        double envelope = 1;
        if (i < riseFrames)
            envelope = 0.5 * (1 - std::cos(std::numbers::pi * i / riseFrames));
        const double value =
            Amplitude * envelope * std::sin(2 * std::numbers::pi * Recorded * i / Rate);
        Put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value))));
    }

    std::vector<char> file;
    file.insert(file.end(), {'R', 'I', 'F', 'F'});
    Put32(file, static_cast<std::uint32_t>(4 + 8 + 16 + 8 + data.size()));
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(file, 16);
    Put16(file, 1); // PCM
    Put16(file, 1); // mono
    Put32(file, Rate);
    Put32(file, Rate * 2); // bytes per second
    Put16(file, 2);        // block align
    Put16(file, 16);       // bits per sample
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    Put32(file, static_cast<std::uint32_t>(data.size()));
    file.insert(file.end(), data.begin(), data.end());

    std::ofstream out(argv[1], std::ios::binary);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    return out ? 0 : 1;
}
