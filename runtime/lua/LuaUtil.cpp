/*
 * Gathers the static helpers used by Lua and the runtime: number conversion, scene lookup,
 * preferences, text encoding, file location and loading. For scripts, LuaModulePath makes a
 * relative path, GetLuaRealPath turns it into a location plus a kind, and LoadLuaBytes reads and
 * decodes what is there. In the default rule kind 1 means the package, 2 a file on disk and 0 a
 * refused name. Optional hooks in services() take over or extend these steps, and callers test a
 * hook before using it because it may be unset.
 */
#include "runtime/lua/LuaUtil.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Random.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/SafeFile.h"
#include "foundation/AndroidUtil.h"
#include "foundation/CommonUtil.h"
#include "foundation/DesCipher.h"
#include "foundation/DevSwitch.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "foundation/NotchUtil.h"
#include "runtime/lua/LuaManager.h"

namespace ZenthoLua {
namespace fs = std::filesystem;
using Zentho::util::LoggerHelper;

namespace {

// The error_code overload reports a file system failure as "not there" instead of throwing. A
// folder does not count as existing.
bool Exists(const std::string& p) {
    std::error_code ec;
    return !p.empty() && fs::is_regular_file(p, ec);
}

std::optional<Bytes> ReadWhole(const std::string& p) {
    // A missing file ends here without a log line; only a file that exists but cannot be read
    // reaches the error log.
    if (!Exists(p)) return std::nullopt;
    std::string error;
    auto bytes = Engine::SafeFile::ReadBytes(p, Engine::SafeFile::ReadKind::Asset, &error);
    if (!bytes && !error.empty()) LoggerHelper::Error(error, false);
    return bytes;
}

std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    // Text made of blanks only has no first character to keep, and substr with npos would throw,
    // so it is answered as an empty string.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The whole trimmed text must be one integer: " +42 " gives 42, while "4.2", "12a" and "" throw
// std::invalid_argument. A number too big for T, such as "3000000000" for 32 bits, throws
// std::out_of_range.
template <class T>
T ParseInteger(const std::string& text) {
    std::string t = Trim(text);
    std::size_t start = (!t.empty() && t[0] == '+') ? 1 : 0;
    T v{};
    auto [p, ec] = std::from_chars(t.data() + start, t.data() + t.size(), v);
    if (ec == std::errc::result_out_of_range) throw std::out_of_range("value out of range: " + text);
    if (start == t.size() || ec != std::errc() || p != t.data() + t.size())
        throw std::invalid_argument("input string was not in a correct format: " + text);
    return v;
}

template <class T>
T RoundToInteger(double d) {
    // Halves go to the even neighbour.
    double r = std::nearbyint(d);
    // The upper limit is written as the negated minimum because the largest 64-bit integer has no
    // exact double, whereas 2^63 does. For 32 bits, 2147483647.4 rounds to 2147483647 and passes,
    // and 2147483648 throws. NaN and infinities stop at isfinite.
    if (!std::isfinite(r) || r < static_cast<double>(std::numeric_limits<T>::min()) ||
        r >= -static_cast<double>(std::numeric_limits<T>::min()))
        throw std::out_of_range("value was either too large or too small");
    return static_cast<T>(r);
}

// Tries the outside folder if its switch is on, then a stored copy under the data root, then the
// package, and reports through kind which one was chosen.
std::string DefaultLuaRealPath(const std::string& path, int& kind) {
    // A name that leaves its folder is no Lua file of ours on any road.
    if (!Zentho::util::IsSafeRelativePath(path)) {
        kind = 0;
        return {};
    }
    const std::string root = Zentho::util::FileUtilNew::GetPersisitPath();
    if (Zentho::util::DevSwitch(Zentho::Sys::LocalConfig::useOutsideLua, "useOutsideLua")) {
        kind = 2;
        std::string outside = root + "/res/" + path;
        bool exist = Exists(outside);
        LoggerHelper::Debug("GetLuaRealPath-get outside lua:" + outside +
                            ",exist:" + (exist ? "True" : "False"));
        // A missing outside copy is no failure: the search goes on and kind is set again below.
        if (exist) return outside;
    }
    // Stand-in until the version database answers: a stored copy under the data root wins, else the
    // package.
    std::string stored = root + "/" + path;
    // With an empty root the joined path would start at the file system's root, so the stored copy
    // is then not considered.
    if (!root.empty() && Exists(stored)) {
        kind = 2;
        return stored;
    }
    // Nothing checks that the package holds the file; a missing one shows only when the location
    // is read.
    kind = 1;
    return "jar://" + path;
}

}  // namespace

LuaServices& LuaUtil::services() {
    // Built on first use, so hooks can be set at any point of start-up. The reference is to the
    // one shared object, so a hook set through it is seen by later calls everywhere.
    static LuaServices s;
    return s;
}

std::int32_t LuaUtil::Int(const NumberOrText& v) {
    // Numbers are rounded but text is not: 2.5 gives 2 and 3.5 gives 4 in the default rounding
    // mode, while the text "2.5" throws.
    if (auto* d = std::get_if<double>(&v)) return RoundToInteger<std::int32_t>(*d);
    return ParseInteger<std::int32_t>(std::get<std::string>(v));
}

std::int64_t LuaUtil::Long(const NumberOrText& v) {
    // A double holds whole numbers exactly only up to 2^53, so larger ids keep their last digits
    // only when passed as text.
    if (auto* d = std::get_if<double>(&v)) return RoundToInteger<std::int64_t>(*d);
    return ParseInteger<std::int64_t>(std::get<std::string>(v));
}

float LuaUtil::Float(const NumberOrText& v) {
    double d;
    if (auto* p = std::get_if<double>(&v)) {
        d = *p;
    } else {
        std::string t = Trim(std::get<std::string>(v));
        // std::from_chars reads '.' as the decimal point whatever the locale. Characters left over
        // make the input invalid, so "1.5x" throws instead of giving 1.5.
        auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
        if (t.empty() || ec != std::errc() || ptr != t.data() + t.size())
            throw std::invalid_argument("input string was not in a correct format: " +
                                        std::get<std::string>(v));
    }
    // Narrows to float first, then rounds to two decimals: 3.14159 becomes 314.159, 314 and 3.14.
    // Halves go to the even neighbour by default, so 0.125 becomes 12.5, 12 and 0.12.
    double single = static_cast<float>(d);
    return static_cast<float>(std::nearbyint(single * 100.0) / 100.0);
}

int LuaUtil::RandomInt(int min, int max) {
    return Engine::Random::Range(min, max);
}
float LuaUtil::Random(float min, float max) {
    return Engine::Random::Range(min, max);
}

std::string LuaUtil::Uid(const std::string& s) {
    // Keeps what follows the last underscore: "a_b_42" gives "42", "42" stays whole and "a_" gives
    // an empty string.
    auto pos = s.rfind('_');
    return pos == std::string::npos ? s : s.substr(pos + 1);
}

std::int64_t LuaUtil::GetTime() {
    using namespace std::chrono;
    // This is wall-clock time, so it can jump either way when the device clock is changed;
    // measured intervals may come out negative.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool LuaUtil::IsNumeric(const std::optional<std::string>& s) {
    if (!s || s->empty()) return false;
    const char* p = s->data();
    std::int32_t i = 0, n = static_cast<std::int32_t>(s->size());
    while (i < n) {
        UChar32 c;
        // Advances i past one code point and sets c negative on malformed UTF-8, so broken text is
        // answered as not numeric.
        U8_NEXT(p, i, n, c);
        // Characters outside the 16-bit range are two units, neither of them a number.
        if (c < 0 || c > 0xFFFF) return false;
        auto type = u_charType(c);
        // Goes by Unicode number classes, not by ASCII digits: a Roman numeral sign or a one-half
        // sign passes, '-' and '.' do not. A true answer therefore does not promise that Int can
        // parse the text.
        if (type != U_DECIMAL_DIGIT_NUMBER && type != U_LETTER_NUMBER && type != U_OTHER_NUMBER) return false;
    }
    return true;
}

bool LuaUtil::IsNumber(const std::string& s) {
    // An empty string never enters the loop and counts as a number, unlike in IsNumeric. Only
    // ASCII digits pass, so "-5" is refused.
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

Engine::Component* LuaUtil::GetOrCreate(Engine::SceneObject& obj, const std::string& typeName) {
    // An existing component is returned as it is, so repeated calls do not pile up duplicates.
    if (auto* c = obj.GetComponent(typeName)) return c;
    return obj.AddComponent(typeName);
}

Engine::SceneObject* LuaUtil::Child(const Engine::Transform& t, const std::string& path) {
    Engine::Transform* c = t.Find(path);
    return c ? c->sceneObject() : nullptr;
}

Engine::SceneObject* LuaUtil::Child(const Engine::Transform& t, int index) {
    Engine::Transform* c = t.Child(index);
    return c ? c->sceneObject() : nullptr;
}

Engine::SceneObject* LuaUtil::Peer(const Engine::Transform& t, const std::string& path) {
    Engine::Transform* parent = t.parent();
    // A root has no parent and so no peers. Otherwise the path is resolved from the parent, which
    // makes a sibling's plain name enough.
    if (!parent) return nullptr;
    return Child(*parent, path);
}

void LuaUtil::ClearChild(Engine::Transform* t) {
    if (!t) return;
    // Runs from the last child to the first, so the remaining indexes stay valid whether a
    // destroyed child leaves the list at once or later.
    for (int i = t->childCount() - 1; i >= 0; --i) Engine::Object::Destroy(t->Child(i)->sceneObject());
}

Engine::Component* LuaUtil::GetInParent(const Engine::Transform& t, const std::string& typeName) {
    // The search includes t itself and then climbs, so the nearest match wins.
    for (const Engine::Transform* p = &t; p; p = p->parent())
        if (auto* c = p->sceneObject()->GetComponent(typeName)) return c;
    return nullptr;
}

Engine::Component* LuaUtil::AddComponent(Engine::SceneObject& obj, const std::string& assembly,
                                         const std::string& className) {
    // Only types of the fixed registry can be added by name.
    std::string full = assembly.empty() ? className : assembly + "." + className;
    // The qualified name is tried first, for example "UI.Button" from "UI" and "Button"; if the
    // registry does not know it, the bare class name is used.
    if (Engine::ComponentRegistry::FindType(full)) return obj.AddComponent(full);
    return obj.AddComponent(className);
}

void LuaUtil::PrepareFont(Engine::Text& text, const std::string& str, int size) {
    if (text.font) text.font->RequestCharactersInTexture(str, size, text.fontStyle);
}

void LuaUtil::SetColdMask(Engine::Image* image, int fillMethod) {
    if (!image) return;
    image->type = Engine::Image::Type::Filled;
    image->fillMethod = static_cast<Engine::Image::FillMethod>(fillMethod);
}

void LuaUtil::UnloadAsset(Engine::Object* obj) {
    if (obj && services().unloadAsset) services().unloadAsset(obj);
}

void LuaUtil::SetBackgroundLoadingPriority(int priority) {
    Engine::Application::backgroundLoadingPriority =
        static_cast<Engine::Application::ThreadPriority>(priority);
}

std::string LuaUtil::Encode(const std::string& text) {
    // The length is passed explicitly, so zero bytes inside the string are encoded too.
    return Zentho::util::des::Base64Encode(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string LuaUtil::Decode(const std::string& base64) {
    auto bytes = Zentho::util::des::Base64Decode(base64);
    return std::string(bytes.begin(), bytes.end());
}

std::string LuaUtil::HashToMD5Hex(const std::string& text) {
    return Zentho::util::CommonUtil::Md5Sum(text);
}

std::string LuaUtil::md5file(const std::string& path) {
    try {
        return Zentho::util::CommonUtil::Md5File(path);
    } catch (const std::exception& e) {
        // Callers see one exception type with a fixed prefix; the original type is lost and only
        // its message survives.
        throw std::runtime_error(std::string("md5file() fail, error:") + e.what());
    }
}

std::int32_t LuaUtil::GetInt(const std::string& key) {
    // Reads, writes and deletions all map the name through GetKey, so a key used in one of them
    // refers to the same entry in the others.
    return Engine::PreferenceStore::GetInt(GetKey(key));
}
std::string LuaUtil::GetString(const std::string& key) {
    return Engine::PreferenceStore::GetString(GetKey(key));
}
bool LuaUtil::HasKey(const std::string& key) {
    return Engine::PreferenceStore::HasKey(GetKey(key));
}

void LuaUtil::SetInt(const std::string& key, std::int32_t value) {
    // Any earlier entry under the mapped key is dropped before the new value is written, whichever
    // setter stored it.
    Engine::PreferenceStore::DeleteKey(GetKey(key));
    Engine::PreferenceStore::SetInt(GetKey(key), value);
}

void LuaUtil::SetString(const std::string& key, const std::string& value) {
    Engine::PreferenceStore::DeleteKey(GetKey(key));
    Engine::PreferenceStore::SetString(GetKey(key), value);
}

void LuaUtil::RemoveData(const std::string& key) {
    Engine::PreferenceStore::DeleteKey(GetKey(key));
}
void LuaUtil::copyText(const std::string& text) {
    Zentho::util::AndroidUtil::CopyLabelText(text);
}

std::string LuaUtil::LuaModulePath(const std::string& moduleName) {
    std::string name = moduleName;
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The suffix must go before dots become slashes, or "main.lua" would end as "main/lua". The
    // lowered copy serves only this test, so the name keeps its case: "UI.Main.LUA" gives
    // "lua/UI/Main.lua".
    if (lower.size() >= 4 && lower.ends_with(".lua")) name.resize(name.rfind('.'));
    for (char& c : name)
        if (c == '.') c = '/';
    return "lua/" + name + ".lua";
}

std::string LuaUtil::LuaPath(const std::string& moduleName, int& kind) {
    // A hook that leaves kind untouched thus reports a plain file.
    kind = 2;
    return GetLuaRealPath(LuaModulePath(moduleName), kind);
}

std::string LuaUtil::GetLuaRealPath(const std::string& path, int& kind) {
    // An installed hook replaces the default search entirely and is then the one to report kind.
    if (services().getLuaRealPath) return services().getLuaRealPath(path, kind);
    return DefaultLuaRealPath(path, kind);
}

std::string LuaUtil::GetRealPath(const std::string& path) {
    if (services().getRealPath) return services().getRealPath(path);
    int kind = 0;
    return GetLuaRealPath(path, kind);
}

// Takes a relative path such as "lua/ui/Main.lua", not a module name, because LuaModulePath is not
// applied here.
std::optional<Bytes> LuaUtil::LoadLuaBytes(const std::string& path) {
    int kind = 0;
    std::string location = GetLuaRealPath(path, kind);
    std::optional<Bytes> bytes;
    if (!location.starts_with("jar://")) {
        // A refused name arrives as an empty location, fails this test and is logged like a
        // missing file.
        if (!Exists(location)) {
            LoggerHelper::Error("failed to read file:" + path + ",path:" + location, true);
            return std::nullopt;
        }
        bytes = ReadWhole(location);
    } else {
        std::string inner = location.substr(6);
        if (Zentho::Sys::LocalConfig::isPAD)
            bytes = services().padLoad ? services().padLoad(inner) : std::nullopt;
        else
            bytes = Zentho::util::AndroidUtil::ReadAssetFile(inner);
    }
    if (!bytes) return std::nullopt;
    // Only package content goes through the resource decoder, and only when a key is present. The
    // Lua decoder then runs on either kind, after it.
    if (kind == 1 && services().resEncryptKey && !services().resEncryptKey().empty() && services().decodeRes)
        bytes = services().decodeRes(std::move(*bytes));
    if (services().decodeLua) return services().decodeLua(std::move(*bytes), location, false);
    return bytes;
}

Bytes LuaUtil::ReadFile(const std::string& path) {
    auto bytes = LoadLuaBytes(path);
    // For callers that cannot go on without the file: absence becomes an exception instead of an
    // empty optional.
    if (!bytes) throw std::runtime_error("failed to read file:" + path);
    return *bytes;
}

std::optional<std::string> LuaUtil::GetFileText(const std::string& path) {
    // The path is used as given, with no location search and no decoding.
    auto bytes = ReadWhole(path);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::string LuaUtil::GetRelativePath() {
    return "file://" + Engine::Application::streamingAssetsPath() + "/";
}

std::string LuaUtil::AppContentPath() {
    // On Android the assets sit inside the package archive, so the answer is a URL into it and not
    // a folder that file functions could open.
    switch (Engine::Application::platform()) {
        case Engine::RuntimePlatform::Android:
            return "jar:file://" + Engine::Application::dataPath() + "!/assets/";
        case Engine::RuntimePlatform::IPhonePlayer:
            return Engine::Application::dataPath() + "/Raw/";
        default:
            return Engine::Application::dataPath() + "/StreamingAssets/";
    }
}

std::string LuaUtil::SearchLuaPath(const std::string& fileName) {
    std::string last = fileName;
    for (const auto& folder : luaPaths) {
        // Folders are tried in the order they were added. If none holds the file, the last
        // candidate is still returned: with "a/" and "b/", a missing "x.lua" gives "b/x.lua". A
        // non-empty answer is thus no proof that the file exists.
        last = folder + fileName;
        if (Exists(last)) return last;
    }
    return last;
}

void LuaUtil::AddLuaPath(const std::string& folder) {
    for (const auto& p : luaPaths)
        if (p == folder) return;
    // SearchLuaPath joins folder and name without a separator, so the slash is added here.
    luaPaths.push_back(folder.ends_with("/") ? folder : folder + "/");
}

void LuaUtil::RemoveLuaPath(const std::string& folder) {
    std::erase(luaPaths, folder);
}

std::string LuaUtil::LuaWrapPath() {
    return Engine::Application::dataPath() + "/Source/Generate/";
}

// Answers 0 outside the editor or when both folders are in order, -1 for missing streaming assets
// or file list, -2 for missing generated wrappers. The assets are tested first, so -1 hides a -2.
int LuaUtil::CheckRuntimeFile() {
    if (!Engine::Application::isEditor()) return 0;
    std::error_code ec;
    const std::string streaming = Engine::Application::streamingAssetsPath();
    if (!fs::is_directory(streaming, ec) || fs::is_empty(streaming, ec) || !Exists(streaming + "/files.txt"))
        return -1;
    const std::string wrap = LuaWrapPath();
    if (!fs::is_directory(wrap, ec) || fs::is_empty(wrap, ec)) return -2;
    return 0;
}

void LuaUtil::Log(const std::string& text) {
    LoggerHelper::Debug(text, false);
}
void LuaUtil::LogWarning(const std::string& text) {
    LoggerHelper::Warning(text, true);
}
void LuaUtil::LogError(const std::string& text, bool) {
    LoggerHelper::Error(text, true);
}
void LuaUtil::reportBIData(const std::string& text) {
    LoggerHelper::reportData(text);
}

Engine::SceneObject* LuaUtil::LoadAsset(const std::any& bundle, const std::string& name) {
    return services().loadAsset ? services().loadAsset(bundle, name) : nullptr;
}

Engine::SceneObject* LuaUtil::LoadPrefab(const std::string& name) {
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto slash = name.rfind('/');
    // Only the bundle path is lowered; the asset name keeps its case. "UI/Main/MainView" loads
    // "MainView" from "prefab/ui/main/mainview.vexa3d".
    std::string asset = (slash == std::string::npos || slash == 0) ? name : name.substr(slash + 1);
    return services().loadUI ? services().loadUI("prefab/" + lower + ".vexa3d", asset) : nullptr;
}

void LuaUtil::ClearMemory() {
    // Lua collects first, so that assets held only by dead Lua objects can be let go before the
    // unused ones are unloaded.
    if (LuaManager* host = LuaManager::Instance()) host->LuaGC();
    if (services().unloadUnusedAssets) services().unloadUnusedAssets();
}

void LuaUtil::SetBuglyKey(const std::string& key, const std::string& value) {
    if (services().setBuglyData) services().setBuglyData(key, value);
}

void LuaUtil::SetSilentDownRate(int rate) {
    if (services().setSilentDownRate) services().setSilentDownRate(rate);
}

bool LuaUtil::NetAvailable() {
    return Engine::DeviceInfo::Get().internetReachability != Engine::NetworkReachability::NotReachable;
}

bool LuaUtil::IsWifi() {
    return Engine::DeviceInfo::Get().internetReachability ==
           Engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

bool LuaUtil::isApplePlatform() {
    auto p = Engine::Application::platform();
    return p == Engine::RuntimePlatform::IPhonePlayer || p == Engine::RuntimePlatform::OSXPlayer ||
           p == Engine::RuntimePlatform::OSXEditor;
}

void LuaHelper::GameObjectSendMessage(Engine::SceneObject& obj, const std::string& method,
                                      const std::any& value, bool needReceiver) {
    obj.SendMessage(method, value, needReceiver);
}

int LuaHelper::GetNotchHeight() {
    // A separate flag marks the cached value because 0 is a valid height. The notch is measured
    // once, so later changes are not picked up.
    if (!hasGetNotchHeight) {
        float y = Zentho::util::NotchUtil::GetNotchSize().y;
        // Fractions are cut downwards, 44.8 to 44, and a zero or negative size counts as no notch.
        realNotchHeight = y > 0 ? static_cast<int>(std::floor(y)) : 0;
        hasGetNotchHeight = true;
    }
    return realNotchHeight;
}

std::optional<std::string> LuaHelper::GetTextContent(const std::string& bundle, const std::string& asset) {
    return LuaUtil::services().luaLoadText ? LuaUtil::services().luaLoadText(bundle, asset) : std::nullopt;
}

std::optional<Bytes> LuaHelper::GetBytes(const std::string& bundle, const std::string& asset) {
    return LuaUtil::services().loadAssetBytes ? LuaUtil::services().loadAssetBytes(bundle, asset)
                                              : std::nullopt;
}

// Cuts the bytes into consecutive cells of count bytes, row by row. With width 2, height 2 and
// count 3 it needs 12 bytes, and key 10001, row 1 column 1, gets bytes 9 to 11.
std::optional<std::map<int, Bytes>> LuaHelper::ByteGrid(const Bytes& bytes, int width, int height,
                                                        int count) {
    if (width < 0 || height < 0 || count < 0)
        throw std::invalid_argument("GetByteList: width, height and count must not be negative");
    // Keys are row * 10000 + column: a wider row would land on the next row's keys, and the last key must
    // fit an int.
    if (width > 10000 || (height > 0 && (height - 1) > (std::numeric_limits<int>::max() - 9999) / 10000))
        throw std::out_of_range("GetByteList: a grid of " + std::to_string(width) + " x " +
                                std::to_string(height) + " does not fit the row * 10000 + column keys");
    // The check above lets the row index reach 214747, whose last possible key 2147479999 still
    // fits an int.
    std::size_t need = 0;
    // Where size_t has 32 bits the product could wrap to a small number and slip past the length
    // test below.
    if (__builtin_mul_overflow(static_cast<std::size_t>(width), static_cast<std::size_t>(height), &need) ||
        __builtin_mul_overflow(need, static_cast<std::size_t>(count), &need))
        return std::nullopt;  // more bytes than any asset holds
    // Short data gives no grid at all rather than a partial one, while surplus bytes at the end
    // are ignored.
    if (bytes.empty() || bytes.size() < need) return std::nullopt;
    std::map<int, Bytes> grid;
    std::size_t at = 0;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            grid[row * 10000 + col] = Bytes(bytes.begin() + at, bytes.begin() + at + count);
            at += count;
        }
    return grid;
}

std::optional<std::map<int, Bytes>> LuaHelper::GetByteList(const std::string& bundle,
                                                           const std::string& asset, int width, int height,
                                                           int count) {
    // The asset is fetched before the sizes are checked, so a missing asset answers with an empty
    // optional even when width, height or count is invalid.
    auto bytes = GetBytes(bundle, asset);
    if (!bytes) return std::nullopt;
    return ByteGrid(*bytes, width, height, count);
}

}  // namespace ZenthoLua
