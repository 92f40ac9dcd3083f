/*
 * Stores registry keys and values in one text file in the registry editor's export format. Between
 * calls only the paths of open handles stay in memory: OpenKey, QueryValue and SetValue each read
 * and parse the file anew into a Hive. A change is made in that Hive, turned back into text and
 * put in place by renaming a temporary file over the old one. The parser reports a bad line by
 * throwing Damage, which Load turns into a result; OpenKey may then move the file aside and start
 * afresh, while reading or setting a value raises RegistryError.
 */
#include "RegistryHive.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "Errors.h"
#include "TextEncoding.h"

namespace platform {

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kCurrentUser = "HKEY_CURRENT_USER";
constexpr std::size_t kHexLineWidth = 76;  // where the registry editor wraps its hex lists

struct HiveValue {
    // Empty for the key's default value, which the file writes as @.
    std::string name;
    RegistryValue value;
};

struct HiveKey {
    std::string path;  // full path, root key first
    std::vector<HiveValue> values;
};

// Sections are added through SectionFor alone, so no two of them name the same key, even in
// different case.
struct Hive {
    std::vector<HiveKey> keys;  // in file order
};

// A line of the file that does not parse.
struct Damage {
    // Counted from 1, for the message shown to the user.
    int line;
    std::string reason;
};

// With damage or unreadable set the hive is empty; a missing file leaves all three members at
// their defaults.
struct LoadedFile {
    Hive hive;
    std::optional<Damage> damage;
    bool unreadable = false;  // the user may not read it: no key opens
};

// ---------------------------------------------------------------- names

bool SameName(const std::string& a, const std::string& b)
{
    return SameNameIgnoringCase(a, b);
}

// Empty components are kept, so that callers can refuse them: "A\\B" with a doubled separator
// gives "A", "" and "B", and an empty path gives one empty part.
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

bool HasControlCharacter(std::string_view text)
{
    // Compared as unsigned, since the bytes of non-ASCII UTF-8 text would be negative in a signed
    // char. The tab counts as a control character here, though IsTextLine lets it pass.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20) return true;
    return false;
}

// The components of a key path below HKEY_CURRENT_USER; nothing when the path
// names no key that the file could hold.
std::optional<std::vector<std::string>> RelativePath(std::string path)
{
    while (!path.empty() && path.front() == '\\') path.erase(path.begin());
    while (!path.empty() && path.back() == '\\') path.pop_back();
    if (path.empty()) return std::nullopt;
    std::vector<std::string> parts = SplitPath(path);
    // Such a name would spoil its "[...]" line: a line break would split it, and ParseKey refuses
    // empty components.
    for (const std::string& part : parts)
        if (part.empty() || HasControlCharacter(part) || part.find(']') != std::string::npos) return std::nullopt;
    return parts;
}

// Number of leading components the two paths share.
std::size_t CommonPrefix(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && SameName(a[n], b[n])) ++n;
    return n;
}

// A key exists when a section names it or a key below it.
bool KeyExists(const Hive& hive, const std::vector<std::string>& key)
{
    // A section for HKEY_CURRENT_USER\A\B also makes HKEY_CURRENT_USER\A exist: the two share 2
    // components, which is all the shorter key has.
    for (const HiveKey& section : hive.keys)
        if (CommonPrefix(SplitPath(section.path), key) == key.size()) return true;
    return false;
}

// Unlike KeyExists this wants a section for the key itself, so a key known just as a parent gives
// null. The pointer holds until a section is added.
HiveKey* FindSection(Hive& hive, const std::vector<std::string>& key)
{
    for (HiveKey& section : hive.keys) {
        const std::vector<std::string> parts = SplitPath(section.path);
        if (parts.size() == key.size() && CommonPrefix(parts, key) == key.size()) return &section;
    }
    return nullptr;
}

// The section of the key, added at the end when the file has none; the parts
// that already exist keep the spelling they have in the file.
HiveKey& SectionFor(Hive& hive, const std::vector<std::string>& key)
{
    if (HiveKey* section = FindSection(hive, key)) return *section;
    std::vector<std::string> spelled = key;
    // With HKEY_CURRENT_USER\Software\Clock in the file, asking for
    // HKEY_CURRENT_USER\SOFTWARE\Chime adds HKEY_CURRENT_USER\Software\Chime: the first two parts
    // are shared and take the file's spelling.
    for (const HiveKey& section : hive.keys) {
        const std::vector<std::string> parts = SplitPath(section.path);
        const std::size_t shared = CommonPrefix(parts, key);
        for (std::size_t i = 0; i < shared; ++i) spelled[i] = parts[i];
    }
    hive.keys.push_back({JoinPath(spelled), {}});
    // The reference is into the vector, so the next section added may invalidate it.
    return hive.keys.back();
}

// A value already there keeps its place and the spelling of its name and takes just the new type
// and data. When a file repeats a name, the last line therefore wins.
void PutValue(HiveKey& section, HiveValue value)
{
    for (HiveValue& existing : section.values) {
        if (SameName(existing.name, value.name)) {
            existing.value = std::move(value.value);
            return;
        }
    }
    section.values.push_back(std::move(value));
}

// ---------------------------------------------------------------- text

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The prefix must be given in lower case, because just the text's letters are folded.
bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char a = s[i] >= 'A' && s[i] <= 'Z' ? char(s[i] - 'A' + 'a') : s[i];
        if (a != prefix[i]) return false;
    }
    return true;
}

// Well-formed UTF-8 without control characters other than the tab.
bool IsTextLine(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size()) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
            ++i;
            continue;
        }
        std::size_t length;
        uint32_t code;
        // The lead byte tells the length of the sequence and holds its top bits; each following
        // byte adds six more. A stray continuation byte matches none of the patterns.
        if ((c & 0xE0) == 0xC0) length = 2, code = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) length = 3, code = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) length = 4, code = c & 0x07;
        else return false;
        // A sequence cut off by the end of the line is refused before its missing bytes are read.
        if (i + length > line.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(line[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        // Indexed by length, the smallest code that needs that many bytes. C0 AF decodes to 0x2F,
        // below 0x80, and is refused as overlong; ED A0 80 gives 0xD800, a surrogate, and is
        // refused too.
        static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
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

// Takes little-endian pairs up to the first zero unit: 41 00 00 00 gives "A". A last odd byte is
// ignored here, so Finish checks the length beforehand.
std::string Utf16ToUtf8(const std::vector<uint8_t>& bytes)
{
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
        if (unit == 0) break;  // the terminator
        units.push_back(unit);
    }
    return platform::Utf16ToUtf8(units);
}

std::vector<uint8_t> Utf8ToUtf16(const std::vector<uint8_t>& text)
{
    // The platform:: prefix is needed, since the plain name would find this function, which hides
    // the one outside the unnamed namespace.
    const std::u16string units =
        platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    std::vector<uint8_t> bytes;
    for (const char16_t unit : units) {
        bytes.push_back(uint8_t(unit));
        bytes.push_back(uint8_t(unit >> 8));
    }
    // The terminating zero unit that registry texts carry; "A" becomes 41 00 00 00.
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// ---------------------------------------------------------------- parsing

class Parser {
public:
    // Serves for one text: the hive is moved out at the end and the line count and other state are
    // not reset. Lines are split first, then checked and parsed in order, and the first bad one
    // ends the work.
    Hive Parse(std::string_view text)
    {
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        std::vector<std::string_view> lines;
        for (std::size_t start = 0;;) {
            const std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) {
                // A final newline adds no further line. An empty file still gives one empty line,
                // which fails the header check, so it counts as damaged and not as an empty hive.
                if (start < text.size() || lines.empty()) lines.push_back(text.substr(start));
                break;
            }
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        for (std::string_view line : lines) {
            ++line_;
            // Files with CR LF line ends are read as well.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (!IsTextLine(line)) Fail("テキストではありません");
            if (line_ == 1) {
                if (Trim(line) != kHeader) Fail("先頭行が \"" + std::string(kHeader) + "\" ではありません");
                continue;
            }
            // Comes before ParseLine, because the rest of a hex list begins with digits and would
            // be refused there.
            if (continuing_) {
                ContinueHex(line);
                continue;
            }
            ParseLine(Trim(line));
        }
        if (continuing_) Fail("データが途中で終わっています");
        // A member is not moved on return by itself; without the move the whole hive would be
        // copied.
        return std::move(hive_);
    }

private:
    [[noreturn]] void Fail(const std::string& reason) const { throw Damage{line_, reason}; }

    void ParseLine(std::string_view line)
    {
        if (line.empty() || line.front() == ';') return;
        if (line.front() == '[') return ParseKey(line);
        if (line.front() == '"' || line.front() == '@') return ParseValue(line);
        Fail("行の形式が不正です");
    }

    void ParseKey(std::string_view line)
    {
        // A lone '[' fails here too, so the line has at least two characters when the brackets are
        // cut off.
        if (line.back() != ']') Fail("キーの行が ']' で閉じていません");
        const std::string_view path = line.substr(1, line.size() - 2);
        // A leading '-' marks a key to be deleted in this format; a store has no use for that, so
        // it is refused.
        if (path.empty() || path.front() == '-') Fail("キーの名前が不正です");
        const std::vector<std::string> parts = SplitPath(path);
        for (const std::string& part : parts)
            if (part.empty()) Fail("キーの名前が不正です");
        // An index, not a pointer, because later sections may move the vector's elements. A
        // section repeated in the file goes on filling the first one.
        section_ = std::size_t(&SectionFor(hive_, parts) - hive_.keys.data());
    }

    // A quoted text starting at line[pos]; pos moves past the closing quote.
    std::string Quoted(std::string_view line, std::size_t& pos) const
    {
        // On entry pos stands on the opening quote, which the loop steps over. The text "a\"b"
        // yields a"b and leaves pos just behind the last quote.
        std::string text;
        for (++pos; pos < line.size(); ++pos) {
            const char c = line[pos];
            if (c == '"') {
                ++pos;
                return text;
            }
            if (c == '\\') {
                // A backslash may stand only before another backslash or a quote; one at the very
                // end of the line is refused without reading past it.
                if (++pos == line.size() || (line[pos] != '\\' && line[pos] != '"'))
                    Fail("文字列のエスケープが不正です");
            }
            text += line[pos];
        }
        Fail("文字列が閉じていません");
    }

    void ParseValue(std::string_view line)
    {
        if (!section_) Fail("キーの前に値があります");
        std::size_t pos = 0;
        // Clears what the value before left behind, since a hex list appends to the data already
        // there.
        value_ = HiveValue{};
        hexText_ = false;
        // '@' leaves the name empty, and a name written as "" comes to the same default value.
        if (line.front() == '@') ++pos;
        else value_.name = Quoted(line, pos);
        std::string_view rest = Trim(line.substr(pos));
        if (rest.empty() || rest.front() != '=') Fail("値の名前の後に '=' がありません");
        const std::string_view data = Trim(rest.substr(1));

        if (!data.empty() && data.front() == '"') {
            std::size_t end = 0;
            const std::string text = Quoted(data, end);
            if (!Trim(data.substr(end)).empty()) Fail("文字列の後に余分な文字があります");
            value_.value = {RegistryType::String, std::vector<uint8_t>(text.begin(), text.end())};
            return Finish();
        }
        if (StartsWithNoCase(data, "dword:")) {
            const std::string_view digits = data.substr(6);
            uint32_t number = 0;
            // Checked before the loop, so that eight digits of four bits fill the number exactly
            // and none is shifted out.
            if (digits.size() != 8) Fail("dword のデータは16進数8桁です");
            for (const char c : digits) {
                if (HexDigit(c) < 0) Fail("dword のデータは16進数8桁です");
                number = number << 4 | uint32_t(HexDigit(c));
            }
            // Stored lowest byte first, as a REG_DWORD is: dword:00000102 becomes 02 01 00 00.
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
            // Without a closing "):" the digits come out empty and the next line refuses them, so
            // close is a real position further down. Up to 8 digits fit the 32-bit type; hex(b):
            // gives 11, a QWord.
            const std::string_view digits = data.substr(4, close == std::string_view::npos ? 0 : close - 4);
            if (digits.empty() || digits.size() > 8) Fail("値の型が不正です");
            uint32_t type = 0;
            for (const char c : digits) {
                if (HexDigit(c) < 0) Fail("値の型が不正です");
                type = type << 4 | uint32_t(HexDigit(c));
            }
            value_.value.type = static_cast<RegistryType>(type);
            hexText_ = true;
            return ContinueHex(data.substr(close + 2));
        }
        Fail("値のデータの形式が不正です");
    }

    // Bytes "xx,xx,..." of a hex list; a final '\' continues it on the next line.
    void ContinueHex(std::string_view list)
    {
        list = Trim(list);
        continuing_ = !list.empty() && list.back() == '\\';
        if (continuing_) {
            // For "01,02,\" the backslash goes first and then the comma before it, leaving
            // "01,02". The comma must go, as the loop refuses a list that ends in one.
            list = Trim(list.substr(0, list.size() - 1));
            if (!list.empty() && list.back() == ',') list.remove_suffix(1);
        }
        std::vector<uint8_t>& bytes = value_.value.data;
        // An empty list adds no bytes, so a bare "hex:" is a valid value of length zero.
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            const std::string_view token = Trim(list.substr(0, comma));
            if (token.size() != 2 || HexDigit(token[0]) < 0 || HexDigit(token[1]) < 0)
                Fail("16進数のデータが不正です");
            bytes.push_back(uint8_t(HexDigit(token[0]) << 4 | HexDigit(token[1])));
            if (comma == std::string_view::npos) break;
            list.remove_prefix(comma + 1);
            if (list.empty()) Fail("16進数のデータが不正です");
        }
        // While the list continues, value_ waits with the bytes so far and the next line appends
        // to them.
        if (!continuing_) Finish();
    }

    void Finish()
    {
        // hex(1): is a text written out as UTF-16LE; keep it as UTF-8 like "..." texts.
        if (value_.value.type == RegistryType::String && hexText_) {
            // UTF-16 units take two bytes each, so an odd count means the text is cut or broken.
            if (value_.value.data.size() % 2 != 0) Fail("文字列のデータが UTF-16 ではありません");
            const std::string text = Utf16ToUtf8(value_.value.data);
            value_.value.data.assign(text.begin(), text.end());
        }
        // ParseValue has made sure that a section is set before any value gets this far.
        PutValue(hive_.keys[*section_], std::move(value_));
    }

    Hive hive_;
    std::optional<std::size_t> section_;  // index of the key the values belong to
    HiveValue value_;
    bool hexText_ = false;
    bool continuing_ = false;
    int line_ = 0;
};

// ---------------------------------------------------------------- writing

std::string QuotedText(std::string_view text)
{
    // The reverse of Parser::Quoted: a"b\c is written as "a\"b\\c".
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// Column is the number of characters already on the line, before the prefix. After a 7-character
// start and "hex:" the count is 11, and each byte with its comma adds 3, so the line breaks after
// 22 bytes at 77. Later lines begin at 2 and hold 25 bytes.
std::string HexList(std::string prefix, const std::vector<uint8_t>& bytes, std::size_t column)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = std::move(prefix);
    column += text.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
        column += 2;
        // Leaves before the comma, so the list ends in a digit as ContinueHex requires.
        if (i + 1 == bytes.size()) break;
        text += ',';
        ++column;
        if (column > kHexLineWidth) {
            text += "\\\n  ";
            column = 2;
        }
    }
    return text;
}

std::string HexType(RegistryType type)
{
    char digits[16];
    // The longest result, "hex(ffffffff):", has 14 characters and fits with its terminator.
    std::snprintf(digits, sizeof digits, "hex(%x):", static_cast<unsigned>(type));
    return digits;
}

std::string ValueLine(const HiveValue& value)
{
    const std::string name = value.name.empty() ? "@" : QuotedText(value.name);
    const std::vector<uint8_t>& data = value.value.data;
    // The name and the '=' already take up room on the first line of a hex list.
    const std::size_t column = name.size() + 1;
    switch (value.value.type) {
    case RegistryType::String: {
        const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
        // Line breaks cannot stand between quotes: such a text goes as UTF-16.
        if (HasControlCharacter(text)) return name + "=" + HexList(HexType(RegistryType::String), Utf8ToUtf16(data), column);
        return name + "=" + QuotedText(text);
    }
    case RegistryType::DWord:
        // A DWord of another length cannot be written in eight digits; it falls through to hex(4):
        // and keeps its bytes.
        if (data.size() == 4) {
            char digits[16];
            // Highest byte first, the reverse of the stored order: 02 01 00 00 becomes
            // dword:00000102.
            std::snprintf(digits, sizeof digits, "dword:%02x%02x%02x%02x", data[3], data[2], data[1], data[0]);
            return name + "=" + digits;
        }
        break;
    case RegistryType::Binary:
        return name + "=" + HexList("hex:", data, column);
    default:
        break;
    }
    return name + "=" + HexList(HexType(value.value.type), data, column);
}

// Comments and blank lines are not part of a Hive, so saving a file edited by hand drops them.
std::string Serialize(const Hive& hive)
{
    std::string text(kHeader);
    text += '\n';
    for (const HiveKey& section : hive.keys) {
        text += "\n[" + section.path + "]\n";
        for (const HiveValue& value : section.values) text += ValueLine(value) + '\n';
    }
    return text;
}

// ---------------------------------------------------------------- files

std::string ErrnoText() { return std::strerror(errno); }

std::string DamageMessage(const std::string& path, const Damage& damage)
{
    return "レジストリファイル '" + path + "' の " + std::to_string(damage.line) + " 行目が壊れています（" +
           damage.reason + "）";
}

bool Exists(const std::string& path)
{
    struct stat info {};
    // Asks about the name itself without following a link, so a link that leads nowhere still
    // counts as taken.
    return ::lstat(path.c_str(), &info) == 0;
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        // One call may write just a part, so the loop goes on from what was done. An interrupted
        // call is repeated, and a result of 0 counts as failure, which keeps the loop from running
        // forever.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

}  // namespace

RegistryHive::RegistryHive(std::string filePath) : path_(std::move(filePath)) {}

std::string RegistryHive::DefaultPath()
{
    std::string base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, since the file's place would then depend on the
    // current folder.
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            // Without a usable HOME the user database is asked, and "/" is the last resort.
            const passwd* user = ::getpwuid(::getuid());
            home = user && user->pw_dir ? user->pw_dir : "/";
        }
        base = std::string(home) + "/.config";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/Ruvo/Tockabelle.reg";
}

// Beside the file itself, because a rename works only within one file system; the process id keeps
// two running programs from writing the same temporary file.
std::string RegistryHive::TemporaryPath() const { return path_ + "." + std::to_string(::getpid()) + ".tmp"; }

namespace {

// Reads and parses the file; a missing file is an empty hive.
LoadedFile Load(const std::string& path)
{
    LoadedFile file;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // No file can be there (a file stands where a folder should): an empty hive,
    // which then cannot be created either.
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) return file;
    // Not an error yet: OpenKey answers that no key opens, while LoadIntact raises one.
    if (fd < 0 && errno == EACCES) {
        file.unreadable = true;
        return file;
    }
    std::string text;
    bool ok = fd >= 0;
    if (ok) {
        char chunk[16384];
        while (true) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            text.append(chunk, std::size_t(n));
        }
    }
    if (!ok) {
        // Taken before close, which may change errno.
        const std::string reason = ErrnoText();
        if (fd >= 0) ::close(fd);
        throw RegistryError("レジストリファイル '" + path + "' を読み取れません（" + reason + "）");
    }
    ::close(fd);
    // Damage is handed back instead of passed on, because OpenKey may replace a damaged file when
    // it is allowed to create keys.
    try {
        file.hive = Parser().Parse(text);
    } catch (const Damage& damage) {
        file.damage = damage;
    }
    return file;
}

// Loads the file for an operation on its keys: damage is an error.
Hive LoadIntact(const std::string& path)
{
    LoadedFile file = Load(path);
    if (file.unreadable) throw RegistryError("レジストリファイル '" + path + "' を読み取れません（" + std::strerror(EACCES) + "）");
    if (file.damage) throw RegistryError(DamageMessage(path, *file.damage));
    return std::move(file.hive);
}

// The file and the temporary file beside it can both be written.
bool CanWrite(const std::string& path, const std::string& temporary)
{
    if (Exists(path)) {
        // Opened without O_TRUNC, so the test leaves the content alone. It is needed because a
        // rename asks for rights on the folder alone and would replace even a read-only file.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        ::close(fd);
    }
    // Creating the temporary file shows that the folder accepts new files; it is removed again at
    // once.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(temporary.c_str());
    return true;
}

bool MakeDirectory(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return !error;
}

// Replaces the file as a whole: temporary file, flushed, renamed over it.
bool Save(const std::string& path, const std::string& temporary, const Hive& hive)
{
    struct stat old {};
    const bool existed = ::stat(path.c_str(), &old) == 0;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, Serialize(hive));
    if (ok && existed) ::fchmod(fd, old.st_mode & 07777);  // the user's permissions stay
    // The data has to reach the disk before the rename, or a crash could leave a short or empty
    // file under the real name.
    ok = ok && ::fsync(fd) == 0;
    // Close stands first so that it runs even after a failure; its own error counts too.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    // Until the rename succeeds the old file is untouched, so a failure costs just the new change.
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    const std::string directory = std::filesystem::path(path).parent_path().string();
    const int dir = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so a folder that cannot be opened or flushed does not make
    // the save fail.
    if (dir >= 0) {
        ::fsync(dir);  // the rename itself reaches the disk
        ::close(dir);
    }
    return true;
}

// Moves a damaged file aside under a name not yet taken.
void SetAside(const std::string& path, const Damage& damage)
{
    std::string aside = path + ".damaged";
    // Tries ".damaged", then ".damaged.2", ".damaged.3" and so on, so that copies kept earlier are
    // not overwritten.
    for (int n = 2; Exists(aside); ++n) aside = path + ".damaged." + std::to_string(n);
    // A file that cannot be moved stays where it is and the damage is reported, rather than being
    // written over.
    if (::rename(path.c_str(), aside.c_str()) != 0) throw RegistryError(DamageMessage(path, damage));
    std::fprintf(stderr, "Tockabelle: the damaged registry file was kept as %s\n", aside.c_str());
}

std::vector<std::string> FullPath(const std::vector<std::string>& relative)
{
    std::vector<std::string> full{std::string(kCurrentUser)};
    full.insert(full.end(), relative.begin(), relative.end());
    return full;
}

}  // namespace

RegistryKey RegistryHive::OpenKey(const std::string& path, bool create)
{
    const std::optional<std::vector<std::string>> relative = RelativePath(path);
    if (!relative) return 0;
    const std::vector<std::string> key = FullPath(*relative);

    LoadedFile file = Load(path_);
    if (file.unreadable) return 0;
    if (file.damage) {
        if (!create) throw RegistryError(DamageMessage(path_, *file.damage));
        // Asked before the file is moved, so that it keeps its place when no new one could be
        // written.
        if (!CanWrite(path_, TemporaryPath())) return 0;
        SetAside(path_, *file.damage);
        // From here on it is as if there had been no file: the key does not exist and is created
        // below.
        file = LoadedFile{};
    }
    const bool exists = KeyExists(file.hive, key);
    if (!exists && !create) return 0;
    // Before CanWrite, which needs the folder for its temporary file.
    if (create && !MakeDirectory(path_)) return 0;
    // Asked for existing keys as well, with or without create, since an open key promises writing.
    if (!CanWrite(path_, TemporaryPath())) return 0;
    if (!exists) {
        // Adds an empty section, so that the key exists in the file before it holds a value.
        SectionFor(file.hive, key);
        if (!Save(path_, TemporaryPath(), file.hive)) return 0;
    }
    // Numbers count upwards and are not given out again, so a closed handle does not come to mean
    // another key.
    const RegistryKey handle = next_++;
    open_[handle] = JoinPath(key);
    return handle;
}

void RegistryHive::CloseKey(RegistryKey key) { open_.erase(key); }

std::optional<RegistryValue> RegistryHive::QueryValue(RegistryKey key, const std::string& name)
{
    const auto open = open_.find(key);
    if (open == open_.end()) return std::nullopt;
    Hive hive = LoadIntact(path_);
    HiveKey* section = FindSection(hive, SplitPath(open->second));
    // A key that exists just as the parent of others has no section and so no values.
    if (!section) return std::nullopt;
    for (HiveValue& value : section->values)
        if (SameName(value.name, name)) return std::move(value.value);
    return std::nullopt;
}

bool RegistryHive::SetValue(RegistryKey key, const std::string& name, const RegistryValue& value)
{
    const auto open = open_.find(key);
    // An unknown or closed handle fails, and so does a name with a line break, which would split
    // the value's line.
    if (open == open_.end() || HasControlCharacter(name)) return false;
    Hive hive = LoadIntact(path_);
    const std::vector<std::string> parts = SplitPath(open->second);
    if (!KeyExists(hive, parts)) return false;  // removed since it was opened

    // Going through UTF-16 and back makes the name well-formed UTF-8, which the parser demands of
    // each line.
    HiveValue stored{platform::Utf16ToUtf8(platform::Utf8ToUtf16(name)), value};
    if (value.type == RegistryType::String) {
        // Only well-formed UTF-8 goes into the file, so that it stays readable.
        const std::string text = platform::Utf16ToUtf8(
            platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size())));
        stored.value.data.assign(text.begin(), text.end());
    }
    // SectionFor adds a section when the key has been known just as a parent until now.
    PutValue(SectionFor(hive, parts), std::move(stored));
    return Save(path_, TemporaryPath(), hive);
}

}  // namespace platform
