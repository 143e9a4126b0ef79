/*
 * Builds GET URLs from argument pairs, keeps the requests in a table by key and raises
 * WWW_CALL_BACK when one is done. The Require methods and DisposeExistWWW put their work in two
 * waiting lists; OnUpdate applies drops, then starts, then polls the table, so an event handler
 * may start or drop requests during the walk. The state is one process-wide struct without a lock,
 * so calls must not overlap with OnUpdate on another thread. The DES helpers and HTTP-DNS settings
 * at the end share none of that state.
 */
#include "net/CSWWWMgr.h"

#include <nettle/des.h>

#include <algorithm>
#include <any>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "engine/core/EnvSetting.h"
#include "foundation/CommonUtil.h"
#include "foundation/CultureSort.h"
#include "foundation/LoggerHelper.h"
#include "foundation/StringTools.h"
#include "foundation/Utf16Text.h"
#include "runtime/CSEventTool.h"
#include "runtime/CSUpdateMgr.h"

namespace Zentho::net {

namespace {

// A null list means the same as an empty one; the lists are created when first needed and released
// by OnUpdate or Reset.
struct State {
    bool isUpdating = false;
    bool unsignedNoted = false;  // "signing is off" is logged once
    // Insertion order is the walk order of the in-flight table.
    std::unique_ptr<std::vector<std::pair<std::string, std::unique_ptr<Engine::WebRequest>>>> wwws;
    std::unique_ptr<std::vector<std::pair<std::string, std::unique_ptr<Engine::WebRequest>>>> willAddList;
    std::unique_ptr<std::vector<std::string>> willRemoveList;
};

State& S() {
    static State s;
    return s;
}

using Table = std::vector<std::pair<std::string, std::unique_ptr<Engine::WebRequest>>>;

Table::iterator FindKey(Table& t, const std::string& key) {
    return std::find_if(t.begin(), t.end(), [&](const auto& e) { return e.first == key; });
}

// AddToUpdate and RemoveUpdate are both given this one object, so the callback that leaves the
// pump is the one that joined it.
const CSUpdateMgr::UpdateCallBack& UpdateCallback() {
    static const CSUpdateMgr::UpdateCallBack cb(&CSWWWMgr::OnUpdate);
    return cb;
}

// any_cast on a pointer matches the exact stored type and gives null otherwise, so each type needs
// its own line. An empty value or an unlisted type, such as uint64_t, throws
// std::invalid_argument.
std::string TextOf(const std::any& v) {
    if (!v.has_value()) throw std::invalid_argument("missing argument value");
    if (auto* s = std::any_cast<std::string>(&v)) return *s;
    if (auto* s = std::any_cast<const char*>(&v)) return *s;
    if (auto* i = std::any_cast<int32_t>(&v)) return std::to_string(*i);
    if (auto* i = std::any_cast<int64_t>(&v)) return std::to_string(*i);
    if (auto* i = std::any_cast<uint32_t>(&v)) return std::to_string(*i);
    if (auto* b = std::any_cast<bool>(&v)) return *b ? "True" : "False";
    if (auto* d = std::any_cast<double>(&v)) return StringTools::ToText(*d);
    if (auto* f = std::any_cast<float>(&v)) return StringTools::ToText(*f);
    throw std::invalid_argument(std::string("argument value has no text form: ") + v.type().name());
}

// Reads args as key, value, key, value. A last key without a value is ignored and a repeated key
// keeps its last value. Keys must be std::string; even a const char* throws.
std::map<std::string, std::string> PairsOf(const ObjectArray& args) {
    std::map<std::string, std::string> out;
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        const std::string* key = std::any_cast<std::string>(&args[i]);
        if (!key) throw std::invalid_argument("argument key is not a string");
        out[*key] = TextOf(args[i + 1]);
    }
    return out;
}

std::vector<std::string> CultureSorted(const std::map<std::string, std::string>& pairs) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : pairs) keys.push_back(k);
    return Zentho::util::CultureSortedKeys(std::move(keys));
}

// A query value as an application/x-www-form-urlencoded component: only the unreserved characters stay, so
// an '&', '=', '+', '#' or '%' inside a value cannot change the pairs the server decodes.
std::string QueryValue(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3 / 2);
    // For "a&b" the result is "a%26b": '&' is 0x26, so the high half gives 2 and the low half 6. A
    // multi-byte character becomes one escape for each of its bytes.
    for (char ch : Zentho::util::SanitizeUtf8(text)) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

void Register() {
    auto& s = S();
    if (s.isUpdating) return;
    CSUpdateMgr::Instance()->AddToUpdate(UpdateCallback());
    s.isUpdating = true;
}

}  // namespace

// The environment is read once, at the first call. The reference is writable, so a key assigned
// through it applies to the signed requests that follow.
std::string& CSWWWMgr::md5Key() {
    static std::string key = [] {
        const char* env = std::getenv("ZENTHO_HTTP_SIGN_KEY");
        return std::string(env ? env : "");
    }();
    return key;
}

bool CSWWWMgr::isUpdating() {
    return S().isUpdating;
}

// Keys are written as they are and only values are escaped. The MD5 covers the escaped query plus
// the signing key: a=1 and b=2 with key K hash "a=1&b=2&key=K", and the digest is appended as
// "&sign=". An empty md5 returns the query unsigned.
std::string CSWWWMgr::GetArgsStr(const std::map<std::string, std::string>& args, const std::string& md5) {
    std::string query;
    for (const std::string& key : CultureSorted(args)) {
        if (!query.empty()) query += "&";
        query += key + "=" + QueryValue(args.at(key));
    }
    if (md5.empty()) return query;
    return query + "&sign=" + Zentho::util::CommonUtil::Md5Sum(query + "&key=" + md5);
}

std::string CSWWWMgr::GetUrlByArgs(const std::string& url, const std::string& md5, const ObjectArray& args) {
    return url + "?" + GetArgsStr(PairsOf(args), md5);
}

void CSWWWMgr::Queue(const std::string& key, std::unique_ptr<Engine::WebRequest> request) {
    auto& s = S();
    if (!s.willAddList) s.willAddList = std::make_unique<Table>();
    auto it = FindKey(*s.willAddList, key);
    if (it != s.willAddList->end())
        it->second = std::move(request);  // the waiting one is released and replaced
    else
        s.willAddList->emplace_back(key, std::move(request));
    // A pending drop of this key is no longer needed, since the start itself replaces the request
    // in flight.
    if (s.willRemoveList) std::erase(*s.willRemoveList, key);
    Register();
}

// Queue replaces a waiting request and OnUpdate one in flight, so DisposeExistWWW is not called
// here. If an argument has no text form, the exception leaves the earlier request under this key
// running.
void CSWWWMgr::ArgsSignWWWRequire(const std::string& key, const std::string& url, const ObjectArray& args) {
    auto& s = S();
    if (md5Key().empty() && !s.unsignedNoted) {
        s.unsignedNoted = true;
        Zentho::util::LoggerHelper::Warning("no signing key is set: signed requests go out without sign",
                                            false);
    }
    std::string full = GetUrlByArgs(url, md5Key(), args);
    Queue(key, Engine::WebRequest::Get(full));
}

void CSWWWMgr::ArgsWWWRequire(const std::string& key, const std::string& url, const ObjectArray& args) {
    // The drop comes first, so the earlier request goes even if GetUrlByArgs then throws on an
    // argument.
    DisposeExistWWW(key);
    std::string full = GetUrlByArgs(url, "", args);
    Queue(key, Engine::WebRequest::Get(full));
}

void CSWWWMgr::NoArgsWWWRequire(const std::string& key, const std::string& url) {
    DisposeExistWWW(key);
    Queue(key, Engine::WebRequest::Get(url));
}

// Removes a waiting request at once but only notes the key for the table in flight, which OnUpdate
// may be walking right now.
void CSWWWMgr::DisposeExistWWW(const std::string& key) {
    auto& s = S();
    if (!s.willRemoveList) s.willRemoveList = std::make_unique<std::vector<std::string>>();
    if (std::find(s.willRemoveList->begin(), s.willRemoveList->end(), key) == s.willRemoveList->end())
        s.willRemoveList->push_back(key);
    if (s.willAddList) {
        auto it = FindKey(*s.willAddList, key);
        if (it != s.willAddList->end()) s.willAddList->erase(it);
    }
}

void CSWWWMgr::OnUpdate() {
    auto& s = S();
    // Queue and DisposeExistWWW each take the key out of the other's list, so no key stands in
    // both here.
    if (s.willRemoveList) {
        for (const std::string& key : *s.willRemoveList) {
            if (!s.wwws) break;
            auto it = FindKey(*s.wwws, key);
            if (it != s.wwws->end()) s.wwws->erase(it);
        }
        s.willRemoveList.reset();
    }
    if (s.willAddList) {
        if (!s.wwws) s.wwws = std::make_unique<Table>();
        for (auto& [key, req] : *s.willAddList) {
            auto it = FindKey(*s.wwws, key);
            if (it != s.wwws->end())
                it->second = std::move(req);  // replaced without a result event
            else
                s.wwws->emplace_back(key, std::move(req));
        }
        s.willAddList.reset();
    }
    if (s.wwws) {
        std::vector<std::string> finished;
        for (size_t i = 0; i < s.wwws->size(); ++i) {
            auto& [key, req] = (*s.wwws)[i];
            if (!req) {
                finished.push_back(key);
                continue;
            }
            // The list was released above, so it exists here only if a handler dropped something
            // during this walk. Such a request gives no event, and the next frame erases it.
            if (s.willRemoveList &&
                std::find(s.willRemoveList->begin(), s.willRemoveList->end(), key) != s.willRemoveList->end())
                continue;
            if (!req->isDone()) continue;
            const std::string k = key;
            finished.push_back(k);
            CSEventTool::Send("WWW_CALL_BACK", ObjectArray{k, req->error(), req->text()});
        }
        // Erased after the walk, since erasing inside it would shift the indexes. A handler may
        // restart its own key: the new request waits in willAddList, and this removes the old one.
        for (const std::string& key : finished) {
            auto it = FindKey(*s.wwws, key);
            if (it != s.wwws->end()) s.wwws->erase(it);
        }
    }
    // Handlers may have filled the lists during the walk; the callback then stays in the pump for
    // the next frame.
    const bool idle = (!s.wwws || s.wwws->empty()) && (!s.willRemoveList || s.willRemoveList->empty()) &&
                      (!s.willAddList || s.willAddList->empty());
    if (idle) {
        s.wwws.reset();
        s.willRemoveList.reset();
        s.willAddList.reset();
        if (CSUpdateMgr::HasInstance()) CSUpdateMgr::Instance()->RemoveUpdate(UpdateCallback());
        s.isUpdating = false;
    }
}

void CSWWWMgr::Reset() {
    auto& s = S();
    s.wwws.reset();
    s.willAddList.reset();
    s.willRemoveList.reset();
    // Lets the missing-key warning appear once more after a reset.
    s.unsignedNoted = false;
    if (s.isUpdating && CSUpdateMgr::HasInstance()) CSUpdateMgr::Instance()->RemoveUpdate(UpdateCallback());
    s.isUpdating = false;
}

size_t CSWWWMgr::InFlightCount() {
    return S().wwws ? S().wwws->size() : 0;
}
size_t CSWWWMgr::WaitingCount() {
    return S().willAddList ? S().willAddList->size() : 0;
}

std::string& EncryptUtil::HTTP_DNS_KEY() {
    static std::string key = [] {
        const char* env = std::getenv("ZENTHO_HTTP_DNS_KEY");
        return std::string(env ? env : "");
    }();
    return key;
}

// Read once. A missing setting or a value above INT32_MAX gives 0, and the test precedes the cast
// so that a larger number is not narrowed.
int& EncryptUtil::HTTP_DNS_ID() {
    static int id = [] {
        const auto v = Engine::EnvInteger("ZENTHO_HTTP_DNS_ID");
        return v && *v <= INT32_MAX ? static_cast<int>(*v) : 0;
    }();
    return id;
}

namespace {

des_ctx DesKey(const std::string& key) {
    // des_set_key takes a bare pointer and reads 8 bytes, so the length has to be checked first.
    if (key.size() != DES_KEY_SIZE) throw std::invalid_argument("DES key must be 8 bytes");
    des_ctx ctx;
    des_set_key(&ctx, reinterpret_cast<const uint8_t*>(key.data()));  // weak keys are still usable
    return ctx;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string EncryptUtil::Encrypt_DES(const std::string& text, const std::string& key) {
    des_ctx ctx = DesKey(key);
    std::vector<uint8_t> buf(text.begin(), text.end());
    // Padding is added even to whole blocks, so that Decrypt_DES can rely on it: 5 bytes get three
    // bytes of value 3, while 8 bytes get eight of value 8 and end as 32 hex digits.
    const size_t pad = DES_BLOCK_SIZE - buf.size() % DES_BLOCK_SIZE;
    buf.insert(buf.end(), pad, static_cast<uint8_t>(pad));
    des_encrypt(&ctx, buf.size(), buf.data(), buf.data());
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(buf.size() * 2);
    for (uint8_t b : buf) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Reverses Encrypt_DES: hex to bytes, decryption in place, then the padding is checked and cut
// off. Either letter case is accepted; "4a" gives 4 * 16 + 10 = 74.
std::string EncryptUtil::Decrypt_DES(const std::string& hex, const std::string& key) {
    des_ctx ctx = DesKey(key);
    std::vector<uint8_t> buf;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) throw std::invalid_argument("not hexadecimal text");
        buf.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    if (buf.empty() || buf.size() % DES_BLOCK_SIZE != 0)
        throw std::invalid_argument("cipher text is not a whole number of blocks");
    des_decrypt(&ctx, buf.size(), buf.data(), buf.data());
    const uint8_t pad = buf.back();
    if (pad == 0 || pad > DES_BLOCK_SIZE) throw std::invalid_argument("bad padding");
    // pad is 1 to 8 and buf holds at least one block, so the start index cannot fall below zero.
    for (size_t i = buf.size() - pad; i < buf.size(); ++i)
        if (buf[i] != pad) throw std::invalid_argument("bad padding");
    return std::string(buf.begin(), buf.end() - pad);
}

}  // namespace Zentho::net
