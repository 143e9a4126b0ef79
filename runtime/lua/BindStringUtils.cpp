// Lua binding of StringUtils: text colours, placeholder substitution, joins and sub-strings, number texts
// and the unsigned 64-bit arithmetic on decimal texts.

#include "foundation/StringUtils.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoLua {

using namespace ZenthoBind;
using Zentho::util::StringUtils;

namespace {

// A table of texts (nil entries stay none) for the text utilities' value lists.
std::vector<StringUtils::OptText> Texts(lua_State* L, int first, int last) {
    // One entry is made for every slot from first to last, so a value keeps its place after a nil:
    // with first 2, last 4 and nil at 3, out has three entries and out[1] is none. When a call
    // passes no values, last is below first and the list is empty.
    std::vector<StringUtils::OptText> out;
    for (int i = first; i <= last; ++i) {
        // nil is tested first because luaL_checkstring raises an argument error for it. Both
        // callers end the range at lua_gettop, so no index in it is absent and lua_isnil is
        // enough.
        if (lua_isnil(L, i))
            out.emplace_back(std::nullopt);
        else
            out.emplace_back(std::string(luaL_checkstring(L, i)));
    }
    return out;
}

// A missing or nil argument becomes none, while an empty string stays a present, empty text.
std::optional<std::string> OptText(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return std::nullopt;
    return CheckString(L, idx);
}

// The view borrows the characters of s without copying them, so s must outlive its use. subString
// and lastsubString keep the text in their local `end` until the call has returned.
std::optional<std::string_view> View(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    return std::string_view(*s);
}

}  // namespace

// Static functions get no object, so script arguments start at index 1: ConcatStr takes its values
// from 1 up, substitute its text at 1 and its values from 2 up.
void BindStringUtils(LuaState& state) {
    // L0 serves the registration only. The ZFN bodies are captureless and work on the L they are
    // called with, which may be a coroutine's state.
    lua_State* L0 = state.L();
    BindStatic(L0, "Zentho.util.StringUtils")
        // The palette indexed as drawTextColor indexes it, from 0.
        .StaticProperty("textColor",
                        ZFN(lua_createtable(L, 0, static_cast<int>(StringUtils::textColor.size()));
                            for (std::size_t i = 0; i < StringUtils::textColor.size(); ++i) {
                                Push(L, StringUtils::textColor[i]);
                                // Takes the entry just pushed off the stack, so the table is on
                                // top again for the next pass. With no 1 added to i the first
                                // colour sits at key 0, which ipairs passes over because it starts
                                // at 1.
                                lua_rawseti(L, -2, static_cast<int>(i));
                            } return 1;))
        .Static("drawTextColor",
                ZFN(Push(L, StringUtils::drawTextColor(CheckString(L, 1), CheckInt(L, 2))); return 1;))
        .Static("StringToNguiColor",
                ZFN(Push(L, StringUtils::StringToNguiColor(CheckString(L, 1), CheckString(L, 2))); return 1;))
        .Static("As3HtmlToNguiHtml",
                ZFN(Push(L, StringUtils::As3HtmlToNguiHtml(CheckString(L, 1))); return 1;))
        .Static("substitute",
                ZFN(std::optional<std::string> text; if (!lua_isnil(L, 1)) text = CheckString(L, 1);
                    auto values = Texts(L, 2, lua_gettop(L)); std::optional<std::string_view> view;
                    if (text) view = *text; Push(L, StringUtils::substitute(view, values)); return 1;))
        .Static("JoinString", ZFN(luaL_checktype(L, 1, LUA_TTABLE); std::vector<StringUtils::OptText> values;
                                  for (int i = 1; i <= static_cast<int>(lua_objlen(L, 1)); ++i) {
                                      // Raw access reads the table itself and runs no __index
                                      // metamethod.
                                      lua_rawgeti(L, 1, i);
                                      // A nil entry holds its place as none. lua_tostring turns a
                                      // number into text in the stack slot, which is a copy: an
                                      // entry 5 joins as "5" while the script's table still holds
                                      // the number.
                                      values.emplace_back(lua_isnil(L, -1)
                                                              ? StringUtils::OptText{}
                                                              : StringUtils::OptText{lua_tostring(L, -1)});
                                      // Popped on each pass, once the value has been read, so
                                      // stack use does not grow with the length of the list.
                                      lua_pop(L, 1);
                                  } Push(L, StringUtils::JoinString(values, OptString(L, 2)));
                                  return 1;))
        .Static("ConcatStr", ZFN(auto values = Texts(L, 1, lua_gettop(L));
                                 Push(L, StringUtils::ConcatStr(values)); return 1;))
        .Static("ColorFromStr",
                ZFN(return detail::PushColor(L, StringUtils::ColorFromStr(CheckString(L, 1)));))
        .Static(
            "subString",
            ZFN(auto end = OptText(L, 3);
                Push(L, StringUtils::subString(CheckString(L, 1), CheckString(L, 2), View(end))); return 1;))
        .Static("lastsubString",
                ZFN(auto end = OptText(L, 3);
                    Push(L, StringUtils::lastsubString(CheckString(L, 1), CheckString(L, 2), View(end)));
                    return 1;))
        .Static("Trim", ZFN(Push(L, StringUtils::Trim(CheckString(L, 1))); return 1;))
        .Static("ConvertB_M_KType", ZFN(Push(L, StringUtils::ConvertB_M_KType(CheckFloat(L, 1))); return 1;))
        .Static("convertMoneyUnit", ZFN(Push(L, StringUtils::convertMoneyUnit(CheckInt(L, 1))); return 1;))
        .Static("BitAndOperation",
                ZFN(Push(L, StringUtils::BitAndOperation(CheckInt(L, 1), CheckInt(L, 2))); return 1;))
        .Static("BitOrOperation",
                ZFN(Push(L, StringUtils::BitOrOperation(CheckInt(L, 1), CheckInt(L, 2))); return 1;))
        .Static("GetHaveSpaceCode",
                ZFN(std::optional<std::string> t; if (!lua_isnil(L, 1)) t = CheckString(L, 1);
                    std::optional<std::string_view> v; if (t) v = *t;
                    Push(L, StringUtils::GetHaveSpaceCode(v)); return 1;))
        .Static("uint64Add",
                ZFN(Push(L, StringUtils::uint64Add(CheckString(L, 1), CheckString(L, 2))); return 1;))
        .Static("uint64Minus",
                ZFN(Push(L, StringUtils::uint64Minus(CheckString(L, 1), CheckString(L, 2))); return 1;))
        .Static("uint64multiply",
                ZFN(Push(L, StringUtils::uint64multiply(CheckString(L, 1), CheckString(L, 2))); return 1;))
        .Static("uint64divide",
                ZFN(Push(L, StringUtils::uint64divide(CheckString(L, 1), CheckString(L, 2))); return 1;))
        .Static("uint64divide2",
                ZFN(Push(L, StringUtils::uint64divide2(CheckString(L, 1), CheckString(L, 2))); return 1;))
        .Static("uint64Compare",
                ZFN(Push(L, StringUtils::uint64Compare(CheckString(L, 1), CheckString(L, 2))); return 1;))
        .Static("uint64ratio",
                ZFN(Push(L, StringUtils::uint64ratio(CheckString(L, 1), CheckString(L, 2))); return 1;))
        .Alias("StringUtils");
}

}  // namespace ZenthoLua
