// What a start and a close of the clock cost in the file hive when the store
// is large: reading the text alone (4,000 and 240,000 values, and 1 MiB of
// lines that cannot be read), opening the key
// and reading the seven values of a start, the store's whole ReadConfig, and a
// save of seven values with its one atomic replacement.
//
//   build/bin/registry_bench
//   build/bin/registry_bench --benchmark_filter=ReadConfig

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/store/Registry.h"
#include "core/store/RegistryHive.h"
#include "core/store/RegistryHiveFormat.h"
#include "core/store/VobiControlRegistry.h"
#include "tests/support/WindowRect.h"

namespace {

constexpr const char* kKey = "Software\\Ruvo\\Tockabelle";

// The store's key with the clock's values, after `extra` other values.
std::string StoreText(int extra)
{
    std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle]\n";
    for (int i = 0; i < extra; ++i) text += "\"V" + std::to_string(i) + "\"=dword:00000000\n";
    text += "\"PosX\"=dword:00000064\n\"PosY\"=dword:00000064\n\"Width\"=dword:00000100\n\"Height\"=dword:00000100\n"
            "\"Version\"=\"1042\"\n"
            "\"Config\"=hex:01,00,00,00,00,00,ff,00,01,00,00,00,e8,03,00,00,00,00,00,00,00,00,\\\n"
            "  00,00,00,00,00,00,00,00,00,00,00,00,00,00\n"
            "\"WaveName\"=\"\"\n\"AlarmMes\"=\"起きて\"\n";
    return text;
}

// A store file in a folder of its own, removed afterwards.
struct StoreFile {
    std::filesystem::path folder;
    std::string path;

    explicit StoreFile(int extra)
    {
        char name[] = "/tmp/registry_bench.XXXXXX";
        folder = ::mkdtemp(name);
        path = (folder / "Tockabelle.reg").string();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        const std::string text = StoreText(extra);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    ~StoreFile() { std::filesystem::remove_all(folder); }
};

void ParseText(benchmark::State& state)
{
    const std::string text = StoreText(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(platform::hive::Parse(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(ParseText)->Arg(4000)->Arg(240000)->Unit(benchmark::kMillisecond);

// The largest store the hive reads (1 MiB) made of nothing but lines that
// cannot be read: each is skipped and counted, none may cost more than a
// good line.
void ParseBadLines(benchmark::State& state)
{
    std::string text = "Windows Registry Editor Version 5.00\n";
    while (text.size() + 2 <= platform::hive::kMaxFileSize) text += "x\n";
    for (auto _ : state) benchmark::DoNotOptimize(platform::hive::Parse(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(ParseBadLines)->Unit(benchmark::kMillisecond);

void OpenAndReadSevenValues(benchmark::State& state)
{
    const StoreFile file(int(state.range(0)));
    for (auto _ : state) {
        platform::Registry registry(std::make_shared<platform::RegistryHive>(file.path));
        registry.OpenKey(kKey, false);
        for (const char* name : {"PosY", "PosX", "Height", "Width"}) benchmark::DoNotOptimize(registry.ReadInteger(name));
        uint8_t block[36];
        benchmark::DoNotOptimize(registry.ReadBinaryData("Config", block, sizeof block));
        benchmark::DoNotOptimize(registry.ReadString("WaveName"));
        benchmark::DoNotOptimize(registry.ReadString("AlarmMes"));
    }
}
BENCHMARK(OpenAndReadSevenValues)->Arg(0)->Arg(4000)->Unit(benchmark::kMillisecond);

void ReadConfig(benchmark::State& state)
{
    const StoreFile file(int(state.range(0)));
    Rect window;
    TConfig config;
    TVobiRegistry store(window, config, std::make_shared<platform::RegistryHive>(file.path));
    for (auto _ : state) store.ReadConfig();
}
BENCHMARK(ReadConfig)->Arg(0)->Arg(4000)->Unit(benchmark::kMillisecond);

void SaveSevenValues(benchmark::State& state)
{
    const StoreFile file(int(state.range(0)));
    int32_t n = 0;
    for (auto _ : state) {
        platform::Registry registry(std::make_shared<platform::RegistryHive>(file.path));
        registry.OpenKey(kKey, true);
        for (const char* name : {"PosY", "PosX", "Height", "Width"}) registry.WriteInteger(name, ++n);
        const uint8_t block[36] = {};
        registry.WriteBinaryData("Config", block, sizeof block);
        registry.WriteString("WaveName", "");
        registry.WriteString("AlarmMes", "起きて");
        registry.Flush();
    }
}
BENCHMARK(SaveSevenValues)->Arg(0)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
