// A stand-in for the metafile helper that misbehaves on request, to show what the
// program does when the real one crashes, hangs or breaks a limit. The request is the
// whole standard input: "crash", "spin" (endless work), "sleep" (endless wait), "hog"
// (endless memory), "flood" (endless output) or "slow" (answers a 2 × 1 picture after
// a second).
// (The 2 × 1 picture: a red pixel and a green one, ARGB32 little-endian.)
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

int main() {
    const std::string request(std::istreambuf_iterator<char>(std::cin), {});
    if (request == "crash")
        std::raise(SIGSEGV);
    if (request == "spin") {
        volatile std::uint64_t work = 0;
        for (;;)
            work = work + 1;
    }
    if (request == "sleep")
        std::this_thread::sleep_for(std::chrono::hours(1));
    const unsigned char picture[] = {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 255, 255, 0, 255, 0, 255};
    if (request == "hog") {
        // Past 2 GB the limit has failed: the picture then tells the test so.
        std::vector<char*> blocks;
        for (int megabytes = 0; megabytes < 2048; ++megabytes) {
            char* block = static_cast<char*>(std::malloc(1 << 20));
            if (!block)
                return 3;
            std::memset(block, 1, 1 << 20);
            blocks.push_back(block);
        }
        std::cout.write(reinterpret_cast<const char*>(picture), sizeof picture);
        return 0;
    }
    if (request == "flood") {
        const std::string chunk(1 << 16, 'x');
        for (;;)
            std::cout.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    if (request == "slow") {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::cout.write(reinterpret_cast<const char*>(picture), sizeof picture);
        return 0;
    }
    return 1;
}
