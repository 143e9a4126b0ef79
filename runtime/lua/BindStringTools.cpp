// Lua binding of StringTools: regular-expression helpers, numbered-placeholder formatting, splitting,
// version comparison, path and URL texts and the DES text helpers.

#include "foundation/StringTools.h"
#include "foundation/Utf16Text.h"
#include "runtime/lua/BindingHelpers.h"

namespace ZenthoLua {

using namespace ZenthoBind;

namespace {

using OptText = StringTools::OptText;

// Keeps a missing or nil argument apart from an empty string: the first gives nullopt, the second
// a present but empty text. Use it where the called function treats the two differently.
std::optional<std::string> OptArg(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return std::nullopt;
    return CheckString(L, idx);
}

// The returned view points into the string held by s and does not own it, so s must outlive each
// use of the view. The bindings keep the OptArg result in a local variable for the length of the
// call.
std::optional<std::string_view> View(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    return std::string_view(*s);
}

// Collects the arguments from first up to the top of the stack as texts. A nil keeps its place as
// nullopt, so later values stay in line with their placeholder numbers: nil followed by 5 gives
// nullopt and "5".
std::vector<OptText> ValueArgs(lua_State* L, int first) {
    std::vector<OptText> out;
    for (int i = first; i <= lua_gettop(L); ++i) {
        // Nil and booleans have to be sorted out first, because luaL_checkstring accepts only
        // strings and numbers and raises an error for other types. It also turns a number into a
        // string in place on the stack. The copy is made from a C string, so it ends at an
        // embedded zero byte.
        if (lua_isnil(L, i))
            out.emplace_back(std::nullopt);
        else
            out.emplace_back(lua_type(L, i) == LUA_TBOOLEAN
                                 ? std::string(lua_toboolean(L, i) ? "True" : "False")
                                 : std::string(luaL_checkstring(L, i)));
    }
    return out;
}

// A match as the scripts read it: Value, Index, Length (UTF-16 units), Success and Groups[0 .. n], group 0
// being the whole match.
void PushMatch(lua_State* L, const Zentho::util::RegexMatch& m) {
    // Writes the four fields shared by a match and its groups into the table on top of the stack.
    // After each push that table is at -2, and lua_setfield pops the value again, so the stack
    // height is unchanged on return.
    auto fields = [L](const std::string& value, int32_t index, int32_t length, bool success) {
        Push(L, value);
        lua_setfield(L, -2, "Value");
        Push(L, index);
        lua_setfield(L, -2, "Index");
        Push(L, length);
        lua_setfield(L, -2, "Length");
        Push(L, success);
        lua_setfield(L, -2, "Success");
    };
    // Five slots are reserved: the four shared fields and Groups.
    lua_createtable(L, 0, 5);
    // Success is a constant true here because the callers push only matches that were found. A
    // group inside a match can still have failed, so groups pass their own flag.
    fields(m.value, m.index, m.length, true);
    // Groups are stored from key 0, without the shift to 1 used for the lists of matches. The #
    // operator does not count key 0, so Count gives the real number: with two captures the keys
    // are 0, 1 and 2, Count is 3 and # gives 2. The one extra slot is for Count.
    lua_createtable(L, static_cast<int>(m.groups.size()), 1);
    for (std::size_t i = 0; i < m.groups.size(); ++i) {
        const auto& g = m.groups[i];
        lua_createtable(L, 0, 4);
        fields(g.value, g.index, g.length, g.success);
        lua_rawseti(L, -2, static_cast<int>(i));
    }
    Push(L, static_cast<lua_Number>(m.groups.size()));
    lua_setfield(L, -2, "Count");
    // The Groups table is popped into the match table at -2, which leaves the match as the single
    // new value on the stack for the caller to return or store.
    lua_setfield(L, -2, "Groups");
}

// The text form of each element of the Lua sequence at idx.
std::vector<std::string> SequenceTexts(lua_State* L, int idx) {
    luaL_checktype(L, idx, LUA_TTABLE);
    std::vector<std::string> out;
    // lua_objlen ignores metamethods, and for a table with holes it may stop at any border, so
    // only a sequence without nils has a well-defined length here.
    const int n = static_cast<int>(lua_objlen(L, idx));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, idx, i);
        // lua_isstring is also true for numbers, and lua_tostring then converts the copy on the
        // stack, leaving the element in the table as it was. Any other type becomes an empty text,
        // so later elements keep their positions; ValueArgs raises an error for such values
        // instead.
        if (lua_type(L, -1) == LUA_TBOOLEAN)
            out.emplace_back(lua_toboolean(L, -1) ? "True" : "False");
        else if (lua_isstring(L, -1))
            out.emplace_back(lua_tostring(L, -1));
        else
            out.emplace_back();
        // The pop comes after the text has been copied, since the pointer from lua_tostring is
        // only guaranteed while the value is on the stack. Without it the stack would grow by one
        // slot for each element.
        lua_pop(L, 1);
    }
    return out;
}

// The separator of SplitStr: exactly one character.
char32_t OneChar(lua_State* L, int idx) {
    std::string s = CheckString(L, idx);
    // The length is judged in UTF-16 units, not in bytes, so a character that takes several UTF-8
    // bytes still counts as one.
    const std::u16string units = Zentho::util::Utf8ToUtf16(s);
    if (units.size() == 1) return units[0];
    // A character above U+FFFF arrives as a surrogate pair and is joined again. For U+1F600 the
    // units are D83D and DE00: 0x3D shifted by 10 bits is 0xF400, and adding 0x200 and 0x10000
    // gives 0x1F600. Two ordinary characters such as "ab" also make two units, but the first is
    // not a high surrogate, so they fall through to the error.
    if (units.size() == 2 && units[0] >= 0xD800 && units[0] < 0xDC00)
        return 0x10000 + ((static_cast<char32_t>(units[0]) - 0xD800) << 10) + (units[1] - 0xDC00);
    // An empty separator also ends up here. luaL_argerror does not return, so the return below is
    // not reached.
    luaL_argerror(L, idx, "one character expected");
    return 0;
}

}  // namespace

// Instance hands out the object, but the functions are static and read their first written
// argument at index 1, with no object before it. The choice of argument reader sets how nil is
// handled: OptArg passes it on as an absent value, as for the replacement text of Replace, both
// versions of isNeedUpdata and the text and key of the DES pair. Results of PushStringList are
// returned directly because it supplies the result count itself.
void BindStringTools(LuaState& state) {
    BindClass<StringTools>(state.L(), "StringTools")
        .StaticProperty("Instance", ZFN(PushRef(L, &StringTools::Instance()); return 1;))
        .Static("GetFirstMatchStruct",
                ZFN(auto m = StringTools::GetFirstMatchStruct(OptString(L, 1), OptString(L, 2));
                    if (m) PushMatch(L, *m); else lua_pushnil(L); return 1;))
        .Static("GetAllMatchsStruct",
                ZFN(
                    auto all = StringTools::GetAllMatchsStruct(OptString(L, 1), OptString(L, 2)); if (!all) {
                        // When there is no list at all the script receives nil, not an empty
                        // table, so it must test the result before looping over it.
                        lua_pushnil(L);
                        return 1;
                    } lua_createtable(L, static_cast<int>(all->size()), 0);
                    for (std::size_t i = 0; i < all->size(); ++i) {
                        // PushMatch leaves one table on top, which lua_rawseti then pops into the
                        // list at -2. The index is shifted by one, so the first match is at key 1
                        // and # and ipairs work on the list.
                        PushMatch(L, (*all)[i]);
                        lua_rawseti(L, -2, static_cast<int>(i + 1));
                    } return 1;))
        .Static("GetAllMatchs2",
                ZFN(return detail::PushStringList(
                               L, StringTools::GetAllMatchs2(OptString(L, 1), OptString(L, 2)));))
        .Static("FormatTable", ZFN(std::string text = CheckString(L, 1); auto table = SequenceTexts(L, 2);
                                   Push(L, StringTools::FormatTable(text, table)); return 1;))
        .Static("Split2",
                ZFN(return detail::PushStringList(L, StringTools::Split2(OptString(L, 1), OptString(L, 2)));))
        .Static("SplitStr", ZFN(std::string text = OptString(L, 1); if (text.empty()) {
                    // An empty text returns nil before OneChar runs, so a bad separator is
                    // reported only when there is something to split.
                    lua_pushnil(L);
                    return 1;
                } return detail::PushStringList(L, StringTools::SplitStr(text, OneChar(L, 2)));))
        .Static("String2Unicodes", ZFN(auto codes = StringTools::String2Unicodes(CheckString(L, 1));
                                       lua_createtable(L, static_cast<int>(codes.size()), 0);
                                       for (std::size_t i = 0; i < codes.size(); ++i) {
                                           // Codes are stored from key 1: the code at position 0
                                           // in the vector becomes element 1 of the Lua table.
                                           Push(L, codes[i]);
                                           lua_rawseti(L, -2, static_cast<int>(i + 1));
                                       } return 1;))
        .Static("GetFirstMatch",
                ZFN(Push(L, StringTools::GetFirstMatch(OptString(L, 1), OptString(L, 2))); return 1;))
        .Static("GetAllMatchs", ZFN(return detail::PushStringList(L, StringTools::GetAllMatchs(
                                                                         OptString(L, 1), OptString(L, 2)));))
        .Static("GetLegitimateIP", ZFN(Push(L, StringTools::GetLegitimateIP(OptString(L, 1))); return 1;))
        .Static("Format", ZFN(std::string text = CheckString(L, 1); auto values = ValueArgs(L, 2);
                              Push(L, StringTools::Format(text, values)); return 1;))
        .Static("AppendString",
                ZFN(auto values = ValueArgs(L, 1); Push(L, StringTools::AppendValues(values)); return 1;))
        .Static("Split",
                ZFN(return detail::PushStringList(L, StringTools::Split(OptString(L, 1), OptString(L, 2)));))
        .Static("Replace",
                ZFN(auto rep = OptArg(L, 3);
                    Push(L, StringTools::Replace(OptString(L, 1), OptString(L, 2), View(rep))); return 1;))
        .Static("RemoveReturn", ZFN(Push(L, StringTools::RemoveReturn(OptString(L, 1))); return 1;))
        .Static("isNeedUpdata", ZFN(auto r = OptArg(L, 1); auto l = OptArg(L, 2);
                                    Push(L, StringTools::isNeedUpdata(View(r), View(l))); return 1;))
        .Static("CompareVer",
                ZFN(Push(L, StringTools::CompareVer(CheckString(L, 1), CheckString(L, 2))); return 1;))
        .Static("GetExName", ZFN(Push(L, StringTools::GetExName(OptString(L, 1))); return 1;))
        .Static("RemoveExName", ZFN(if (lua_isnoneornil(L, 1)) {
                    // Nil in gives nil out, which lets a script pass on a missing path without a
                    // test of its own. Other values go through CheckString.
                    lua_pushnil(L);
                    return 1;
                } Push(L, StringTools::RemoveExName(CheckString(L, 1)));
                                    return 1;))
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
