// Text operations called everywhere in the framework and from Lua: regular-expression matching, splitting
// and replacing, numbered placeholders ("{0}", "{1}" ...), concatenation, dotted versions, path and
// extension edits, URI escaping and DES text ciphers. Lengths and indexes count UTF-16 units.
// "none" (std::nullopt) is the absent text; operations that fail past their guards throw.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/Regex.h"

class StringTools {
  public:
    using OptText = std::optional<std::string>;
    using Values = std::span<const OptText>;

    static StringTools& Instance();

    // The four-letter key of Encrypt/Decrypt: a setting, fixed at the first use of the class.
    static const std::string& encryptKey();
    // Takes effect only before the first Encrypt/Decrypt; answers whether it did.
    static bool SetEncryptKeySetting(std::string key);

    static OptText GetFirstMatch(std::string_view text, std::string_view pattern);
    static std::optional<Zentho::util::RegexMatch> GetFirstMatchStruct(std::string_view text,
                                                                       std::string_view pattern);
    static std::optional<std::vector<std::string>> GetAllMatchs(std::string_view text,
                                                                std::string_view pattern);
    static std::optional<std::vector<Zentho::util::RegexMatch>> GetAllMatchsStruct(std::string_view text,
                                                                                   std::string_view pattern);
    static std::optional<std::vector<std::string>> GetAllMatchs2(std::string_view text,
                                                                 std::string_view pattern) {
        return GetAllMatchs(text, pattern);
    }
    static bool GetLegitimateIP(std::string_view text);

    static std::string Format(std::string_view text, Values values);
    // `table` is the Lua sequence, element 1 first.
    static std::string FormatTable(std::string_view text, std::span<const std::string> table);

    // Concatenates the text form of every part through a per-thread builder. A null C string throws.
    template <class... Parts>
    static std::string AppendString(const Parts&... parts) {
        std::string& b = Builder();
        b.clear();
        (AppendPart(b, parts), ...);
        return b;
    }
    static std::string AppendValues(Values values);

    static std::optional<std::vector<std::string>> Split(std::string_view text, std::string_view pattern);
    static std::optional<std::vector<std::string>> Split2(std::string_view text, std::string_view pattern) {
        return Split(text, pattern);
    }
    static std::optional<std::vector<std::string>> SplitStr(std::string_view text, char32_t separator);
    static OptText Replace(std::string_view text, std::string_view pattern,
                           std::optional<std::string_view> rep);
    static OptText RemoveReturn(std::string_view text);

    // Whether the local version is older than the remote one; a missing part counts as 0.
    static bool isNeedUpdata(std::optional<std::string_view> remote, std::optional<std::string_view> local);
    // Whether v1 is newer than v2; an extra part of v1 wins even when it is 0.
    static bool CompareVer(std::string_view v1, std::string_view v2);

    static OptText GetExName(std::string_view path);
    static std::string RemoveExName(std::string_view path);
    static int32_t String2Unicode(std::string_view text);
    static std::vector<int32_t> String2Unicodes(std::string_view text);
    static bool IsNumber(std::string_view text);
    static std::string RemoveAndInsert(std::string_view text, int32_t start, int32_t count,
                                       std::optional<std::string_view> value);
    static std::string Insert(std::string_view text, int32_t index, std::optional<std::string_view> value);
    static std::string ChangePathFormat(std::string_view path);
    static std::string UrlEncode(std::string_view text);

    static std::string Encrypt(std::string_view text);
    static std::string Decrypt(std::string_view text);
    static OptText EncryptDES(std::optional<std::string_view> text, std::optional<std::string_view> key);
    static OptText DecryptDES(std::optional<std::string_view> hex, std::optional<std::string_view> key);

    // Invariant text forms ("." decimal point, shortest round trip for doubles).
    static std::string ToText(double v);
    static std::string ToText(float v);

  private:
    static std::string& Builder();
    static void AppendPart(std::string& b, std::string_view s) { b.append(s); }
    static void AppendPart(std::string& b, const std::string& s) { b.append(s); }
    static void AppendPart(std::string& b, const char* s);
    static void AppendPart(std::string& b, char c) { b.push_back(c); }
    static void AppendPart(std::string& b, bool v) { b.append(v ? "True" : "False"); }
    static void AppendPart(std::string& b, const OptText& v);
    template <class T>
    requires(std::is_integral_v<T> && !std::same_as<T, bool> &&
             !std::same_as<T, char>) static void AppendPart(std::string& b, T v) {
        b.append(std::to_string(v));
    }
    static void AppendPart(std::string& b, double v) { b.append(ToText(v)); }
    static void AppendPart(std::string& b, float v) { b.append(ToText(v)); }
};
