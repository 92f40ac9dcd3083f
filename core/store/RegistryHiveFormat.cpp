#include "RegistryHiveFormat.h"

#include "core/text/TextEncoding.h"
#include "core/text/Translation.h"

#include <cstdio>
#include <cstdint>
#include <optional>
#include <utility>

namespace platform::hive {

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::size_t kHexLineWidth = 76;  // where the registry editor wraps its hex lists
constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr char kEndOfFile = '\x1A';  // Ctrl+Z

// ---------------------------------------------------------------- texts

bool IsControl(char32_t code) { return code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0); }

// Well-formed UTF-8 without line-breaking control characters (the tab and
// others an editor may have left between quotes are read as they are).
bool IsTextLine(std::string_view line)
{
    for (std::size_t i = 0; i < line.size();) {
        const std::optional<char32_t> code = NextCodePoint(line, i);
        if (!code || (*code < 0x20 && *code != '\t')) return false;
    }
    return true;
}

// A text that cannot stand between quotes as it is: control characters (a
// line break would end the line, a tab or DEL is invisible and easily lost by
// an editor) and the byte-order mark, which editors drop.
bool NeedsUtf16(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::optional<char32_t> code = NextCodePoint(text, i);
        if (!code || IsControl(*code) || *code == kByteOrderMark) return true;
    }
    return false;
}

// ---------------------------------------------------------------- parsing

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char a = s[i] >= 'A' && s[i] <= 'Z' ? char(s[i] - 'A' + 'a') : s[i];
        if (a != prefix[i]) return false;
    }
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool EndsInContinuation(std::string_view line)
{
    line = Trim(line);
    return !line.empty() && line.back() == '\\';
}

// Reads a text line by line. A line that does not read costs its value: the
// functions below answer false once they have noted why (in failure_), and
// the line is skipped. No exception per line, so that a file of nothing but
// bad lines reads as fast as a good one.
class Parser {
public:
    ParsedText Parse(std::string_view text)
    {
        // Ctrl+Z ends a text file for old editors and copy commands.
        while (!text.empty() && text.back() == kEndOfFile) text.remove_suffix(1);
        for (std::size_t start = 0;;) {
            const std::size_t end = text.find_first_of("\r\n", start);
            ParseRawLine(text.substr(start, end == std::string_view::npos ? end : end - start));
            if (end == std::string_view::npos) break;
            start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
            if (start == text.size()) break;  // the last line's end
        }
        if (inValue_) Skip(Damage{valueLine_, Tr("RegistryHiveFormat", "データが途中で終わっています")});
        return {std::move(hive_), std::move(skipped_), skippedCount_};
    }

private:
    bool Fail(std::string reason)
    {
        failure_ = std::move(reason);
        return false;
    }

    // A file of nothing but bad lines is named by its first few.
    void Skip(Damage damage)
    {
        if (skipped_.size() < ParsedText::kMaxSkippedNamed) skipped_.push_back(std::move(damage));
        ++skippedCount_;
    }

    void ParseRawLine(std::string_view line)
    {
        ++line_;
        if (skippingValue_) {
            // The rest of a value already skipped: it ends with the first
            // line that does not continue it.
            skippingValue_ = EndsInContinuation(line);
            return;
        }
        if (ParseTextLine(line)) return;
        Damage damage{line_, failure_};
        if (line_ == 1) throw damage;  // no header: no export at all
        Skip(std::move(damage));
        skippingValue_ = inValue_ && EndsInContinuation(line);
        inValue_ = false;
    }

    bool ParseTextLine(std::string_view line)
    {
        // A byte-order mark starts every file an editor saves: one joined to
        // the end of another leaves it at the start of a line.
        if (line.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) line.remove_prefix(kUtf8ByteOrderMark.size());
        if (!IsTextLine(line)) return Fail(Tr("RegistryHiveFormat", "テキストではありません"));
        if (line_ == 1) {
            if (Trim(line) != kHeader) {
                failure_ = Format(Tr("RegistryHiveFormat", "先頭行が \"%1\" ではありません"), kHeader);
                return false;
            }
            return true;
        }
        if (inValue_) return ContinueHex(line);
        return ParseLine(Trim(line));
    }

    bool ParseLine(std::string_view line)
    {
        if (line.empty() || line.front() == ';') return true;
        if (line == kHeader) {
            // A second export joined to the first: its keys follow.
            key_ = nullptr;
            keyUnreadable_ = false;
            return true;
        }
        if (line.front() == '[') return ParseKey(line);
        if (line.front() == '"' || line.front() == '@') return ParseValue(line);
        return Fail(Tr("RegistryHiveFormat", "行の形式が不正です"));
    }

    bool ParseKey(std::string_view line)
    {
        // Until the line has read, its values belong to no key.
        key_ = nullptr;
        keyUnreadable_ = true;
        if (line.back() != ']') return Fail(Tr("RegistryHiveFormat", "キーの行が ']' で閉じていません"));
        const std::string_view path = line.substr(1, line.size() - 2);
        if (path.empty() || path.front() == '-') return Fail(Tr("RegistryHiveFormat", "キーの名前が不正です"));
        const std::vector<std::string> parts = SplitPath(path);
        for (const std::string& part : parts)
            if (part.empty()) return Fail(Tr("RegistryHiveFormat", "キーの名前が不正です"));
        key_ = &hive_.KeyFor(parts);
        keyUnreadable_ = false;
        return true;
    }

    // A quoted text starting at line[pos] into `text`; pos moves past the
    // closing quote.
    bool Quoted(std::string_view line, std::size_t& pos, std::string& text)
    {
        for (++pos; pos < line.size(); ++pos) {
            const char c = line[pos];
            if (c == '"') {
                ++pos;
                return true;
            }
            if (c == '\\') {
                if (++pos == line.size() || (line[pos] != '\\' && line[pos] != '"'))
                    return Fail(Tr("RegistryHiveFormat", "文字列のエスケープが不正です"));
            }
            text += line[pos];
        }
        return Fail(Tr("RegistryHiveFormat", "文字列が閉じていません"));
    }

    bool ParseValue(std::string_view line)
    {
        if (!key_ && keyUnreadable_) {
            // The key line that was skipped has been named; its values go with it.
            skippingValue_ = EndsInContinuation(line);
            return true;
        }
        inValue_ = true;
        valueLine_ = line_;
        if (!key_) return Fail(Tr("RegistryHiveFormat", "キーの前に値があります"));
        std::size_t pos = 0;
        value_ = Value{};
        hexText_ = false;
        if (line.front() == '@') ++pos;
        else if (!Quoted(line, pos, value_.name)) return false;
        const std::string_view rest = Trim(line.substr(pos));
        if (rest.empty() || rest.front() != '=') return Fail(Tr("RegistryHiveFormat", "値の名前の後に '=' がありません"));
        const std::string_view data = Trim(rest.substr(1));

        if (!data.empty() && data.front() == '"') {
            std::size_t end = 0;
            std::string text;
            if (!Quoted(data, end, text)) return false;
            if (!Trim(data.substr(end)).empty()) return Fail(Tr("RegistryHiveFormat", "文字列の後に余分な文字があります"));
            value_.value = {RegistryType::String, std::vector<uint8_t>(text.begin(), text.end())};
            return Finish();
        }
        if (StartsWithNoCase(data, "dword:")) {
            const std::string_view digits = data.substr(6);
            uint32_t number = 0;
            if (digits.size() != 8) return Fail(Tr("RegistryHiveFormat", "dword のデータは16進数8桁です"));
            for (const char c : digits) {
                if (HexDigit(c) < 0) return Fail(Tr("RegistryHiveFormat", "dword のデータは16進数8桁です"));
                number = number << 4 | uint32_t(HexDigit(c));
            }
            value_.value = {RegistryType::DWord,
                            {uint8_t(number), uint8_t(number >> 8), uint8_t(number >> 16), uint8_t(number >> 24)}};
            return Finish();
        }
        if (StartsWithNoCase(data, "hex:")) {
            value_.value.type = RegistryType::Binary;
            return ContinueHex(data.substr(4));
        }
        if (StartsWithNoCase(data, "hex(")) {
            const std::size_t close = data.find("):");
            if (close == std::string_view::npos) return Fail(Tr("RegistryHiveFormat", "値の型が不正です"));
            const std::string_view digits = data.substr(4, close - 4);
            if (digits.empty() || digits.size() > 8) return Fail(Tr("RegistryHiveFormat", "値の型が不正です"));
            uint32_t type = 0;
            for (const char c : digits) {
                if (HexDigit(c) < 0) return Fail(Tr("RegistryHiveFormat", "値の型が不正です"));
                type = type << 4 | uint32_t(HexDigit(c));
            }
            value_.value.type = static_cast<RegistryType>(type);
            hexText_ = true;
            return ContinueHex(data.substr(close + 2));
        }
        return Fail(Tr("RegistryHiveFormat", "値のデータの形式が不正です"));
    }

    // Bytes "xx,xx,..." of a hex list; a final '\' continues it on the next line.
    bool ContinueHex(std::string_view list)
    {
        list = Trim(list);
        const bool continuing = !list.empty() && list.back() == '\\';
        if (continuing) {
            list = Trim(list.substr(0, list.size() - 1));
            if (!list.empty() && list.back() == ',') list.remove_suffix(1);
        }
        std::vector<uint8_t>& bytes = value_.value.data;
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            const std::string_view token = Trim(list.substr(0, comma));
            if (token.size() != 2 || HexDigit(token[0]) < 0 || HexDigit(token[1]) < 0)
                return Fail(Tr("RegistryHiveFormat", "16進数のデータが不正です"));
            bytes.push_back(uint8_t(HexDigit(token[0]) << 4 | HexDigit(token[1])));
            if (comma == std::string_view::npos) break;
            list.remove_prefix(comma + 1);
            if (list.empty()) return Fail(Tr("RegistryHiveFormat", "16進数のデータが不正です"));
        }
        return continuing || Finish();
    }

    bool Finish()
    {
        // hex(1): is a text written out as UTF-16LE; keep it as UTF-8 like "..." texts.
        if (value_.value.type == RegistryType::String && hexText_) {
            std::vector<uint8_t>& data = value_.value.data;
            if (data.size() % 2 != 0) return Fail(Tr("RegistryHiveFormat", "文字列のデータが UTF-16 ではありません"));
            const std::string text = Utf16LeToUtf8({reinterpret_cast<const char*>(data.data()), data.size()}, true);
            data.assign(text.begin(), text.end());
        }
        key_->Put(std::move(value_));
        inValue_ = false;
        return true;
    }

    Hive hive_;
    std::vector<Damage> skipped_;
    std::size_t skippedCount_ = 0;
    std::string failure_;         // why the line being read does not read
    Key* key_ = nullptr;          // the key the values belong to
    bool keyUnreadable_ = false;  // the latest key line was skipped
    Value value_;
    bool hexText_ = false;
    bool inValue_ = false;        // a value is being read; hex lines continue it
    int valueLine_ = 0;           // where it started
    bool skippingValue_ = false;  // the lines continuing a skipped value follow
    int line_ = 0;
};

// ---------------------------------------------------------------- writing

void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

void AppendHexList(std::string& out, std::string_view prefix, const std::vector<uint8_t>& bytes, std::size_t column)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += prefix;
    column += prefix.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
        column += 2;
        if (i + 1 == bytes.size()) break;
        out += ',';
        ++column;
        if (column > kHexLineWidth) {
            out += "\\\n  ";
            column = 2;
        }
    }
}

std::string HexType(RegistryType type)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "hex(%x):", static_cast<unsigned>(type));
    return digits;
}

void AppendValue(std::string& out, const Value& value)
{
    const std::size_t lineStart = out.size();
    if (value.name.empty()) out += '@';
    else AppendQuoted(out, value.name);
    out += '=';
    const std::size_t column = out.size() - lineStart;
    const std::vector<uint8_t>& data = value.value.data;
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    switch (value.value.type) {
    case RegistryType::String:
        if (NeedsUtf16(text)) AppendHexList(out, HexType(RegistryType::String), Utf8ToUtf16Le(text), column);
        else AppendQuoted(out, text);
        break;
    case RegistryType::DWord:
        if (data.size() == 4) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "dword:%02x%02x%02x%02x", data[3], data[2], data[1], data[0]);
            out += digits;
        } else {
            AppendHexList(out, HexType(value.value.type), data, column);
        }
        break;
    case RegistryType::Binary:
        AppendHexList(out, "hex:", data, column);
        break;
    default:
        AppendHexList(out, HexType(value.value.type), data, column);
        break;
    }
    out += '\n';
}

}  // namespace

// ---------------------------------------------------------------- keys

const Value* Key::Find(std::string_view name) const
{
    const auto found = index_.find(FoldCase(name));
    return found == index_.end() ? nullptr : &values_[found->second];
}

void Key::Put(Value value)
{
    const auto [slot, added] = index_.try_emplace(FoldCase(value.name), values_.size());
    if (added) values_.push_back(std::move(value));
    else values_[slot->second].value = std::move(value.value);
}

Hive::Hive() : nodes_(1) {}

std::size_t Hive::Walk(const std::vector<std::string>& path) const
{
    std::size_t node = 0;
    for (const std::string& part : path) {
        const auto child = nodes_[node].children.find(FoldCase(part));
        if (child == nodes_[node].children.end()) return SIZE_MAX;
        node = child->second;
    }
    return node;
}

bool Hive::KeyExists(const std::vector<std::string>& path) const { return Walk(path) != SIZE_MAX; }

const Key* Hive::FindKey(const std::vector<std::string>& path) const
{
    const std::size_t node = Walk(path);
    if (node == SIZE_MAX || nodes_[node].key == SIZE_MAX) return nullptr;
    return &keys_[nodes_[node].key];
}

Key* Hive::FindKey(const std::vector<std::string>& path)
{
    return const_cast<Key*>(std::as_const(*this).FindKey(path));
}

Key& Hive::KeyFor(const std::vector<std::string>& path)
{
    std::size_t node = 0;
    std::string spelled;
    for (const std::string& part : path) {
        // The child's index is taken before nodes_ grows: growing may move the
        // nodes, and with them the map the iterator points into.
        const auto [child, added] = nodes_[node].children.try_emplace(FoldCase(part), nodes_.size());
        const std::size_t next = child->second;
        if (added) nodes_.push_back(Node{part, {}, SIZE_MAX});
        node = next;
        if (!spelled.empty()) spelled += '\\';
        spelled += nodes_[node].spelling;
    }
    if (nodes_[node].key == SIZE_MAX) {
        nodes_[node].key = keys_.size();
        keys_.emplace_back(std::move(spelled));
    }
    return keys_[nodes_[node].key];
}

// ---------------------------------------------------------------- whole files

ParsedText Parse(std::string_view bytes)
{
    if (bytes.substr(0, 2) == "\xFF\xFE") {
        // The registry editor's own export. Its NUL units stay, so that the
        // text check below reports them as the damage they are. A Ctrl+Z
        // appended to it by a copy command is a single byte.
        if (bytes.size() % 2 != 0 && bytes.back() == kEndOfFile) bytes.remove_suffix(1);
        if (bytes.size() % 2 != 0) {
            int lines = 1;
            for (const char c : bytes) lines += c == '\n';
            throw Damage{lines, Tr("RegistryHiveFormat", "UTF-16 のデータが途中で終わっています")};
        }
        const std::string text = Utf16LeToUtf8(bytes.substr(2), false);
        return Parser().Parse(text);
    }
    if (bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) bytes.remove_prefix(kUtf8ByteOrderMark.size());
    return Parser().Parse(bytes);
}

std::string Serialize(const Hive& hive)
{
    std::string text(kHeader);
    text += '\n';
    for (const Key& key : hive.Keys()) {
        text += "\n[";
        text += key.Path();
        text += "]\n";
        for (const Value& value : key.Values()) AppendValue(text, value);
    }
    return text;
}

// ---------------------------------------------------------------- texts

std::vector<std::string> SplitPath(std::string_view path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('\\', start);
        parts.emplace_back(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

std::string JoinPath(const std::vector<std::string>& parts)
{
    std::string path;
    for (const std::string& part : parts) {
        if (!path.empty()) path += '\\';
        path += part;
    }
    return path;
}

}  // namespace platform::hive
