/*
 * Most of these helpers are stateless conversions that report bad input by throwing, while the
 * reflective getter answers nullopt instead. Three pieces of state live in function-local statics,
 * built on first use: the decryption key, the hook table and the lock behind the record file
 * names. SetKey has to run before Decrypt, which otherwise hands its input back unchanged.
 * Reflective writes look up the field's kind, convert the value to it and only then store. Device
 * and channel calls go through the hook table and fall back to a default when a hook is empty.
 */
#include "foundation/CommonUtil.h"

#include <fcntl.h>
#include <nettle/md5.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/platform/SafeFile.h"
#include "foundation/AndroidUtil.h"
#include "foundation/DesCipher.h"
#include "foundation/StringTools.h"
#include "foundation/Utf16Text.h"
#include "foundation/UtilLog.h"

namespace Zentho::util {
namespace {

// Writes the high half of each byte first, so 0xAF becomes "af".
std::string Hex(const uint8_t (&digest)[MD5_DIGEST_SIZE]) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out(32, '0');
    for (size_t i = 0; i < MD5_DIGEST_SIZE; ++i) {
        out[2 * i] = hex[digest[i] >> 4];
        out[2 * i + 1] = hex[digest[i] & 15];
    }
    return out;
}

// The same key as text and as bytes. SetKey replaces both together, and Decrypt tests the text but
// deciphers with the bytes.
struct KeyState {
    std::string encryptKey;
    std::vector<uint8_t> key;
};
KeyState& Keys() {
    static KeyState k;
    return k;
}

// Covers the ASCII blanks only, whatever the locale.
bool IsWs(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimWs(std::string_view s) {
    while (!s.empty() && IsWs(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsWs(s.back())) s.remove_suffix(1);
    return s;
}

// The whole trimmed text must be a decimal number: " +12 " gives 12, while "12a", an empty text or
// a value outside int32 throws.
int32_t ParseInt32(std::string_view s) {
    s = TrimWs(s);
    // std::from_chars does not accept a leading plus.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    if (s.empty() || ec != std::errc{} || p != s.data() + s.size())
        throw std::invalid_argument("Input string was not in a correct format.");
    return v;
}

// Parses into an unsigned value, so a minus sign is refused along with any other character that is
// not a hex digit.
int HexByte(std::string_view pair) {
    pair = TrimWs(pair);
    unsigned v = 0;
    auto [p, ec] = std::from_chars(pair.data(), pair.data() + pair.size(), v, 16);
    if (pair.empty() || ec != std::errc{} || p != pair.data() + pair.size() || v > 255)
        throw std::invalid_argument("Could not find any recognizable digits.");
    return static_cast<int>(v);
}

// Conversions of the platform's standard converter: numbers between numeric kinds, texts to numbers.
ObjValue ConvertTo(FieldKind kind, const ObjValue& v) {
    // Follows the same rules as ParseInt32: blanks and one plus are dropped, and leftover
    // characters throw. std::from_chars ignores the locale, so the decimal separator is always a
    // point.
    auto textToDouble = [](const std::string& s) {
        std::string_view t = TrimWs(s);
        if (!t.empty() && t.front() == '+') t.remove_prefix(1);
        double d = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
        if (t.empty() || ec != std::errc{} || p != t.data() + t.size())
            throw std::invalid_argument("Input string was not in a correct format.");
        return d;
    };
    switch (kind) {
        case FieldKind::Text:
            if (auto* s = std::get_if<std::string>(&v)) return *s;
            if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
            if (auto* d = std::get_if<double>(&v)) return StringTools::ToText(*d);
            if (auto* b = std::get_if<bool>(&v)) return std::string(*b ? "True" : "False");
            // Null becomes an empty text here, whereas the other kinds throw for it.
            return std::string();
        case FieldKind::Int:
            if (auto* i = std::get_if<int64_t>(&v)) return *i;
            if (auto* d = std::get_if<double>(&v)) {
                // NaN and the infinities have no integer form.
                if (!std::isfinite(*d)) throw std::overflow_error("Value was either too large or too small.");
                // In the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5
                // gives 4.
                return static_cast<int64_t>(std::nearbyint(*d));  // banker's rounding, like the platform
            }
            if (auto* b = std::get_if<bool>(&v)) return int64_t{*b ? 1 : 0};
            // Text is held to the int32 range, although an int64 value passes through whole.
            if (auto* s = std::get_if<std::string>(&v)) return static_cast<int64_t>(ParseInt32(*s));
            throw std::invalid_argument("Null object cannot be converted to a value type.");
        case FieldKind::Double:
            if (auto* d = std::get_if<double>(&v)) return *d;
            if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
            if (auto* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
            if (auto* s = std::get_if<std::string>(&v)) return textToDouble(*s);
            throw std::invalid_argument("Null object cannot be converted to a value type.");
        case FieldKind::Bool:
            if (auto* b = std::get_if<bool>(&v)) return *b;
            if (auto* i = std::get_if<int64_t>(&v)) return *i != 0;
            if (auto* d = std::get_if<double>(&v)) return *d != 0;
            if (auto* s = std::get_if<std::string>(&v)) {
                // Case is ignored, so the "True" and "False" written by the Text case convert
                // back. Numeric texts such as "1" are refused.
                std::string t(TrimWs(*s));
                for (auto& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (t == "true") return true;
                if (t == "false") return false;
                throw std::invalid_argument("String was not recognized as a valid Boolean.");
            }
            throw std::invalid_argument("Null object cannot be converted to a value type.");
    }
    // Reached only when kind holds a value outside the enum.
    throw std::invalid_argument("unknown field kind");
}

}  // namespace

// Returns the live table, so assigning to an entry changes later calls. The initialisers below
// follow the member order of Hooks and must be kept in step with it.
CommonUtil::Hooks& CommonUtil::hooks() {
    // The device calls go to the device bridge; the channel facade installs getPermission itself.
    static Hooks h{[] { AndroidUtil::ExitGame(); },
                   [] { return AndroidUtil::GetVersionName(); },
                   [] { return AndroidUtil::GetMemInfo(); },
                   {}};
    return h;
}

// One mutex serves every Record type, because the GetLocalEncryptPath template locks this same
// object in each instantiation.
std::mutex& CommonUtil::lockObj() {
    static std::mutex m;
    return m;
}

std::string CommonUtil::Md5Sum(std::string_view text) {
    return Md5Sum(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string CommonUtil::Md5Sum(std::span<const uint8_t> bytes) {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, bytes.size(), bytes.data());
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    return Hex(digest);
}

// Feeds the file to the digest in blocks of 8192 bytes, so memory use does not grow with file
// size.
std::string CommonUtil::Md5File(const std::string& path) {
    std::string error;
    // release() takes the descriptor away from its owner, so each way out below has to close it.
    const int fd = Engine::SafeFile::OpenForRead(
                       path, Engine::SafeFile::ReadCap(Engine::SafeFile::ReadKind::Archive), &error)
                       .release();
    if (fd < 0)
        throw std::runtime_error("Could not open file \"" + path +
                                 "\": " + (error.empty() ? std::string(std::strerror(errno)) : error));
    md5_ctx ctx;
    md5_init(&ctx);
    std::array<uint8_t, 8192> buf;
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the read before any data arrived; the same read is tried again.
            if (errno == EINTR) continue;
            // Saved first because close may overwrite errno before the message is built.
            const int err = errno;
            ::close(fd);
            throw std::runtime_error("Could not read file \"" + path + "\": " + std::strerror(err));
        }
        md5_update(&ctx, static_cast<size_t>(n), buf.data());
    }
    ::close(fd);
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    return Hex(digest);
}

// The view of refused characters is given an explicit length of 3; without it the zero byte would
// end the list and not be searched for.
std::string CommonUtil::GetLocalEncryptPath(std::string_view resourceId) {
    if (resourceId.empty()) throw std::out_of_range("resource id is empty");
    // Ids come from version lists and scripts: one that could climb out of the store folder is refused.
    if (resourceId == "." || resourceId == ".." ||
        resourceId.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
        throw std::invalid_argument("resource id is not a plain name: " + std::string(resourceId));
    // Files are grouped in folders by first character: "abc" becomes "a/abc".
    return std::string(resourceId.substr(0, 1)).append("/").append(resourceId);
}

// A key that is not empty is padded with spaces or cut to 8 UTF-16 units, so "abc" gains five
// spaces. An empty key stays empty, which switches decryption off.
void CommonUtil::SetKey(std::string_view k) {
    auto& s = Keys();
    std::string key(k);
    if (!key.empty()) {
        std::u16string u = Utf8ToUtf16(key);
        if (u.size() < 8) u.append(8 - u.size(), u' ');
        if (u.size() > 8) u.resize(8);
        key = Utf16ToUtf8(u);
    }
    s.encryptKey = key;
    s.key.assign(key.begin(), key.end());
}

// Refers to the stored text itself, so its content changes with the next SetKey.
const std::string& CommonUtil::encryptKey() {
    return Keys().encryptKey;
}

std::string CommonUtil::Decrypt(std::string_view text) {
    auto& s = Keys();
    if (s.encryptKey.empty()) return std::string(text);
    // The input spells the Base64 slash as an underscore; it is put back on a copy before
    // decoding.
    std::string b64(text);
    for (char& c : b64)
        if (c == '_') c = '/';
    static constexpr std::array<uint8_t, 8> vk{};
    const auto plain = des::CbcDecrypt(s.key, vk, des::Base64Decode(b64));
    // Decrypted bytes need not be valid UTF-8, so they are sanitised before being returned as
    // text.
    return SanitizeUtf8(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
}

// Takes bare RRGGBB digits and ignores anything after the sixth: "ff8000" gives 1, 128/255 (about
// 0.5) and 0. Alpha is fixed at 1.
Engine::Color CommonUtil::HexToColor(std::string_view text) {
    if (text.size() < 6) throw std::out_of_range("colour text shorter than six characters");
    return Engine::Color{HexByte(text.substr(0, 2)) / 255.0f, HexByte(text.substr(2, 2)) / 255.0f,
                         HexByte(text.substr(4, 2)) / 255.0f, 1.0f};
}

// A field wins over a property of the same name. Exceptions from the object are swallowed, so
// callers cannot tell a failed getter from an unknown name.
std::optional<ObjValue> CommonUtil::getObjectValue(std::string_view name, const IReflectObject* obj) {
    try {
        if (!obj) return std::nullopt;
        if (auto v = obj->GetField(name)) return v;
        return obj->GetProperty(name);
    } catch (...) {
        return std::nullopt;
    }
}

// Works on fields only, with no fallback to properties. A failed conversion throws before SetField
// runs, leaving the object as it was.
void CommonUtil::setObjectValue(std::string_view name, IReflectObject* obj, const ObjValue& value) {
    if (!obj) throw std::invalid_argument("Object reference not set to an instance of an object.");
    const auto kind = obj->FieldType(name);
    if (!kind) throw std::invalid_argument("no public field named " + std::string(name));
    obj->SetField(name, ConvertTo(*kind, value));
}

// Occupations 1 and 2 accept every property. Only 15 and 16 are restricted for the rest: 3 and 4
// may use 15 but not 16, so (3, 15) is true and (3, 16) is false.
bool CommonUtil::properlyToOccupation(int32_t occupation, int32_t property) {
    if (occupation == 1 || occupation == 2) return true;
    if (property != 15 && property != 16) return true;
    return property == 15 && (occupation == 3 || occupation == 4);
}

// Four comma-separated parts hold one id per occupation, so "10,20,30,40" with occupation 3 gives
// 30. Any other count is parsed as a single number: "10" ignores the occupation and "10,20"
// throws.
int32_t CommonUtil::getIdByOccupy(std::string_view ids, int32_t occupation) {
    std::vector<std::string_view> parts;
    size_t pos = 0;
    for (;;) {
        size_t c = ids.find(',', pos);
        // Empty parts are kept, so "1,,3,4" still counts as four and fails only when the empty one
        // is chosen.
        parts.push_back(ids.substr(pos, c == std::string_view::npos ? std::string_view::npos : c - pos));
        if (c == std::string_view::npos) break;
        pos = c + 1;
    }
    if (parts.size() == 4) {
        if (occupation < 1 || occupation > 4) throw std::out_of_range("occupation outside 1..4");
        return ParseInt32(parts[static_cast<size_t>(occupation - 1)]);
    }
    return ParseInt32(ids);
}

// Logs on failure and hands the condition back, so the call can stand inside an if; execution
// continues either way.
bool CommonUtil::Verify(bool condition, const std::string& text) {
    if (!condition) detail::UtilLogError(text, true);
    return condition;
}

std::shared_ptr<Engine::Sprite> CommonUtil::LoadImage(const std::shared_ptr<Engine::Texture>& texture,
                                                      std::span<const uint8_t> bytes) {
    if (!texture || !texture->LoadImage(bytes)) return nullptr;
    // The size is read after the decode so that the rectangle matches the loaded picture.
    const Engine::Rect rect{0, 0, static_cast<float>(texture->width()),
                            static_cast<float>(texture->height())};
    return Engine::Sprite::Create(texture, rect, Engine::Vec2{0, 0});
}

void CommonUtil::ApplicationQuit() {
    // Calling an empty std::function would throw, so a cleared hook turns this into a no-op.
    if (hooks().exitGame) hooks().exitGame();
}

std::string CommonUtil::GetAppVersionName() {
    return hooks().versionName ? hooks().versionName() : std::string();
}

bool CommonUtil::GetPermission(const std::string& permission) {
    // Without a channel facade there is no controller to ask, which answers true.
    return hooks().getPermission ? hooks().getPermission(permission, std::string()) : true;
}

void CommonUtil::ShowMemInfo(std::string_view) {
    // The text the hook returns is dropped, so any visible effect has to come from the hook
    // itself.
    if (hooks().memInfo) (void)hooks().memInfo();
}

}  // namespace Zentho::util
