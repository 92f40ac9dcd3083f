/*
 * Binds SDL2's functions at run time through QLibrary. Sdl() makes one attempt per run and hands
 * out a pointer to the cached table; LoadSdl fills that table only when every symbol resolves, so
 * callers check one pointer rather than each function.
 */
#include "SdlLibrary.h"

#include <QLibrary>

#include <optional>
#include <type_traits>

namespace platform {

const char* SdlLibraryName()
{
#if defined(_WIN32)
    return "SDL2.dll";
#elif defined(__APPLE__)
    return "libSDL2-2.0.0.dylib";
#else
    return "libSDL2-2.0.so.0";  // the name SDL2 has kept through all its releases
#endif
}

bool LoadSdl(const std::string& libraryName, SdlFunctions& functions)
{
    QLibrary library(QString::fromStdString(libraryName));
    if (!library.load()) return false;
    SdlFunctions found;
    bool complete = true;
    const auto resolve = [&library, &complete](auto& function, const char* name) {
        // decltype(function) is a reference to the field's pointer type; with the reference
        // stripped it is the type to cast to, so each signature comes from SDL's own header.
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        if (!function) complete = false;
    };
    resolve(found.RWFromFile, "SDL_RWFromFile");
    resolve(found.LoadWAV_RW, "SDL_LoadWAV_RW");
    resolve(found.FreeWAV, "SDL_FreeWAV");
    resolve(found.GetError, "SDL_GetError");
    resolve(found.InitSubSystem, "SDL_InitSubSystem");
    resolve(found.QuitSubSystem, "SDL_QuitSubSystem");
    resolve(found.OpenAudioDevice, "SDL_OpenAudioDevice");
    resolve(found.CloseAudioDevice, "SDL_CloseAudioDevice");
    resolve(found.PauseAudioDevice, "SDL_PauseAudioDevice");
    resolve(found.GetAudioDeviceStatus, "SDL_GetAudioDeviceStatus");
    resolve(found.NewAudioStream, "SDL_NewAudioStream");
    resolve(found.AudioStreamPut, "SDL_AudioStreamPut");
    resolve(found.AudioStreamFlush, "SDL_AudioStreamFlush");
    resolve(found.AudioStreamAvailable, "SDL_AudioStreamAvailable");
    resolve(found.AudioStreamGet, "SDL_AudioStreamGet");
    resolve(found.FreeAudioStream, "SDL_FreeAudioStream");
    if (!complete) {
        library.unload();
        return false;
    }
    // The library stays loaded for the rest of the run: QLibrary unloads only
    // when asked to.
    functions = found;
    return true;
}

const SdlFunctions* Sdl()
{
    // The initializer runs once, even when first calls come from several threads. Failure is
    // cached too: after nullopt, later calls return nullptr without trying the library again.
    static const std::optional<SdlFunctions> loaded = []() -> std::optional<SdlFunctions> {
        SdlFunctions functions;
        if (!LoadSdl(SdlLibraryName(), functions)) return std::nullopt;
        return functions;
    }();
    return loaded ? &*loaded : nullptr;
}

}  // namespace platform
