#pragma once
// The text of the file hive, without the file: the registry-export syntax read
// into keys and values and written back out. Reading and writing both take
// time in proportion to the text; neither touches Qt or the file system, so
// the reader and writer can be fuzzed and measured on their own.
//
// What a file may hold is described in RegistryHive.h.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Registry.h"

namespace platform::hive {

// Files larger than this are no store the clock wrote: they are damaged at once.
constexpr std::size_t kMaxFileSize = std::size_t(1) << 20;

struct Value {
    std::string name;  // spelled as first stored
    RegistryValue value;
};

// One key with its values, in the order they were first stored. Value names
// compare without regard to case.
class Key {
public:
    explicit Key(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }
    const std::vector<Value>& Values() const { return values_; }

    const Value* Find(std::string_view name) const;
    // Replaces the data of a value of that name (its spelling stays) or adds it.
    void Put(Value value);

private:
    std::string path_;  // root key first, components separated by '\'
    std::vector<Value> values_;
    std::unordered_map<std::string, std::size_t> index_;  // folded name -> values_
};

// The keys of a file, in file order. Key paths compare without regard to case;
// a key exists when it holds values or any key below it does.
class Hive {
public:
    Hive();

    const std::vector<Key>& Keys() const { return keys_; }

    bool KeyExists(const std::vector<std::string>& path) const;
    Key* FindKey(const std::vector<std::string>& path);
    const Key* FindKey(const std::vector<std::string>& path) const;
    // The key of that path, added at the end when missing. Components that
    // already exist keep the spelling they have.
    Key& KeyFor(const std::vector<std::string>& path);

private:
    // Every key path and every prefix of one, as a tree of folded components.
    struct Node {
        std::string spelling;
        std::unordered_map<std::string, std::size_t> children;  // folded component -> nodes_
        std::size_t key = SIZE_MAX;                             // keys_ index of this exact path
    };
    std::size_t Walk(const std::vector<std::string>& path) const;  // SIZE_MAX when missing

    std::vector<Key> keys_;
    std::vector<Node> nodes_;  // nodes_[0] is the root above every key
};

// A line that does not parse: the line (1 for the first) and why, in words
// the user can act on.
struct Damage {
    int line;
    std::string reason;
};

// What a text holds: every key and value that reads, and the lines that did
// not, each skipped with the one value (or the one key) it held: the first
// kMaxSkippedNamed of them by line, and how many there were in all.
struct ParsedText {
    static constexpr std::size_t kMaxSkippedNamed = 100;
    Hive hive;
    std::vector<Damage> skipped;
    std::size_t skippedCount = 0;
};

// Reads a file's bytes: UTF-8 with or without a byte-order mark, or UTF-16LE
// with its byte-order mark as the Windows registry editor exports. Read as
// editors leave them: LF, CRLF or CR line ends, a byte-order mark at the
// start of any line, the header again (two exports joined), a Ctrl+Z at the
// end. Any other line that does not read is skipped: a value line costs that
// value (with its continuation lines), a key line the values under it.
// Throws Damage only for a text that is no export at all (its first line is
// not the header).
ParsedText Parse(std::string_view bytes);

// The file's text, UTF-8, LF line ends, without a byte-order mark.
std::string Serialize(const Hive& hive);

// ---------------------------------------------------------------- texts

// Conversions and case folding: TextEncoding.h.

// Splits "a\b\c" at each '\'.
std::vector<std::string> SplitPath(std::string_view path);
std::string JoinPath(const std::vector<std::string>& parts);

}  // namespace platform::hive
