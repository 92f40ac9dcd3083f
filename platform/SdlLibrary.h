#pragma once
// SDL2, loaded at its first use rather than with the program: the library and
// the sound libraries it links (some thirty of them) would otherwise be loaded
// and relocated before the clock's first face, and only a wave file needs them.

// The clock has its own main, also on Windows.
#ifndef SDL_MAIN_HANDLED
#define SDL_MAIN_HANDLED
#endif
#include <SDL.h>

#include <string>

namespace platform {

// The SDL functions the wave device calls.
struct SdlFunctions {
    decltype(&SDL_RWFromFile) RWFromFile = nullptr;
    decltype(&SDL_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&SDL_FreeWAV) FreeWAV = nullptr;
    decltype(&SDL_GetError) GetError = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_GetAudioDeviceStatus) GetAudioDeviceStatus = nullptr;
    decltype(&SDL_NewAudioStream) NewAudioStream = nullptr;
    decltype(&SDL_AudioStreamPut) AudioStreamPut = nullptr;
    decltype(&SDL_AudioStreamFlush) AudioStreamFlush = nullptr;
    decltype(&SDL_AudioStreamAvailable) AudioStreamAvailable = nullptr;
    decltype(&SDL_AudioStreamGet) AudioStreamGet = nullptr;
    decltype(&SDL_FreeAudioStream) FreeAudioStream = nullptr;
};

// The library's file name on this system.
const char* SdlLibraryName();

// Loads the library (once; it stays loaded) and finds the functions; false
// when the library or one of them is not there, `functions` then unchanged.
bool LoadSdl(const std::string& libraryName, SdlFunctions& functions);

// The program's SDL, loaded at the first call; nullptr when it cannot be.
const SdlFunctions* Sdl();

}  // namespace platform
