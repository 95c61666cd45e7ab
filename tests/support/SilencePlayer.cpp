// Plays silence through SDL's default output, as the program's sound device does (48 kHz
// stereo floats, 2048-frame periods), until its standard input closes. It prints "open"
// once the stream plays, or why it could not open one. Tests run it to have a playback
// stream in a process of its own.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::printf("%s\n", SDL_GetError());
        return 1;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 2048;
    wanted.callback = [](void*, Uint8* stream, int bytes) {
        std::memset(stream, 0, static_cast<std::size_t>(bytes));
    };
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        std::printf("%s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 1;
    }
    SDL_PauseAudioDevice(device, 0);
    std::printf("open\n");
    std::fflush(stdout);
    char ignored;
    while (read(STDIN_FILENO, &ignored, 1) > 0) {
    }
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
}
