// Small services shared by the update and download code, the server connection and Lua: MD5 digests as
// 32 lower-case hex digits, the store-relative file name of a version record (under a lock, download
// threads ask for it), the server handler's three tunables, DES decryption with a key Lua sets, colour
// parsing, reflective field access, small game rules, and thin calls into the device bridge and the
// channel facade (through hooks those layers install).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace Zentho::util {

// A value read from or written to an object's member by name.
using ObjValue = std::variant<std::monostate, bool, int64_t, double, std::string>;
enum class FieldKind { Bool, Int, Double, Text };

// What CommonUtil's reflective access needs of an object: its public fields and properties by name.
class IReflectObject {
  public:
    virtual ~IReflectObject() = default;
    virtual std::optional<ObjValue> GetField(std::string_view name) const = 0;
    virtual std::optional<ObjValue> GetProperty(std::string_view) const { return std::nullopt; }
    virtual std::optional<FieldKind> FieldType(std::string_view name) const = 0;
    // Receives a value already converted to the field's kind.
    virtual void SetField(std::string_view name, const ObjValue& value) = 0;
};

class CommonUtil {
  public:
    // Seams: the device calls default to AndroidUtil; the channel facade (a higher layer) installs
    // getPermission. Tests replace them.
    struct Hooks {
        std::function<void()> exitGame;
        std::function<std::string()> versionName;
        std::function<std::string()> memInfo;
        std::function<bool(const std::string& permission, const std::string& desc)> getPermission;
    };
    static Hooks& hooks();

    // Seconds; the login connection's time-out is this × 1000 + 10000 ms.
    static inline double ConnectGatewayTime = 1;
    // Counts of waiting commands that set and clear the server handler's backlog flag.
    static inline double SocketBeginPassCmdTime = 2000;
    static inline double SocketStopPassCmdTime = 500;

    static std::string Md5Sum(std::string_view text);
    static std::string Md5Sum(std::span<const uint8_t> bytes);
    // Throws std::runtime_error for a missing or unreadable file.
    static std::string Md5File(const std::string& path);

    // The record's cached store-relative name, filled under the class lock (record.GetFileName(false)).
    template <class Record>
    static std::string GetLocalEncryptPath(Record& record) {
        std::lock_guard guard(lockObj());
        return record.GetFileName(false);
    }
    static std::string GetLocalEncryptPath(std::string_view resourceId);

    static void SetKey(std::string_view k);
    static const std::string& encryptKey();
    static std::string Decrypt(std::string_view text);
    static std::string Encrypt(std::string_view text) { return std::string(text); }
    static void ClearData() {}

    static Engine::Color HexToColor(std::string_view text);
    static std::optional<ObjValue> getObjectValue(std::string_view name, const IReflectObject* obj);
    static void setObjectValue(std::string_view name, IReflectObject* obj, const ObjValue& value);

    template <class List>
    static int32_t countArray(const List& list) {
        int32_t n = 0;
        for (const auto& item : list) {
            (void)item;
            ++n;
        }
        return n;
    }
    template <class List, class Items>
    static void CopyArray(List& list, const Items& items) {
        for (const auto& item : items) list.push_back(item);
    }

    static int32_t simpleRelation(int32_t n) { return n & 7; }
    static bool properlyToOccupation(int32_t occupation, int32_t property);
    static int32_t getIdByOccupy(std::string_view ids, int32_t occupation);

    template <class SceneObject>
    static void SetActiveSelf(SceneObject* obj, bool flag) {
        if (obj && obj->activeSelf() != flag) obj->SetActive(flag);
    }

    static bool Verify(bool condition, const std::string& text);
    // Decodes PNG/JPEG bytes into the texture and returns a sprite over all of it (pivot 0,0, default
    // pixels per unit); none when the texture is missing or the bytes do not decode.
    static std::shared_ptr<Engine::Sprite> LoadImage(const std::shared_ptr<Engine::Texture>& texture,
                                                     std::span<const uint8_t> bytes);

    static void ApplicationQuit();
    static std::string GetAppVersionName();
    static bool GetPermission(const std::string& permission);
    static bool CheckApishareLinkFacebook() { return true; }
    static bool CheckHasKakaoShare() { return true; }
    template <class T>
    static int32_t GetObjSize(const T&) {
        return -1;
    }
    static void ShowMemInfo(std::string_view prefix);

  private:
    static std::mutex& lockObj();
};

// Legacy exception type; nothing raises it.
class EventException : public std::runtime_error {
  public:
    explicit EventException(const std::string& message) : std::runtime_error(message) {}
    EventException(const std::string& message, std::exception_ptr inner)
        : std::runtime_error(message), inner_(std::move(inner)) {}
    const std::exception_ptr& inner() const { return inner_; }

  private:
    std::exception_ptr inner_;
};

}  // namespace Zentho::util

namespace Zentho::game {

// Legacy preference key names; nothing reads them.
namespace PreferenceKeys {
inline constexpr std::string_view shownum = "cur_screen_count";
inline constexpr std::string_view showpet = "showpet";
inline constexpr std::string_view qualitylv = "qualitylv";
}  // namespace PreferenceKeys

// Legacy player and scene event names; nothing sends or listens to them.
namespace PlayerCommonEvent {
inline constexpr std::string_view DO_ACTION = "player.doAction";
inline constexpr std::string_view LEVEL_UP = "player.level.up";
inline constexpr std::string_view PREPARE_SELECT_ROLE = "player.repare.select.role";
inline constexpr std::string_view MAIN_PLAYER_PLAY_SKILL = "MAIN_PLAYER_PLAY_SKILL";
inline constexpr std::string_view STOP_WALK_AI = "STOP_WALK_AI";
inline constexpr std::string_view CHANGE_ATTACK_STATE = "CHANGE_ATTACK_STATE";
inline constexpr std::string_view CHANGE_MOVE_STATE = "CHANGE_MOVE_STATE";
inline constexpr std::string_view GET_WALKHELPER = "GET_WALKHELPER";
inline constexpr std::string_view PLAYER_MOVING_STATE = "PLAYER_MOVING_STATE";
inline constexpr std::string_view GET_DATAREPO_INTERFACE = "get.repo.interface";
inline constexpr std::string_view JINGJIE_LEVEL_UP = "jingjielevelup";
inline constexpr std::string_view JINGJIE_DU_JIE = "jingjiedujie";
inline constexpr std::string_view NEW_SKILL_SHOW = "new.skill.show";
inline constexpr std::string_view NEW_SKILL_SHOW_CUSTOM_POSITION = "new.skill.show.custom.position";
inline constexpr std::string_view REMOVE_SKILL_ICON = "remove.skill.icon";
inline constexpr std::string_view REMOVE_SKILL_ICON_BY_POSITION = "remove.skill.icon.by.position";
inline constexpr std::string_view DISPOSE_SCENE_OBJECT = "dispose.scene.object";
inline constexpr std::string_view LUA_CHANGE_AI = "lua_player.change.ai";
inline constexpr std::string_view GET_FIGHTING_POINT = "ui.get.fighting.point";
inline constexpr std::string_view GET_EQUIPT_INFO = "ui.get.equipt.info";
inline constexpr std::string_view GET_EQUIPT_SUIT_INFO = "get.equipt.suit.info";
inline constexpr std::string_view TREASURE_MAP_ARROW_POS = "treasure.map.arrow.pos";
inline constexpr std::string_view GET_DATA = "get_data";
inline constexpr std::string_view OPEN_HZ = "open_hz";
inline constexpr std::string_view OPEN_OTHER_HZ = "open_other_hz";
inline constexpr std::string_view MAIN_VIEW_PLAYER_EXP_EXCHANGE = "main.view.player.exp.exchange";
inline constexpr std::string_view CAMERA_MOVE = "camera.move.trans";
inline constexpr std::string_view GET_GAME_DATA = "get_game_data";
}  // namespace PlayerCommonEvent

}  // namespace Zentho::game
