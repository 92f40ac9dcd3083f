// The file hive's reader and writer on any bytes: whatever reads, written out
// and read again, gives the same keys and values, and the second writing is
// the first; and any text or bytes stored in a value come back as they were.
// Reading bytes that are no store must fail with Damage, never crash or hang;
// lines that do not read are skipped in order, each with its reason.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/store/RegistryHiveFormat.h"
#include "core/text/TextEncoding.h"

namespace hive = platform::hive;
using platform::RegistryType;
using platform::RegistryValue;

namespace {

void Require(bool condition, const char* what)
{
    if (condition) return;
    std::fprintf(stderr, "hive round trip broken: %s\n", what);
    std::abort();
}

bool SameValues(const hive::Hive& a, const hive::Hive& b)
{
    if (a.Keys().size() != b.Keys().size()) return false;
    for (std::size_t k = 0; k < a.Keys().size(); ++k) {
        const hive::Key& x = a.Keys()[k];
        const hive::Key& y = b.Keys()[k];
        if (x.Path() != y.Path() || x.Values().size() != y.Values().size()) return false;
        for (std::size_t v = 0; v < x.Values().size(); ++v) {
            const hive::Value& p = x.Values()[v];
            const hive::Value& q = y.Values()[v];
            if (p.name != q.name || p.value.type != q.value.type || p.value.data != q.value.data) return false;
        }
    }
    return true;
}

// The writer's own text reads whole: no line of it is skipped.
hive::Hive ReadBack(const std::string& text)
{
    try {
        hive::ParsedText parsed = hive::Parse(text);
        for (const hive::Damage& damage : parsed.skipped)
            std::fprintf(stderr, "line %d: %s\n%s\n", damage.line, damage.reason.c_str(), text.c_str());
        Require(parsed.skippedCount == 0, "a line of the writer's own text does not read");
        return std::move(parsed.hive);
    } catch (const hive::Damage& damage) {
        std::fprintf(stderr, "line %d: %s\n%s\n", damage.line, damage.reason.c_str(), text.c_str());
        Require(false, "the writer's own text does not read");
    }
    return {};
}

// The input as a file: what reads of it (lines that do not read are skipped,
// each named by its line and why) survives writing and reading again.
void ReadWriteRead(std::string_view bytes)
{
    hive::Hive first;
    try {
        hive::ParsedText parsed = hive::Parse(bytes);
        Require(parsed.skippedCount >= parsed.skipped.size() &&
                    parsed.skipped.size() == std::min(parsed.skippedCount, hive::ParsedText::kMaxSkippedNamed),
                "the skipped lines miscounted");
        int previous = 1;
        for (const hive::Damage& damage : parsed.skipped) {
            Require(damage.line > previous && !damage.reason.empty(), "skipped lines out of order or without a reason");
            previous = damage.line;
        }
        first = std::move(parsed.hive);
    } catch (const hive::Damage& damage) {
        Require(damage.line >= 1 && !damage.reason.empty(), "damage without line or reason");
        return;
    }
    const std::string text = hive::Serialize(first);
    const hive::Hive second = ReadBack(text);
    Require(SameValues(first, second), "values changed by writing and reading again");
    Require(hive::Serialize(second) == text, "second writing differs from the first");
}

// The input as the data of values, stored the way the registry stores them:
// a text up to its first NUL and made well-formed, bytes as they are.
void StoreAndReadBack(std::string_view bytes)
{
    const std::string text = platform::ValidUtf8(bytes.substr(0, bytes.find('\0')));
    const std::string name = platform::ValidUtf8(bytes.substr(0, 12));
    bool nameIsPlain = true;
    for (const char c : name) nameIsPlain = nameIsPlain && static_cast<unsigned char>(c) >= 0x20;

    hive::Hive stored;
    hive::Key& key = stored.KeyFor({"HKEY_CURRENT_USER", "Software", "Ruvo", "Tockabelle"});
    key.Put({"AlarmMes", {RegistryType::String, std::vector<uint8_t>(text.begin(), text.end())}});
    key.Put({"Config", {RegistryType::Binary, std::vector<uint8_t>(bytes.begin(), bytes.end())}});
    // Any type number; a text (type 1) holds text, as the registry keeps it.
    const auto type = static_cast<RegistryType>(bytes.size() % 13);
    const std::string_view other = type == RegistryType::String ? std::string_view(text) : bytes;
    key.Put({"Other", {type, std::vector<uint8_t>(other.begin(), other.end())}});
    if (nameIsPlain) key.Put({name, {RegistryType::DWord, {1, 2, 3, 4}}});

    const hive::Hive back = ReadBack(hive::Serialize(stored));
    Require(SameValues(stored, back), "a stored value did not come back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ReadWriteRead(bytes);
    StoreAndReadBack(bytes);
    return 0;
}
