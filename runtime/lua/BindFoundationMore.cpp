// Lua bindings of the foundation services the scripts drive: the word filter (every call comes from Lua),
// zlib on byte arrays, the persistent scene roots and the text utilities.

#include <sstream>

#include "foundation/ByteArray.h"
#include "foundation/SceneUtil.h"
#include "foundation/StringUtils.h"
#include "foundation/WordFilter.h"
#include "foundation/ZlibUtil.h"
#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"

namespace ZenthoLua {

using namespace ZenthoBind;
using Zentho::game::wordfilter::WordFilter;
using Zentho::game::wordfilter::WordFilterCfg;
using Zentho::util::SceneUtil;
using Zentho::util::StringUtils;
using Zlib = CommonLib::zlib::ZlibUtil;

namespace {

// Reads the object a method or instance property was called on, which sits at index 1. Arguments,
// and the new value in a property setter, therefore start at index 2.
WordFilter& Filter(lua_State* L) {
    return *Check<WordFilter>(L, 1);
}

// A table of texts (nil entries stay none) for the text utilities' value lists.
std::vector<StringUtils::OptText> Texts(lua_State* L, int first, int last) {
    // Collects the call's own arguments from stack position first to last, both included. If last
    // is below first the list is empty: substitute with only a template asks for 2 to 1, and
    // ConcatStr without arguments asks for 1 to 0.
    std::vector<StringUtils::OptText> out;
    for (int i = first; i <= last; ++i) {
        // A nil keeps its place, so the values after it do not move up: the arguments "a", nil,
        // "b" give three entries with the middle one empty. Dropping it would make the later
        // values answer to the wrong position.
        if (lua_isnil(L, i))
            out.emplace_back(std::nullopt);
        else
            out.emplace_back(std::string(luaL_checkstring(L, i)));
    }
    return out;
}

// The shared owner of a dictionary handle pushed by `cfg`.
std::shared_ptr<WordFilterCfg> ShareOf(lua_State* L, int idx, WordFilterCfg* cfg) {
    // The raw pointer is not enough to share ownership. A new shared_ptr made from it would start
    // a second reference count and delete the dictionary twice, so the owner stored with the
    // handle is looked up instead.
    Box* box = ToBox(L, idx);
    // The cast is valid only because the holder of a handle pushed from cfg is a shared_ptr to
    // WordFilterCfg; a change to how cfg is pushed has to be matched here. Returning a copy raises
    // the count, so the dictionary outlives the Lua handle.
    if (box && box->holder && box->ptr == cfg)
        return *static_cast<std::shared_ptr<WordFilterCfg>*>(box->holder);
    // A handle without an owner of its own ends up here. luaL_argerror does not return, and the
    // line after it only gives the compiler a value for this path.
    luaL_argerror(L, idx, "a dictionary read from WordFilter.cfg expected");
    return nullptr;
}

// A missing argument and nil both mean "no value", while an empty string remains a value. The
// substring functions use this for their optional third argument.
std::optional<std::string> OptText(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return std::nullopt;
    return CheckString(L, idx);
}

// The view borrows the characters of s and copies nothing, so it must not be kept longer than s.
// Callers hold the string in a local variable until the StringUtils call has finished.
std::optional<std::string_view> View(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    return std::string_view(*s);
}

}  // namespace

// The bodies mostly convert arguments and results; the state they change lives in the bound
// classes, such as the filter's flags and dictionary or the scene's terrain mask.
void BindFoundationMore(LuaState& state) {
    lua_State* L0 = state.L();
    // A dictionary reaches Lua only as a handle: read from `cfg`, handed back to `loadCfg`.
    BindClass<WordFilterCfg>(L0, "Zentho.game.wordfilter.WordFilterCfg");
    // cfg can only be read; a dictionary is installed through loadCfg, where nil passes an empty
    // pointer on to the filter. LoadData wraps the byte string in a newly made ByteArray that the
    // filter may share. replaceToRed returns two results, the found flag and then the marked text,
    // and both are pushed after the call because the text is filled in by it.
    BindClass<WordFilter>(L0, "Zentho.game.wordfilter.WordFilter")
        .StaticProperty("Instance", ZFN(ZenthoBind::PushHandle(L, WordFilter::SharedInstance()); return 1;))
        .Static("Dispose", ZFN(WordFilter::Dispose(); return 0;))
        .Property("loadComplete", ZFN(Push(L, Filter(L).loadComplete); return 1;),
                  ZFN(Filter(L).loadComplete = ToBool(L, 2); return 0;))
        .Property("readComplete", ZFN(Push(L, Filter(L).readComplete); return 1;),
                  ZFN(Filter(L).readComplete = ToBool(L, 2); return 0;))
        .Property("cfg", ZFN(PushShared(L, Filter(L).cfg); return 1;))
        .Method("LoadDataPath", ZFN(Filter(L).LoadDataPath(CheckString(L, 2)); return 0;))
        // The inflated dictionary file as a byte string (scripts hold bytes as Lua strings).
        .Method(
            "LoadData",
            ZFN(Filter(L).LoadData(std::make_shared<Zentho::util::ByteArray>(CheckBytes(L, 2))); return 0;))
        .Method("loadCfg",
                ZFN(auto* cfg = CheckOpt<WordFilterCfg>(L, 2); std::shared_ptr<WordFilterCfg> shared;
                    if (cfg) shared = ShareOf(L, 2, cfg); Filter(L).loadCfg(shared); return 0;))
        .Method("Replace", ZFN(Push(L, Filter(L).Replace(CheckString(L, 2))); return 1;))
        .Method("contain", ZFN(Push(L, Filter(L).contain(CheckString(L, 2))); return 1;))
        .Method("replaceToRed",
                ZFN(std::string marked; bool found = Filter(L).replaceToRed(CheckString(L, 2), marked);
                    Push(L, found); Push(L, marked); return 2;))
        .Method("LoadDict", ZFN(luaL_checktype(L, 2, LUA_TTABLE); std::vector<std::string> words;
                                for (int i = 1; i <= static_cast<int>(lua_objlen(L, 2)); ++i) {
                                    // Raw access reads the stored entry without running
                                    // metamethods. The words are gathered completely before
                                    // LoadDict is called, so a bad entry raises its error before
                                    // the filter has been touched.
                                    lua_rawgeti(L, 2, i);
                                    words.emplace_back(luaL_checkstring(L, -1));
                                    // Without this pop the stack would grow by one slot for each
                                    // word, and a long dictionary would overrun the space Lua
                                    // guarantees to a C function.
                                    lua_pop(L, 1);
                                } Filter(L)
                                    .LoadDict(words);
                                return 0;))
        .Method("Search", ZFN(auto hits = Filter(L).Search(CheckString(L, 2), CheckInt(L, 3));
                              lua_createtable(L, static_cast<int>(hits.size()), 0);
                              for (std::size_t i = 0; i < hits.size(); ++i) {
                                  // Each hit becomes a small table with named fields, sized in
                                  // advance for its three keys. Without hits the script gets an
                                  // empty table and not nil, so it can loop over the result
                                  // unchecked.
                                  lua_createtable(L, 0, 3);
                                  Push(L, hits[i].prop);
                                  // lua_setfield takes the value from the top and stores it in the
                                  // table just below, which is why the index is -2. It also pops
                                  // the value, leaving the hit's table on top for the next field.
                                  lua_setfield(L, -2, "prop");
                                  Push(L, hits[i].len);
                                  lua_setfield(L, -2, "len");
                                  Push(L, hits[i].poff);
                                  lua_setfield(L, -2, "poff");
                                  // With its fields set, the hit's table is on top and the result
                                  // list lies below it. Storing it pops it, so the list is on top
                                  // again for the next round; hits[0] becomes entry 1.
                                  lua_rawseti(L, -2, static_cast<int>(i + 1));
                              } return 1;))
        .Alias("WordFilter");

    // Byte blocks travel as Lua strings, which can hold zero bytes. DecompressToStream returns the
    // collected bytes even when its flag is false, so a script has to look at the flag before
    // using the third result.
    BindStatic(L0, "CommonLib.zlib.ZlibUtil")
        .Static("Compress", ZFN(auto in = CheckBytes(L, 1); Push(L, Zlib::Compress(in)); return 1;))
        .Static("Decompress", ZFN(auto in = CheckBytes(L, 1); Push(L, Zlib::Decompress(in)); return 1;))
        // Scripts have no stream objects: the bytes the stream received come back as a third result, next
        // to the flag and the total.
        .Static("DecompressToStream",
                ZFN(auto in = CheckBytes(L, 1); std::ostringstream out; std::int32_t total = 0;
                    bool ok = Zlib::DecompressToStream(in, out, total); Push(L, ok); Push(L, total);
                    Push(L, out.str()); return 3;))
        .Alias("ZlibUtil");

    // GetTerrainHeight chooses between its two forms by the first argument alone: a table is read
    // as a vector, anything else as a number, and both take two more numbers. The two no-destroy
    // groups are separate, each with its own add and clear function.
    BindStatic(L0, "Zentho.util.SceneUtil")
        .StaticProperty("terrainMask", ZFN(Push(L, SceneUtil::terrainMask); return 1;),
                        ZFN(SceneUtil::terrainMask = CheckInt(L, 1); return 0;))
        .Static("AddToNoDestroySys",
                ZFN(SceneUtil::AddToNoDestroySys(CheckOpt<Engine::SceneObject>(L, 1)); return 0;))
        .Static("ClearNoDestroySys", ZFN(SceneUtil::ClearNoDestroySys(); return 0;))
        .Static("AddToNoDestroy",
                ZFN(SceneUtil::AddToNoDestroy(CheckOpt<Engine::SceneObject>(L, 1)); return 0;))
        .Static("ClearNoDestroy", ZFN(SceneUtil::ClearNoDestroy(); return 0;))
        .Static("GetTerrainHeight",
                ZFN(if (lua_istable(L, 1))
                        Push(L, SceneUtil::GetTerrainHeight(detail::CheckVec3(L, 1), CheckFloat(L, 2),
                                                            CheckFloat(L, 3)));
                    else Push(
                        L, SceneUtil::GetTerrainHeight(CheckFloat(L, 1), CheckFloat(L, 2), CheckFloat(L, 3)));
                    return 1;))
        .Static("ChangeLayers",
                ZFN(SceneUtil::ChangeLayers(CheckOpt<Engine::SceneObject>(L, 1), CheckInt(L, 2)); return 0;))
        .Alias("SceneUtil");

    // The uint64 functions take their operands as strings because a Lua number held as a double is
    // exact only up to 2^53: 9007199254740993 would already be rounded to 9007199254740992.
    // substitute and GetHaveSpaceCode keep nil apart from an empty string, and their views point
    // into local strings that live until the call is done.
    BindStatic(L0, "Zentho.util.StringUtils")
        // The palette indexed as drawTextColor indexes it, from 0.
        .StaticProperty("textColor",
                        ZFN(lua_createtable(L, 0, static_cast<int>(StringUtils::textColor.size()));
                            for (std::size_t i = 0; i < StringUtils::textColor.size(); ++i) {
                                // The table is built anew on each read of textColor, so a script
                                // that alters it changes only its own copy and not the palette.
                                Push(L, StringUtils::textColor[i]);
                                // The index is used without adding 1, unlike in the other lists
                                // here. A palette of three colours gets the keys 0, 1 and 2;
                                // ipairs would start at 1 and miss the first colour. Key 0 is also
                                // the reason the table is created with hash slots instead of array
                                // slots.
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
                                      // As in LoadDict, entries are read raw and counted from 1,
                                      // but here a nil met within the length is allowed.
                                      lua_rawgeti(L, 1, i);
                                      // A nil entry becomes an empty OptText and so keeps its
                                      // place, leaving it to JoinString how to treat a missing
                                      // text. A number is converted on the stack copy, not in the
                                      // script's table.
                                      values.emplace_back(lua_isnil(L, -1)
                                                              ? StringUtils::OptText{}
                                                              : StringUtils::OptText{lua_tostring(L, -1)});
                                      // The pop comes after the text has been copied into the
                                      // vector, since the pointer from lua_tostring is guaranteed
                                      // only while the value is still on the stack.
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
