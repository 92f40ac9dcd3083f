// SDL2 comes into the process at its first use, not with the program: the
// test program links the same libraries as the clock.

#include <gtest/gtest.h>

#include "platform/SdlLibrary.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

bool InProcess(const char* library)
{
#ifdef _WIN32
    return GetModuleHandleA(library) != nullptr;
#else
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
#endif
}

#ifdef _WIN32
constexpr const char* kLibraryWithoutSdl = "kernel32.dll";
#else
constexpr const char* kLibraryWithoutSdl = "libz.so.1";
#endif

// Noted as the program starts, before any test (in whatever order they run,
// however often) has asked for SDL.
const bool sdlLoadedWithTheProgram = InProcess(platform::SdlLibraryName());

TEST(SdlLibraryTest, LoadedAtTheFirstUseOnly)
{
    EXPECT_FALSE(sdlLoadedWithTheProgram) << "loaded with the program";

    const platform::SdlFunctions* sdl = platform::Sdl();
    ASSERT_NE(sdl, nullptr);
    EXPECT_TRUE(InProcess(platform::SdlLibraryName()));
    EXPECT_EQ(platform::Sdl(), sdl);
    for (const void* function : {(void*)sdl->RWFromFile, (void*)sdl->LoadWAV_RW, (void*)sdl->FreeWAV, (void*)sdl->GetError,
                                 (void*)sdl->InitSubSystem, (void*)sdl->QuitSubSystem, (void*)sdl->OpenAudioDevice,
                                 (void*)sdl->CloseAudioDevice, (void*)sdl->PauseAudioDevice,
                                 (void*)sdl->GetAudioDeviceStatus})
        EXPECT_NE(function, nullptr);
}

TEST(SdlLibraryTest, MissingLibraryOrFunctionsAreRefused)
{
    const struct {
        const char* library;
        const char* what;
    } cases[] = {
        {"libtockabelle-no-such-library.so.0", "no such library"},
        {kLibraryWithoutSdl, "a library without SDL's functions"},
    };
    for (const auto& c : cases) {
        platform::SdlFunctions functions;
        EXPECT_FALSE(platform::LoadSdl(c.library, functions)) << c.what;
        EXPECT_EQ(functions.RWFromFile, nullptr) << c.what;
        EXPECT_EQ(functions.PauseAudioDevice, nullptr) << c.what;
    }
}

}  // namespace
