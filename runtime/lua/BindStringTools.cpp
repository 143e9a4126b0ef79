// Lua binding of StringTools: regular-expression helpers, numbered-placeholder formatting, splitting,
// version comparison, path and URL texts and the DES text helpers.

#include "foundation/StringTools.h"
#include "runtime/lua/BindingHelpers.h"

namespace ZenthoLua {

using namespace ZenthoBind;

namespace {

using OptText = StringTools::OptText;

std::optional<std::string> OptArg(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return std::nullopt;
    return CheckString(L, idx);
}

std::optional<std::string_view> View(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    return std::string_view(*s);
}

std::vector<OptText> ValueArgs(lua_State* L, int first) {
    std::vector<OptText> out;
    for (int i = first; i <= lua_gettop(L); ++i) {
        if (lua_isnil(L, i))
            out.emplace_back(std::nullopt);
        else
            out.emplace_back(lua_type(L, i) == LUA_TBOOLEAN
                                 ? std::string(lua_toboolean(L, i) ? "True" : "False")
                                 : std::string(luaL_checkstring(L, i)));
    }
    return out;
}

}  // namespace

void BindStringTools(LuaState& state) {
    BindStatic(state.L(), "StringTools")
        .Static("GetFirstMatch",
                ZFN(Push(L, StringTools::GetFirstMatch(CheckString(L, 1), CheckString(L, 2))); return 1;))
        .Static("GetAllMatchs",
                ZFN(return detail::PushStringList(
                               L, StringTools::GetAllMatchs(CheckString(L, 1), CheckString(L, 2)));))
        .Static("GetLegitimateIP", ZFN(Push(L, StringTools::GetLegitimateIP(CheckString(L, 1))); return 1;))
        .Static("Format", ZFN(std::string text = CheckString(L, 1); auto values = ValueArgs(L, 2);
                              Push(L, StringTools::Format(text, values)); return 1;))
        .Static("AppendString",
                ZFN(auto values = ValueArgs(L, 1); Push(L, StringTools::AppendValues(values)); return 1;))
        .Static("Split", ZFN(return detail::PushStringList(
                                        L, StringTools::Split(CheckString(L, 1), CheckString(L, 2)));))
        .Static("Replace", ZFN(auto rep = OptArg(L, 3);
                               Push(L, StringTools::Replace(CheckString(L, 1), CheckString(L, 2), View(rep)));
                               return 1;))
        .Static("RemoveReturn", ZFN(Push(L, StringTools::RemoveReturn(CheckString(L, 1))); return 1;))
        .Static("isNeedUpdata", ZFN(auto r = OptArg(L, 1); auto l = OptArg(L, 2);
                                    Push(L, StringTools::isNeedUpdata(View(r), View(l))); return 1;))
        .Static("CompareVer",
                ZFN(Push(L, StringTools::CompareVer(CheckString(L, 1), CheckString(L, 2))); return 1;))
        .Static("GetExName", ZFN(Push(L, StringTools::GetExName(CheckString(L, 1))); return 1;))
        .Static("RemoveExName", ZFN(Push(L, StringTools::RemoveExName(CheckString(L, 1))); return 1;))
        .Static("String2Unicode", ZFN(Push(L, StringTools::String2Unicode(CheckString(L, 1))); return 1;))
        .Static("IsNumber", ZFN(Push(L, StringTools::IsNumber(CheckString(L, 1))); return 1;))
        .Static("Insert",
                ZFN(auto v = OptArg(L, 3);
                    Push(L, StringTools::Insert(CheckString(L, 1), CheckInt(L, 2), View(v))); return 1;))
        .Static("RemoveAndInsert", ZFN(auto v = OptArg(L, 4);
                                       Push(L, StringTools::RemoveAndInsert(CheckString(L, 1), CheckInt(L, 2),
                                                                            CheckInt(L, 3), View(v)));
                                       return 1;))
        .Static("ChangePathFormat", ZFN(Push(L, StringTools::ChangePathFormat(CheckString(L, 1))); return 1;))
        .Static("UrlEncode", ZFN(Push(L, StringTools::UrlEncode(CheckString(L, 1))); return 1;))
        .Static("Encrypt", ZFN(Push(L, StringTools::Encrypt(CheckString(L, 1))); return 1;))
        .Static("Decrypt", ZFN(Push(L, StringTools::Decrypt(CheckString(L, 1))); return 1;))
        .Static("EncryptDES", ZFN(auto t = OptArg(L, 1); auto k = OptArg(L, 2);
                                  Push(L, StringTools::EncryptDES(View(t), View(k))); return 1;))
        .Static("DecryptDES", ZFN(auto t = OptArg(L, 1); auto k = OptArg(L, 2);
                                  Push(L, StringTools::DecryptDES(View(t), View(k))); return 1;));
}

}  // namespace ZenthoLua
