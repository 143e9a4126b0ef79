#pragma once
// Event names of the game features. Only the Lua scripts raise and hear most of them; the framework uses
// the few whose values other parts quote ("audio.play.sound", "map.enter.begin", "restart.game" ...).

#include <cstdint>
#include <string>
#include <string_view>

namespace Zentho::game::evt {

struct AchievementEventType {
    static constexpr std::string_view ACHIEVEMENT_STATUS_CHANGE = "achievement.status.change";
    static constexpr std::string_view ACHIEVEMENT_STAGE_LIST_CHANGE = "achievement.stage.list.change";
    static constexpr std::string_view GOAL_SHENBING_STAGE_LIST_REFRESH = "goal.shenbing.stage.list.refresh";
    static constexpr std::string_view GOAL_SHENBING_ITEM_LIST_REFRESH = "goal.shenbing.item.list.refresh";
    static constexpr std::string_view GOAL_SHENBING_ITEM_STATUS_CHNAGE = "goal.shenbing.item.status.chnage";
    static constexpr std::string_view GOAL_SHENBING_GOAL_STATUS_CHANGE = "goal.shenbing.goal.status.change";
    static constexpr std::string_view GOAL_SHENBING_STAGE_STATUS_CHANGE = "goal.shenbing.stage.status.change";
    static constexpr std::string_view NOTIFY_ACHIEVEMENT = "notify.achievement";
    static constexpr std::string_view ACHIEVEMENT_VIEW_TAB_CHANGE_CLICK = "achievement.view.tab.change.click";
    static constexpr std::string_view ACHIEVEMENT_VIEW_SUBS_TAB_CHANGE_CLICK =
        "achievement.view.subs.tab.change.click";
    static constexpr std::string_view ACHIEVEMENT_VIEW_HONOR_NAME_SET = "achievement.view.honor.name.set";
    static constexpr std::string_view ACHIEVEMENT_STAGE_LIST_DATA_CHANGE_FINISH =
        "achievement.stage.list.data.change.finish";
};

struct ActivityEventType {
    static constexpr std::string_view SELECT_DAILY_ACTIVITY_ITEM = "select.daily.activity.item";
    static constexpr std::string_view ACTIVITY_AWARD_ITEM_CHAGNE = "activity.award.item.chagne";
    static constexpr std::string_view ACTIVITY_VALUE_CHANGE = "activity.value.change";
    static constexpr std::string_view ACTIVITY_DUP_AGENT_STATUS_CHANGE = "activity.dup.agent.status.change";
    static constexpr std::string_view ACTIVITY_DUP_AGENT_TIME_LEFT = "activity.dup.agent.time.left";
    static constexpr std::string_view ACTIVITY_DUP_REWARD_STATUS_CHANGE = "activity.dup.reward.status.change";
    static constexpr std::string_view ACTIVITY_DUP_GET_REWARD = "activity.dup.get.reward";
    static constexpr std::string_view ACTIVITY_DUP_WEITUO_ADD_SPEED = "activity.dup.weituo.add.speed";
    static constexpr std::string_view ACTIVITY_DUP_WEITUO_TIER = "activity.dup.weituo.tier";
    static constexpr std::string_view ACTIVITY_TIP_BTN_REMOVE = "activity.tip.btn.remove";
    static constexpr std::string_view ACTIVITY_JUBAOPEN_UPDATA = "activity.jubaopen.updata";
    static constexpr std::string_view ACTIVITY_JUBAOPEN_TIMES = "activity.jubaopen.times";
    static constexpr std::string_view ACTIVITY_WEIDUAN_UPDAT = "activity.weiduan.updat";
    static constexpr std::string_view ACTIVITY_TUANGOU_UPDATE = "activity.tuangou.update";
    static constexpr std::string_view ACTIVITY_BTN_ADD = "activity.btn.add";
    static constexpr std::string_view ACTIVITY_BTN_REMOVE = "activity.btn.remove";
    static constexpr std::string_view ONLINE_AWARD_STATUS_CHANGE = "online.award.status.change";
    static constexpr std::string_view ON_OPEN_DAILY_CIRCLE_IN_ACVALUE = "on.open.daily.circle.in.acvalue";
};

// Set when the class is first used, not compile-time constants.
struct ArenaEventType {
    static inline const std::string HALL_PLAYER_LIST_UPDATA = "HALL_PLAYER_LIST_UPDATA";
    static inline const std::string ROOM_STATE = "ROOM_STATE";
    static inline const std::string ROOM_MEMEBER_UPDATA = "ROOM_MEMEBER_UPDATA";
    static inline const std::string TODAY_RANK_UPDATA = "TODAY_RANK_UPDATA";
    static inline const std::string WEEK_RANK_UPDATA = "WEEK_RANK_UPDATA";
    static inline const std::string ARENA_DATA_UPDATA = "ARENA_DATA_UPDATA";
    static inline const std::string GO_HOME_SERVER = "GO_HOME_SERVER";
    static inline const std::string SHOW_GAME_ROOM = "SHOW_GAME_ROOM";
};

struct AudioEventType {
    static constexpr std::string_view PLAY_SOUND = "audio.play.sound";
    static constexpr std::string_view PLAY_ROLE_SKILL_SOUND = "PLAY_ROLE_SKILL_SOUND";
    static constexpr std::string_view PLAY_Environment = "PLAY_Environment";
    static constexpr std::string_view CHANGE_MIXER_VOLUME = "CHANGE_MIXER_VOLUME";
    static constexpr std::string_view ONPOOL_ROLE_SKILL_SOUND = "ONPOOL_ROLE_SKILL_SOUND";
    static constexpr std::string_view PLAY_DIALOG = "audio.play.dialog";
    static constexpr std::string_view STOP_DIALOG = "audio.stop.dialog";
    static constexpr std::string_view PLAY_BG = "audio.play.bg";
    static constexpr std::string_view SILENCE = "audio.silence";
    static constexpr std::string_view SILENCE_LUA = "audio.silence.lua";
    static constexpr std::string_view AUDIO_VOLUME_CHANGE = "audio.volume.change";
    static constexpr std::string_view START_RECORD = "audio.start.record";
    static constexpr std::string_view STOP_RECORD = "audio.stop.record";
    static constexpr std::string_view SET_IS_USE_AUDIO_RECORD = "set.is.use.audio.record";
    static constexpr std::string_view INIT_GME = "init.gme";
};

struct CangBaoTuEventType {
    static constexpr std::string_view IF_CANGBAOTU_OPEN = "if_cangbaotu_open";
    static constexpr std::string_view IF_FIND_TREASURE = "if_find_treasure";
    static constexpr std::string_view TREASURE_DATA = "treasure_data";
};

struct ChangeJob {
    static constexpr std::string_view CHANGE_JOB_SUCCEED = "change_job_succeed";
};

struct ChatEventType {
    static constexpr std::string_view PARSE_CHAT = "parse.chat";
    static constexpr std::string_view PRASE_WORLD_CHAT = "prase.world.chat";
    static constexpr std::string_view SEND_MSG = "send.msg";
    static constexpr std::string_view SEND_GM = "send.gm";
    static constexpr std::string_view SEND_MSG_EX = "send.msg.ex";
    static constexpr std::string_view ADD_MSG = "add.msg";
    static constexpr std::string_view SEND_MYPOS = "send.mypos";
    static constexpr std::string_view SEND_ITEM = "send.item";
    static constexpr std::string_view CHAT_CLICK_LINK = "chat.click.link";
    static constexpr std::string_view CHAT_TOP_SHOW = "chat.top.show";
    static constexpr std::string_view CHAT_MY_CHAT = "chat.my.chat";
    static constexpr std::string_view CHAT_TO_PRIAVTECHAT = "chat.to.priavtechat";
    static constexpr std::string_view SHOW_CHATMINI_POINT = "show.chatmini.point";
    static constexpr std::string_view GET_CHAT_POINT = "get.chat.point";
    static constexpr std::string_view RESET_CHAT_POINT = "reset.chat.point";
    static constexpr std::string_view CHAT_LEFT_UPDATA = "chat.left.updata";
    static constexpr std::string_view CHAT_ADD_FACE = "chat.add.face";
};

struct CommonEvent {
    static constexpr std::string_view SHOW_STATUS = "show.status";
};

struct DailyEventType {
    static constexpr std::string_view ACTIVITY_VALUE_BTN_GET_AWARD_CLICK =
        "activity.value.btn.get.award.click";
    static constexpr std::string_view DAILY_TAB_CLICK_CHANGE = "daily.tab.click.change";
};

struct DataEventType {
    static constexpr std::string_view END_OF_INIT_DATA = "end.of.init.data";
    static constexpr std::string_view SYSTEM_SETTING_CHANGE = "system.setting.change";
    static constexpr std::string_view HIDE_OPTION_CHANGE = "hide.option.change";
    static constexpr std::string_view LINGQI_CHANGE = "lingqi.change";
    static constexpr std::string_view FURY_CHANGE = "fury.change";
    static constexpr std::string_view SHOW_FURY_CHANGE = "show.fury.change";
    static constexpr std::string_view FURY_READY = "fury.ready";
    static constexpr std::string_view MONEY_CHANGE = "money.change";
    static constexpr std::string_view EXP_CHANGE = "exp.change";
    static constexpr std::string_view ITEM_DROP = "item.drop";
    static constexpr std::string_view RANK_DATA = "rank.data";
    static constexpr std::string_view RANK_LIST_DATA = "rank.list.data";
    static constexpr std::string_view GET_TRANSFORM = "get.transform";
    static constexpr std::string_view BOSS_DATA = "boss.data";
    static constexpr std::string_view COUNT_DATA_CHANGE = "count.data.change";
    static constexpr std::string_view COUNT_CIRCLEQUEST_CHANGE = "count.circlequest.change";
    static constexpr std::string_view VIP_GOLD_CHANGE = "vip.gold.change";
    static constexpr std::string_view VIP_TIMER_CHANGE = "vip.timer.change";
    static constexpr std::string_view VIP_TIMER_OVER_UP_VIPLEVEL = "vip.timer.over.up.viplevel";
    static constexpr std::string_view TEMP_VIP_EXPIRE = "temp.vip.expire";
    static constexpr std::string_view NETWORK_RATE = "network.rate";
    static constexpr std::string_view MYSTERY_SUPERMAKET_UPDATA = "mystery.supermaket.updata";
    static constexpr std::string_view MYSTERY_SUPERMAKET_RECORD = "mystery.supermaket.record";
    static constexpr std::string_view LEVEL_AWARD_STATUS_CHANGE = "level.award.status.change";
    static constexpr std::string_view CONTINUE_LOGIN_AWARD_STATUS_CHANGE =
        "continue.login.award.status.change";
    static constexpr std::string_view CONTINUE_LOGIN_GIFT_STATUS_CHANGE = "continue.login.gift.status.change";
    static constexpr std::string_view JINRISHA_NUM_REFRESH = "jinrisha.num.refresh";
    static constexpr std::string_view TITLE_CHANGE = "title.change";
    static constexpr std::string_view HZ_STATUS_CHANGE = "hz.status.change";
    static constexpr std::string_view P_3366_STATUS_CHANGE = "p.3366.status.change";
    static constexpr std::string_view QUERY_USER_RESULT = "query.user.result";
    static constexpr std::string_view QUERY_USER = "query.user";
    static constexpr std::string_view MAP_LINE_INFO = "map.line.info";
    static constexpr std::string_view SLASH_STATUS_CHANGE = "slash.status.change";
    static constexpr std::string_view FUQI_SHU_DATA_CHANGE = "fuqi.shu.data.change";
    static constexpr std::string_view I_WAN_AWARD_STATUS_CHANGE = "i.wan.award.status.change";
    static constexpr std::string_view ZHUJIE_BOX_STATUS = "zhujie.box.status";
    static constexpr std::string_view ZHUJIE_BOX_AWARD_RESULT = "zhujie.box.award.result";
    static constexpr std::string_view ZHUJIE_BOX_DAILY_REFRESH_TIME = "zhujie.box.daily.refresh.time";
    static constexpr std::string_view JIUXINGBAMEN_UPDATE = "jiuxingbamen.update";
    static constexpr std::string_view JINGMAI_UPDATE = "jingmai.update";
    static constexpr std::string_view JINGMAI_LEVELUP = "jingmai.levelup";
    static constexpr std::string_view WORLD_GRADE_UPDATE = "world.grade.update";
    static constexpr std::string_view QT_ACT_UPDATE = "qt.act.update";
    static constexpr std::string_view REMOVE_TARGET_SELECTION = "remove.target.selection";
    static constexpr std::string_view ADD_BUFF = "add.buff";
    static constexpr std::string_view UI_SLASH_NUM_CHANGE = "ui.slash.num.change";
    static constexpr std::string_view REMOVE_BUFF = "remove.buff";
    static constexpr std::string_view AUTOUSEITEM_ITEMTIPCLOSE = "autouseitem.itemtipclose";
    static constexpr std::string_view AUTOWIN_CLOSE = "autowin.close";
    static constexpr std::string_view START_SKILL_CD = "start.skill.cd";
    static constexpr std::string_view SETTING_DATA_CHANGE = "setting.data.change";
    static constexpr std::string_view SHENTONG_ANIM = "shentong.anim";
    static constexpr std::string_view SI_LING_DATA = "si.ling.data";
    static constexpr std::string_view SI_LING_LEVELUP = "si.ling.levelup";
    static constexpr std::string_view PET_DATA_CHANGE = "pet.data.change";
    static constexpr std::string_view CATCH_MONSTER_DATA_CHANGE = "catch.monster.data.change";
    static constexpr std::string_view FENTIANSAODANG = "fentiansaodang";
    static constexpr std::string_view FENTIANSAODANG_1 = "fentiansaodang.1";
    static constexpr std::string_view FENTIANSAODANG_10 = "fentiansaodang.10";
    static constexpr std::string_view VIPCARD_GET_TOTLEEXP = "vipcard.get.totleexp";
    static constexpr std::string_view SET_LANGUAGE_TYPE = "set.language.type";
    static constexpr std::string_view SET_DATA2 = "set.data2";
};

struct DatiEventType {
    static constexpr std::string_view ANSWER_ACTIVITY_USER_STATE_UPDATE = "answer.activity.user.state.update";
    static constexpr std::string_view ANSWER_ACTIVITY_SORT_INFO_UPDATE = "answer.activity.sort.info.update";
    static constexpr std::string_view ADD_DOUBLE_AWARD_TIMES_TIPS = "add.double.award.times.tips";
};

struct DragWarEventType {
    static constexpr std::string_view DRAGWAR_INFO_BACK = "dragwar.info.back";
    static constexpr std::string_view DRAGWARHISTORY_INFO_BACK = "dragwarhistory.info.back";
    static constexpr std::string_view DRAGWACOUNTRYLIST_BACK = "dragwacountrylist.back";
    static constexpr std::string_view DRAGXUANZHANRESULT_BACK = "dragxuanzhanresult.back";
    static constexpr std::string_view DRAGJIEMENGLIST_BACK = "dragjiemenglist.back";
    static constexpr std::string_view DRAGSCORE_BACK = "dragscore.back";
    static constexpr std::string_view DRAGSTART_BACK = "dragstart.back";
    static constexpr std::string_view DRAGJIEMENGRESUL_BACK = "dragjiemengresul.back";
};

struct DupEvent {
    static constexpr std::string_view DUP_POWER_DUP_CHANGE = "DUP_POWER_DUP_CHANGE";
    static constexpr std::string_view FTZL_NEXT_DUP = "FTZL_NEXT_DUP";
};

struct DupEventType {
    static constexpr std::string_view DUP_DATA_REFRESH = "dup.data.refresh";
    static constexpr std::string_view REFRESH_DUP_STATUSBAR = "refresh.dup.statusbar";
    static constexpr std::string_view DUP_STATUS_UPDATE = "dup.status.update";
    static constexpr std::string_view ONE_DUP_OPEN = "one.dup.open";
    static constexpr std::string_view DUP_GET_REWARD = "dup.get.reward";
    static constexpr std::string_view SHOW_DUP_NEXT_WAVE_TIME = "show.dup.next.wave.time";
    static constexpr std::string_view STOP_DUP_NEXT_WAVE_TIME = "stop.dup.next.wave.time";
    static constexpr std::string_view FENTIANZHILU_STAR_REWARD_DATE = "fentianzhilu.star.reward.date";
    static constexpr std::string_view TEAM_DUP_INVITE_ANSWER = "team.dup.invite.answer";
    static constexpr std::string_view SELF_TEAM_CHANGE = "self.team.change";
    static constexpr std::string_view DUP_HEGEMON_RECORD_INFO = "dup.hegemon.record.info";
    static constexpr std::string_view CLOSE_VIEW_HANDLER = "close.view.handler";
    static constexpr std::string_view DUP_OVER = "dup.over";
    static constexpr std::string_view DUP_DO_ACTION = "dup.do.action";
    static constexpr std::string_view DUP_SHOW_DUP_GUAJI = "dup.show.dup.guaji";
    static constexpr std::string_view DUP_XIANSHOU_SKILL_NOTICE = "dup.xianshou.skill.notice";
    static constexpr std::string_view DUP_XIANWANG_SCORE_LIST_DATA = "dup.xianwang.score.list.data";
    static constexpr std::string_view DUP_XIANFU_STATUS_LIST = "dup.xianfu.status.list";
    static constexpr std::string_view XIANWANG_RESULT_RES = "xianwang.result.res";
    static constexpr std::string_view BATTLE_FIELD_RANKING = "battle.field.ranking";
    static constexpr std::string_view FENTIANZHILU_INIT_STARAWARD = "fentianzhilu.init.staraward";
    static constexpr std::string_view FENTIANZHILU_CHECK_STAR_AWARD = "fentianzhilu.check.star.award";
    static constexpr std::string_view DUP_TRIGGER_EVENT = "dup.trigger.event";
    static constexpr std::string_view DUP_WAVE_OVER = "dup.wave.over";
    static constexpr std::string_view DUP_KAICHANG_WAVE_DATA = "dup.kaichang.wave.data";
    static constexpr std::string_view DUP_START = "dup.start";
    static constexpr std::string_view DUP_DOOR_TRIGGER_EVENT = "dup.door.trigger.event";
    static constexpr std::string_view DUP_KAICHANG_TRIGGER_EVENT = "dup.kaichang.trigger.event";
    static constexpr std::string_view DUP_SHOW_SCREENTALK = "dup.show.screentalk";
    static constexpr std::string_view DUP_DAMAGE_REFRESH = "dup.damage.refresh";
    static constexpr std::string_view DUP_SHOW_ARROW = "dup.show.arrow";
    static constexpr std::string_view DUP_REMOVE_ARROW = "dup.remove.arrow";
};

struct EffectAnimationEventType {
    static constexpr std::string_view EFFECT_ANIMATION_PLAY_FINISH = "effect.animation.play.finish";
};

struct EquipChangeEventType {
    static constexpr std::string_view EQUIP_SLOT_CLICK = "equip.slot.click";
    static constexpr std::string_view EQUIP_SLOT_DOUBLECLICK = "equip.slot.doubleclick";
    static constexpr std::string_view EQUIP_WASH_TIPS_STAR = "equip.wash.tips.star";
    static constexpr std::string_view EQUIP_WASH_TIPS_PROP = "equip.wash.tips.prop";
    static constexpr std::string_view EQUIP_WASH_TIPS_BOTH = "equip.wash.tips.both";
    static constexpr std::string_view EQUIP_UPGRADE_TIPS = "equip.upgrade.tips";
    static constexpr std::string_view EQUIP_GO_ON_WASH = "equip.go.on.wash";
    static constexpr std::string_view SLOT_CLICK_FOR_GEM = "slot.click.for.gem";
    static constexpr std::string_view SLOT_EMBED_FOR_GEM = "slot.embed.for.gem";
    static constexpr std::string_view SLOT_CLICK_FOR_UNLOAD_GEM = "slot.click.for.unload.gem";
    static constexpr std::string_view EQUIP_ENHANCE_SUCC_TIP = "equip.enhance.succ.tip";
    static constexpr std::string_view EQUIP_WASH_SUCC_TIP = "equip.wash.succ.tip";
    static constexpr std::string_view EQUIP_UPGRADE_SUCC_TIP = "equip.upgrade.succ.tip";
    static constexpr std::string_view EQUIP_RESOLVE_SUCC_TIP = "equip.resolve.succ.tip";
    static constexpr std::string_view EQUIP_MERGER_SUCC_TIP = "equip.merger.succ.tip";
    static constexpr std::string_view EQUIP_INHERIT_SUCC_TIP = "equip.inherit.succ.tip";
    static constexpr std::string_view EQUIP_UPGRADE_QUALTIY_SUCC_TIP = "equip.upgrade.qualtiy.succ.tip";
    static constexpr std::string_view EQUIP_ZI_TO_JIN_SLOT_CLICK = "equip.zi.to.jin.slot.click";
    static constexpr std::string_view EQUIP_UPGRADE_COMFIRM = "equip.upgrade.comfirm";
    static constexpr std::string_view EQUIP_CUILIAN_SUCC_TIP = "equip.cuilian.succ.tip";
    static constexpr std::string_view EQUIP_XILIAN_REPLACE = "equip.xilian.replace";
};

struct FabaoEventType {
    static constexpr std::string_view FABAO_TAB_CLICK_CHANGE = "fabao.tab.click.change";
    static constexpr std::string_view FABAO_STATUS_CHANGE = "fabao.status.change";
    static constexpr std::string_view FABAO_STATUS_CHANGE_COMPARE = "fabao.status.change.compare";
    static constexpr std::string_view SOULSTONE_ADD = "soulstone.add";
    static constexpr std::string_view SOULSTONE_DELETE = "soulstone.delete";
    static constexpr std::string_view SOULBEAST_STATUS_CHANGE = "soulbeast.status.change";
    static constexpr std::string_view HUNT_SOUL_REMOVE_STONE_SHOW = "hunt.soul.remove.stone.show";
    static constexpr std::string_view SOULSTONE_SWAP_PACKFABAO = "soulstone.swap.packfabao";
    static constexpr std::string_view SOULSTONE_PICK = "soulstone.pick";
    static constexpr std::string_view FABAO_SLOT_OPEN = "fabao.slot.open";
    static constexpr std::string_view HUNT_SOUL_LIST_DROP = "hunt.soul.list.drop";
    static constexpr std::string_view SOULSTONE_PICK_MO2C = "soulstone.pick.mo2c";
    static constexpr std::string_view HUNTSOUL_NO_SPACE = "huntsoul.no.space";
    static constexpr std::string_view HUNT_SOUL_SOUL_STONE_PICK_ACTION = "hunt.soul.soul.stone.pick.action";
    static constexpr std::string_view FABAO_SKILL_CLICK_INFO_SHOW = "fabao.skill.click.info.show";
    static constexpr std::string_view CHOOSE_FABAO_FIGHT_CMD = "choose.fabao.fight.cmd";
    static constexpr std::string_view FABAO_UNLOCK_CMD = "fabao.unlock.cmd";
    static constexpr std::string_view FABAO_SKILL_UP_CMD = "fabao.skill.up.cmd";
    static constexpr std::string_view FABAO_FIGHT_SLOT_UNLOCK_CMD = "fabao.fight.slot.unlock.cmd";
    static constexpr std::string_view FABAO_STONE_AUTO_MERGE_CMD = "fabao.stone.auto.merge.cmd";
    static constexpr std::string_view SOUL_STONE_LIST_REFRESH_READY = "soul.stone.list.refresh.ready";
    static constexpr std::string_view VIP_CALL = "vip.call";
    static constexpr std::string_view ON_ONE_KEY_HUNT_SOUL = "on.one.key.hunt.soul";
    static constexpr std::string_view ON_ONE_KEY_PICK = "on.one.key.pick";
    static constexpr std::string_view ON_ONE_KEY_SELL = "on.one.key.sell";
    static constexpr std::string_view ON_SOUL_BTN_CLICK = "on.soul.btn.click";
    static constexpr std::string_view FABAO_HUNSHI_OPEN_SLOT = "fabao.hunshi.open.slot";
    static constexpr std::string_view FABAO_HUNSHI_ATTACH_AND_DROP_OPTION =
        "fabao.hunshi.attach.and.drop.option";
    static constexpr std::string_view FABAO_HUNSHI_ABSORB_AND_GUP_OPTION =
        "fabao.hunshi.absorb.and.gup.option";
    static constexpr std::string_view FABAO_ABSORB_UPDATE_HUNSHI_LIST = "fabao.absorb.update.hunshi.list";
    static constexpr std::string_view FABAO_HUNSHI_PICK_HUNSHI_ACTION = "fabao.hunshi.pick.hunshi.action";
    static constexpr std::string_view SUPER_HUNT_OK_CLICK = "super.hunt.ok.click";
    static constexpr std::string_view TREASURE_BOX_VIEW_LOTTERY_CLICK = "treasure.box.view.lottery.click";
    static constexpr std::string_view TREASURE_BOX_VIEW_LOTTERY_TYPE = "treasure.box.view.lottery.type";
    static constexpr std::string_view TREASURE_BOX_INFO_DATA_SHOW = "treasure.box.info.data.show";
    static constexpr std::string_view TREASURE_BOX_VIEW_LOTTERY_EFFECT_TYPE =
        "treasure.box.view.lottery.effect.type";
    static constexpr std::string_view FABAO_HINT_TIPS_UPDATE = "fabao.hint.tips.update";
    static constexpr std::string_view FABAO_SKILL_CHANGE_DATAREPO = "fabao.skill.change.datarepo";
    static constexpr std::string_view UP_DATA_HUNSHI_EXP = "up.data.hunshi.exp";
};

struct FamilyBuildType {
    static constexpr std::string_view mainLvType = "mainlvtype";
    static constexpr std::string_view shopLvType = "shoplvtype";
    static constexpr std::string_view storeLvType = "storelvtype";
    static constexpr std::string_view wudaoLvType = "wudaolvtype";
    static constexpr std::string_view jianglingLvType = "jianglinglvtype";
    static constexpr std::string_view fulutangLvType = "fulutanglvtype";
    static constexpr std::string_view huanxianLvType = "huanxianlvtype";
};

struct FamilyEventType {
    static constexpr std::string_view INFO_CHANGE = "info.change";
    static constexpr std::string_view FAMILY_LIST = "family.list";
    static constexpr std::string_view MEMBER_ADD = "member.add";
    static constexpr std::string_view MEMBER_UPDATE = "member.update";
    static constexpr std::string_view MEMBER_REMOVE = "member.remove";
    static constexpr std::string_view CREATE_SUCCESS = "create.success";
    static constexpr std::string_view INSPECT_RESULT = "inspect.result";
    static constexpr std::string_view APPLY_LIST = "apply.list";
    static constexpr std::string_view STORE_OP_LIST = "store.op.list";
    static constexpr std::string_view STORE_DONATE_LIST = "store.donate.list";
    static constexpr std::string_view STORE_DISPATCH = "store.dispatch";
    static constexpr std::string_view STORE_APPLY_LIST = "store.apply.list";
    static constexpr std::string_view STORE_APPLY_REPLY = "store.apply.reply";
    static constexpr std::string_view RECRUIT_REPLY = "recruit.reply";
    static constexpr std::string_view CHANGE_OFFICER = "change.officer";
    static constexpr std::string_view FUBEN_OPEN = "fuben.open";
    static constexpr std::string_view STORE_OP_NOTIFY = "store.op.notify";
    static constexpr std::string_view USER_CHAT_MESSAGE = "user.chat.message";
    static constexpr std::string_view ADD_FPVP_WEEK_DATA = "add.fpvp.week.data";
    static constexpr std::string_view FPVP_JIFEN_DATA = "fpvp.jifen.data";
    static constexpr std::string_view FPVP_STATUS = "fpvp.status";
    static constexpr std::string_view REFRESH_FAMILY_LIST = "refresh.family.list";
    static constexpr std::string_view FAMILY_CREATE = "family.create";
    static constexpr std::string_view OPEN_FAMILY_INSPECT = "open.family.inspect";
    static constexpr std::string_view PANEL_ANNOUNCE_EDIT_CONFIRM = "panel.announce.edit.confirm";
    static constexpr std::string_view PANEL_BUILD_UPGRADE = "panel.build.upgrade";
    static constexpr std::string_view PANEL_REQUEST_FAMILYlIST = "panel.request.familylist";
    static constexpr std::string_view PANEL_REQUEST_INSPECT = "panel.request.inspect";
    static constexpr std::string_view FAMILY_CHALLENGE_DUP_LIST_UPDATA = "family.challenge.dup.list.updata";
    static constexpr std::string_view FAMILY_CHALLENGE_LIST_UPDATA = "family.challenge.list.updata";
    static constexpr std::string_view FAMILY_CANGKU_FENPEI_OK = "family.cangku.fenpei.ok";
    static constexpr std::string_view FAMILY_BUILDING_UPDATED = "family.building.updated";
    static constexpr std::string_view FAMILY_MEMBER_CHANGED = "family.member.changed";
};

struct FunctionGuideEvent {
    static constexpr std::string_view START = "start";
    static constexpr std::string_view END = "end";
    static constexpr std::string_view STOP = "stop";
    static constexpr std::string_view START_ASSIST = "start.assist";
    static constexpr std::string_view STOP_ASSIST = "stop.assist";
    static constexpr std::string_view EVENT_MESSAGE = "event.message";
};

struct FurnaceEventType {
    static constexpr std::string_view TP_FUR_TAB = "TP_FUR_TAB";
    static constexpr std::string_view TP_FUR_SHUT = "TP_FUR_SHUT";
    static constexpr std::string_view TP_FUR_CELLREFRESH = "TP_FUR_CELLREFRESH";
    static constexpr std::string_view TP_FUR_REFRESH = "TP_FUR_REFRESH";
    static constexpr std::string_view TP_FUR_LVUP = "TP_FUR_LVUP";
    static constexpr std::string_view TP_FUR_CLRCD = "TP_FUR_CLRCD";
};

struct GameActivityEventType {
    static constexpr std::string_view GAME_ACTIVITY_UPDATE = "game_activity_update";
    static constexpr std::string_view GAME_ACTIVITY_SHOW_RED = "game_activity_show_red";
    static constexpr std::string_view GAME_ACTIVITY_SEVENDAY_RED = "game_activity_sevenday_red";
    static constexpr std::string_view SEVEN_ACT_SELECTACT = "seven_act_selectact";
    static constexpr std::string_view JINJIE_ACT_UPDATA = "jinjie_act_updata";
};

struct HeroRankingEventType {
    static constexpr std::string_view HERO_INFO_BACK = "hero.info.back";
    static constexpr std::string_view HERO_RANKING_SUCCESE = "hero.ranking.succese";
};

struct HorseEventType {
    static constexpr std::string_view TP_HORSE_RELIVE = "tp.horse.relive";
    static constexpr std::string_view TP_HORSE_CALL = "tp.horse.call";
    static constexpr std::string_view TP_HORSE_PUT = "tp.horse.put";
    static constexpr std::string_view TP_HORSE_RIDE = "tp.horse.ride";
    static constexpr std::string_view TP_HORSE_UNRIDE = "tp.horse.unride";
    static constexpr std::string_view TP_HORSE_FREE = "tp.horse.free";
    static constexpr std::string_view TP_PANEL_REFRESH = "tp.panel.refresh";
    static constexpr std::string_view TP_PANEL_TRAIN_REFRESH = "tp.panel.train.refresh";
    static constexpr std::string_view TP_PANEL_START_TRAIN = "tp.panel.start.train";
    static constexpr std::string_view TP_PANEL_REQUEST_DATA = "tp.panel.request.data";
    static constexpr std::string_view TP_PANEL_REQUEST_TRAIN = "tp.panel.request.train";
    static constexpr std::string_view TP_PANEL_ACCELERATE_TRAIN = "tp.panel.accelerate.train";
    static constexpr std::string_view TP_PANEL_HORSE_UNRIDE = "tp.panel.horse.unride";
    static constexpr std::string_view TP_PANEL_HORSE_RIDE = "tp.panel.horse.ride";
    static constexpr std::string_view TP_PANEL_HORSE_RANKUP = "tp.panel.horse.rankup";
    static constexpr std::string_view TP_PANEL_REFRESH_OBJECT_NUM = "tp.panel.refresh.object.num";
    static constexpr std::string_view TP_PANEL_REFRESH_MONEY = "tp.panel.refresh.money";
    static constexpr std::string_view TP_CHANGE_HORSE = "tp.change.horse";
    static constexpr std::string_view TP_HORSE_ADD = "tp.horse.add";
    static constexpr std::string_view TP_HORSE_REFRESH = "tp.horse.refresh";
    static constexpr std::string_view TP_HORSE_TRAIN_REFRESH = "tp.horse.train.refresh";
    static constexpr std::string_view TP_CHANGE_MAIN = "tp.change.main";
    static constexpr std::string_view OPEN_HORSE_SPALLATION = "open.horse.spallation";
    static constexpr std::string_view DO_HORSE_SPALLATION = "do.horse.spallation";
    static constexpr std::string_view NEW_ITEM_ADD = "new.item.add";
    static constexpr std::string_view DO_HORSE_QUALITYUP = "do.horse.qualityup";
    static constexpr std::string_view DO_HORSE_SHAPE_HUANHUA = "do.horse.shape.huanhua";
    static constexpr std::string_view DO_HORSE_FASHION_HUANHUA = "do.horse.fashion.huanhua";
    static constexpr std::string_view DO_HORSE_PANEL_CLOSE = "do.horse.panel.close";
    static constexpr std::string_view AUTO_DO_HORSE_QUALITYUP = "auto.do.horse.qualityup";
    static constexpr std::string_view DO_HORSE_train = "do.horse.train";
    static constexpr std::string_view DO_HORSE_WASHBONE = "do.horse.washbone";
    static constexpr std::string_view HORSE_WASHBONE_RESULT = "horse.washbone.result";
    static constexpr std::string_view HORSE_BUY_PROMPT = "horse.buy.prompt";
    static constexpr std::string_view RESET_HORSE_WASHBONE_ATTRIBUTE = "reset.horse.washbone.attribute";
    static constexpr std::string_view HORSE_SUB_WINDOW_OPEN = "horse.sub.window.open";
    static constexpr std::string_view HORSE_YUN_LING_FREE_TIMES_LEFT = "horse.yun.ling.free.times.left";
    static constexpr std::string_view HORSE_ENLIGHTEN_RESULT = "horse.enlighten.result";
    static constexpr std::string_view HORSE_FREE_HORSE = "horse.free.horse";
    static constexpr std::string_view HORSE_TUI_BIAN_MATERIAL_ENOUGH = "horse.tui.bian.material.enough";
    static constexpr std::string_view HORSE_RIDING_CLIENT = "horse.riding.client";
};

struct InviteEventType {
    static constexpr std::string_view DOUBLE_SIT_INVITE = "double.sit.invite";
    static constexpr std::string_view DOUBLE_SIT_ANSWER_OK = "double.sit.answer.ok";
    static constexpr std::string_view DOUBLE_SIT_ANSWER_NO = "double.sit.answer.no";
    static constexpr std::string_view ADD_FRIEND_INVITE = "add.friend.invite";
    static constexpr std::string_view ADD_FRIEND_ANSWER_OK = "add.friend.answer.ok";
    static constexpr std::string_view ADD_FRTEND_ANSWER_NO = "add.frtend.answer.no";
    static constexpr std::string_view INVITE_ANSWER_OK = "invite.answer.ok";
    static constexpr std::string_view INVITE_ANSWER_NO = "invite.answer.no";
    static constexpr std::string_view REMOVE_INVITE_BUTTON = "remove.invite.button";
    static constexpr std::string_view TYPE_TEAM_INVITE = "type.team.invite";
    static constexpr std::string_view TYPE_TEAM_REQUEST = "type.team.request";
};

struct ItemEventType {
    static constexpr std::string_view PACKAGE_ITEM_TIDY_START = "package.item.tidy.start";
    static constexpr std::string_view PACKAGE_ITEM_TIDY_END = "package.item.tidy.end";
    static constexpr std::string_view PACKAGE_ITEM_CLICK = "package.item.click";
    static constexpr std::string_view PACKAGE_ITEM_DOUBLE_CLICK = "package.item.double.click";
    static constexpr std::string_view PACKAGE_ITEM_MOVE = "package.item.move";
    static constexpr std::string_view PACKAGE_ITEM_REMOVE = "package.item.remove";
    static constexpr std::string_view PACKAGE_ITEM_ADD = "package.item.add";
    static constexpr std::string_view PACKAGE_ITEM_UPDATE = "package.item.update";
    static constexpr std::string_view PACKAGE_ITEM_REFCOUNT = "package.item.refcount";
    static constexpr std::string_view PACKAGE_ITEM_TAB_UPDATE = "package.item.tab.update";
    static constexpr std::string_view PACKAGE_ITEM_REFRESH_ALL = "package.item.refresh.all";
    static constexpr std::string_view PACKAGE_ITEM_ADD_PICK_UP = "package.item.add.pick.up";
    static constexpr std::string_view PACKAGE_ITEM_REF_PICK_UP = "package.item.ref.pick.up";
    static constexpr std::string_view PACAKGE_ITEM_INITIATE = "pacakge.item.initiate";
    static constexpr std::string_view PACKAGE_CLOSE = "package.close";
    static constexpr std::string_view PACKAGE_GRIDCELL_CHANGE = "package.gridcell.change";
    static constexpr std::string_view PACKAGE_ITEM_SELL = "package.item.sell";
    static constexpr std::string_view PACKAGE_ITEM_SELL2 = "package.item.sell2";
    static constexpr std::string_view PACKAGE_GET_ITEM_NUM = "package.get.item.num";
    static constexpr std::string_view PACKAGE_CTRL_DOWN = "package.ctrl.down";
    static constexpr std::string_view PACKAGE_CTRL_UP = "package.ctrl.up";
    static constexpr std::string_view PACKAGE_ITEM_BLANK_SPACE = "package.item.blank.space";
    static constexpr std::string_view WAREHOUSE_ITEM_CLICK = "warehouse.item.click";
    static constexpr std::string_view WAREHOUSE_ITEM_DOUBLE_CLICK = "warehouse.item.double.click";
    static constexpr std::string_view WAREHOUSE_ITEM_ADD = "warehouse.item.add";
    static constexpr std::string_view WAREHOUSE_ITEM_REMOVE = "warehouse.item.remove";
    static constexpr std::string_view WAREHOUSE_ITEM_UPDATE = "warehouse.item.update";
    static constexpr std::string_view WAREHOUSE_NUM_CHANGE = "warehouse.num.change";
    static constexpr std::string_view WAREHOUSE_GRIDCELL_CHANGE = "warehouse.gridcell.change";
    static constexpr std::string_view WAREHOUSE_ITEM_REFRESH_ALL = "warehouse.item.refresh.all";
    static constexpr std::string_view EQUIPT_ITEM_REMOVE = "equipt.item.remove";
    static constexpr std::string_view EQUIPT_ITEM_ADD = "equipt.item.add";
    static constexpr std::string_view EQUIPT_WUHUN_ITEM_REMOVE = "equipt.wuhun.item.remove";
    static constexpr std::string_view EQUIPT_WUHUN_ITEM_ADD = "equipt.wuhun.item.add";
    static constexpr std::string_view EQUIPT_ITEM_TAB_UPDATE = "equipt.item.tab.update";
    static constexpr std::string_view EQUIPT_ITEM_UNLOAD = "equipt.item.unload";
    static constexpr std::string_view EQUIPT_ITEM_UNLOAD2 = "equipt.item.unload2";
    static constexpr std::string_view EQUIPT_ITEM_PROP_CHANGE = "equipt.item.prop.change";
    static constexpr std::string_view EQUIPT_BATCH_WASH_RESULT = "equipt.batch.wash.result";
    static constexpr std::string_view EQUIPT_BATCH_WASH_SWITCH = "equipt.batch.wash.switch";
    static constexpr std::string_view EQUIPED_ON_ROMOVE = "equiped.on.romove";
    static constexpr std::string_view EQUIP_MERGER_ADD = "equip.merger.add";
    static constexpr std::string_view EQUIP_ZISHENGJI_ADD = "equip.zishengji.add";
    static constexpr std::string_view EQUIP_SLOT_CHANGE = "equip.slot.change";
    static constexpr std::string_view EQUIP_GEM_PUT_ON = "equip.gem.put.on";
    static constexpr std::string_view EQUIP_GEM_ON = "equip.gem.on";
    static constexpr std::string_view EQUIP_GEM_REMOVE = "equip.gem.remove";
    static constexpr std::string_view EQUIP_OPEN_GEM_HOLE = "equip.open.gem.hole";
    static constexpr std::string_view EQUIP_INLAY_ALL_GEM = "equip.inlay.all.gem";
    static constexpr std::string_view SHOP_BUY_BACK_CHANGE = "shop.buy.back.change";
    static constexpr std::string_view DUP_USE_ITEM_PROMPT = "dup.use.item.prompt";
    static constexpr std::string_view PACKAGE_NUM_CHANGE = "package.num.change";
    static constexpr std::string_view SELF_DROPITEM_ADDED = "self.dropitem.added";
    static constexpr std::string_view DROP_ITEM_ADD = "drop.item.add";
    static constexpr std::string_view GET_EQUIP_CAN_UPGRADE = "get.equip.can.upgrade";
    static constexpr std::string_view ITEM_ADD = "item.add";
    static constexpr std::string_view ITEM_UPDATE = "item.update";
    static constexpr std::string_view ITEM_REMOVE = "item.remove";
    static constexpr std::string_view ITEM_INIT_AND_ADD = "item.init.and.add";
    static constexpr std::string_view ITEM_SWAP = "item.swap";
    static constexpr std::string_view USE_ITEM = "use.item";
    static constexpr std::string_view USE_ITEM2 = "use.item2";
    static constexpr std::string_view DUPAGENT_WAREHOUSE_REFRESH = "dupagent.warehouse.refresh";
    static constexpr std::string_view DUPAGENT_WAREHOUSE_CLICK = "dupagent.warehouse.click";
    static constexpr std::string_view XIANJING_WAREHOUSE_REFRESH = "xianjing.warehouse.refresh";
    static constexpr std::string_view XIANJING_WAREHOUSE_CLICK_REFRESH = "xianjing.warehouse.click.refresh";
    static constexpr std::string_view XIANJING_ITEM_RECORD_LIST = "xianjing.item.record.list";
    static constexpr std::string_view XIANJING_MY_ITEM_LIST = "xianjing.my.item.list";
    static constexpr std::string_view XIANJING_LUCK_VALUE_CHANGE = "xianjing.luck.value.change";
    static constexpr std::string_view ZADAN_PACK_REFRESH = "zadan.pack.refresh";
    static constexpr std::string_view ZADAN_PACK_CLICK_REFRESH = "zadan.pack.click.refresh";
    static constexpr std::string_view ZHUANPAN_PACK_REFRESH = "zhuanpan.pack.refresh";
    static constexpr std::string_view ZHUANPAN_PACK_CLICK_REFRESH = "zhuanpan.pack.click.refresh";
    static constexpr std::string_view ZHUJIE_BOX_PACK_REFRESH = "zhujie.box.pack.refresh";
    static constexpr std::string_view ZHUJIE_BOX_PACK_CLICK_REFRESH = "zhujie.box.pack.click.refresh";
    static constexpr std::string_view FAIRY_LAND_RESULT_TOTAL = "fairy.land.result.total";
    static constexpr std::string_view SHIZHUANG_CHANGE_BAG = "shizhuang.change.bag";
    static constexpr std::string_view SHIZHUANG_CHANGE_TGT = "shizhuang.change.tgt";
    static constexpr std::string_view SHIZHUANG_ADD = "shizhuang.add";
    static constexpr std::string_view SHIZHUANG_REMOVE = "shizhuang.remove";
    static constexpr std::string_view SHIZHUANG_ADD_TGT = "shizhuang.add.tgt";
    static constexpr std::string_view SHIZHUANG_REMOVE_TGT = "shizhuang.remove.tgt";
    static constexpr std::string_view TP_PET_SKILL_STORE_GRID = "tp.pet.skill.store.grid";
    static constexpr std::string_view ROAD_WAREHOUSE_CLICK_REFRESH = "road.warehouse.click.refresh";
    static constexpr std::string_view ROAD_WAREHOUSE_REFRESH = "road.warehouse.refresh";
    static constexpr std::string_view CLOSE_AWARDBOX = "close.awardbox";
};

struct LianFuZhengBaEventType {
    static constexpr std::string_view RECORD_XIANWANG_LIST_DATA = "RECORD_XIANWANG_LIST_DATA";
    static constexpr std::string_view XIANWANG_REWARD_STATE = "XIANWANG_REWARD_STATE";
};

struct LootMingFuEventType {
    static constexpr std::string_view RECEIVE_LOOT_TARGET_LIST = "receive.loot.target.list";
    static constexpr std::string_view TRCEIVE_INFO_DATA = "trceive.info.data";
    static constexpr std::string_view USE_PEACE_ITEM_FOR_PROTECT = "use.peace.item.for.protect";
    static constexpr std::string_view REFRESH_ITEM_MESSAGE = "refresh.item.message";
};

struct MailEventType {
    static constexpr std::string_view MAIL_LIST_END = "mail.list.end";
    static constexpr std::string_view READ_MAIL_CONTENT = "read.mail.content";
    static constexpr std::string_view REQUEST_MAIL_LIST = "request.mail.list";
    static constexpr std::string_view DELETE_MAILS_TIP = "delete.mails.tip";
    static constexpr std::string_view DELETE_MAIL_SUCC = "delete.mail.succ";
    static constexpr std::string_view DELETE_CUR_MAIL = "delete.cur.mail";
    static constexpr std::string_view DELETE_NONITEM_MAIL = "delete.nonitem.mail";
    static constexpr std::string_view GET_ALL_ITEM = "get.all.item";
    static constexpr std::string_view DELETE_ITEM_IN_MAIL = "delete.item.in.mail";
    static constexpr std::string_view DELETE_MAILS_READ = "delete.mails.read";
    static constexpr std::string_view GET_ATTACH_ITEM = "get.attach.item";
};

struct MapEventType {
    static constexpr std::string_view ADD_MAP_BLOCKS = "add.map.blocks";
    static constexpr std::string_view REMOVE_MAP_BLOCKS = "remove.map.blocks";
    static constexpr std::string_view MAP_DATA_CHANGE = "map.data.change";
    static constexpr std::string_view GOTO_POS = "goto.pos";
    static constexpr std::string_view GOTO_POS_LINEID = "goto.pos.lineid";
    static constexpr std::string_view ENTER_MAP_BEGIN = "map.enter.begin";
    static constexpr std::string_view ENTER_MAP = "enter.map";
    static constexpr std::string_view ENTER_MAP_SAME_MODEL = "enter.map.same.model";
    static constexpr std::string_view ENTER_MAP_END = "enter.map.end";
    static constexpr std::string_view MAP_CLICK = "map.click";
    static constexpr std::string_view MAP_INIT_END = "map.init.end";
    static constexpr std::string_view CREATE_PATH = "create.path";
    static constexpr std::string_view START_INIT_MAP = "start.init.map";
    static constexpr std::string_view MAP_TILE_LOAD_END = "map.tile.load.end";
    static constexpr std::string_view END_INIT_LOADING = "end.init.loading";
    static constexpr std::string_view JUMP_TO_POS_DOINGAI = "jump.to.pos.doingai";
    static constexpr std::string_view LOAD_MAP = "load.map";
    static constexpr std::string_view LOAD_MAP_NAME = "load.map.name";
    static constexpr std::string_view LOAD_MAP_NAME_COMPLETE = "load.map.name.complete";
    static constexpr std::string_view BOSS_TIMESCALE_CHANGE = "boss.timescale.change";
    static constexpr std::string_view MAP_PATH_NOT_FOUND = "map.path.not.found";
};

struct MineMgrEventType {
    static constexpr std::string_view MINE_GET_INIT_DATA = "mine_get_init_data";
    static constexpr std::string_view MINE_GET_DATA = "mine_get_data";
};

struct MonsterEvent {
    static constexpr std::string_view ADD_MONSTER = "add.monster";
    static constexpr std::string_view DO_MONSTER_AI = "do.monster.ai";
    static constexpr std::string_view STOP_ALL_MONSTER_AI = "stop.all.monster.ai";
};

struct NotifyEventType {
    static constexpr std::string_view FAMILY_INVITE = "family.invite";
    static constexpr std::string_view FAMILY_CHAT = "family.chat";
    static constexpr std::string_view FAMILY_CHAT_MIN = "family.chat.min";
    static constexpr std::string_view UNION_CHAT = "union.chat";
    static constexpr std::string_view UNION_INVITE = "union.invite";
    static constexpr std::string_view UNION_CHAT_MIN = "union.chat.min";
    static constexpr std::string_view PRIVATE_CHAT = "private.chat";
    static constexpr std::string_view PRIVATE_CHAT_MIN = "private.chat.min";
    static constexpr std::string_view UI_INDICATOR = "ui.indicator";
    static constexpr std::string_view OPEN_WIN_CLOSED = "open.win.closed";
    static constexpr std::string_view CHECK_ITEM_USE = "check.item.use";
    static constexpr std::string_view FUNCTION_BUTTON_ADDED = "function.button.added";
    static constexpr std::string_view CHECK_AUTOITEM_CLOSE = "check.autoitem.close";
    static constexpr std::string_view USER_BAG_ITEM = "user.bag.item";
    static constexpr std::string_view REMOVE_USER_BAG_ITEM = "remove.user.bag.item";
    static constexpr std::string_view USER_BAG_ITEM_IS_SHOW = "user.bag.item.is.show";
    static constexpr std::string_view OPEN_BAG_SIZE = "open.bag.size";
    static constexpr std::string_view ADD_SUCCESS_NOTIFY = "add.success.notify";
    static constexpr std::string_view REMOVE_SUCCESS_NOTIFY = "remove.success.notify";
    static constexpr std::string_view HZ_LZ_LEVEL_CHANGE = "hz.lz.level.change";
    static constexpr std::string_view RECEVIE_UPDATE = "recevie.update";
    static constexpr std::string_view FAMILY_PACKGE_TO_STORE = "family.packge.to.store";
    static constexpr std::string_view FAMILY_STORE_TO_PACKAGE = "family.store.to.package";
    static constexpr std::string_view ADD_ACT_BTN = "add.act.btn";
};

struct OptionSwitchType {
    static constexpr std::string_view HIDE_PLAYER_TITLE = "hide.player.title";
    static constexpr std::string_view REFUSE_TEAM = "refuse.team";
    static constexpr std::string_view REFUSE_FRIEND = "refuse.friend";
    static constexpr std::string_view HIDE_PET = "hide.pet";
    static constexpr std::string_view HIDE_WING = "hide.wing";
    static constexpr std::string_view HIDE_OTHER_PLAYER = "hide.other.player";
    static constexpr std::string_view HIDE_SHOW_NPC = "hide.show.npc";
    static constexpr std::string_view HIDE_SHOW_MONSTER = "hide.show.monster";
    static constexpr std::string_view HIDE_OTHER_PLAYER_TEMP = "hide.other.player.temp";
    static constexpr std::string_view HIDE_REDPOINT_AFTER_READ = "hide.redpoint.after.read";
    static constexpr std::string_view MAX_PLAYER_NUM = "max.player.num";
    static constexpr std::string_view RECEIVE_PUSH_MSG = "receive.push.msg";
    static constexpr std::string_view noShowOtherEffect = "noshowothereffect";
    static constexpr std::string_view noShowAllEffect = "noshowalleffect";
};

struct PVPEventType {
    static constexpr std::string_view PVP_CHALLENGE_LIST_DATA = "pvp.challenge.list.data";
    static constexpr std::string_view PVP_MY_STATUS_INFO = "pvp.my.status.info";
    static constexpr std::string_view PVP_RANK_LIST_RETURN = "pvp.rank.list.return";
    static constexpr std::string_view PVP_MY_CHALLENGE_RECORDS = "pvp.my.challenge.records";
    static constexpr std::string_view PVP_ESCORT_BUS_INFO = "pvp.escort.bus.info";
    static constexpr std::string_view PVP_ESCORT_USR_INFO = "pvp.escort.usr.info";
    static constexpr std::string_view PVP_ESCORT_RECOR_INFO = "pvp.escort.recor.info";
    static constexpr std::string_view PVP_ESCORT_CLOSE_VIEW = "pvp.escort.close.view";
};

struct PetEventType {
    static constexpr std::string_view TP_PET_RELIVE = "tp.pet.relive";
    static constexpr std::string_view TP_PET_CALL = "tp.pet.call";
    static constexpr std::string_view TP_PET_TOGGLE = "tp.pet.toggle";
    static constexpr std::string_view TP_PET_PUT = "tp.pet.put";
    static constexpr std::string_view TP_PET_REFRESH = "tp.pet.refresh";
    static constexpr std::string_view TP_PET_ADD = "tp.pet.add";
    static constexpr std::string_view TP_CHANGE_PET = "tp.change.pet";
    static constexpr std::string_view TP_PET_REQUEST = "tp.pet.request";
    static constexpr std::string_view TP_PET_LIFE_TRAIN = "tp.pet.life.train";
    static constexpr std::string_view TP_PET_SOUL_TRAIN = "tp.pet.soul.train";
    static constexpr std::string_view TP_PET_UPGRADE_TRAIN = "tp.pet.upgrade.train";
    static constexpr std::string_view TP_PET_LIFE_TRAIN_REFRESH = "tp.pet.life.train.refresh";
    static constexpr std::string_view TP_PET_SOUL_TRAIN_REFRESH = "tp.pet.soul.train.refresh";
    static constexpr std::string_view TP_PET_UPGRADE_REFRESH = "tp.pet.upgrade.refresh";
    static constexpr std::string_view TP_PET_CHANGE_REFRESH = "tp.pet.change.refresh";
    static constexpr std::string_view TP_PET_TRANS_REFRESH = "tp.pet.trans.refresh";
    static constexpr std::string_view TP_CLOSE_ALL_ABOUT_PET_WIN = "tp.close.all.about.pet.win";
    static constexpr std::string_view TP_PET_TRANS_COMFIRM = "tp.pet.trans.comfirm";
    static constexpr std::string_view TP_PET_UP_LEVEL_CAP_REFRESH = "tp.pet.up.level.cap.refresh";
    static constexpr std::string_view TP_CHANGE_TAB = "tp.change.tab";
    static constexpr std::string_view TP_PET_LEARN_BOOK = "tp.pet.learn.book";
    static constexpr std::string_view TP_PET_CUR_SKILL = "tp.pet.cur.skill";
    static constexpr std::string_view TP_PET_FORGET_SKILL = "tp.pet.forget.skill";
    static constexpr std::string_view TP_PET_SAVE_SKILL = "tp.pet.save.skill";
    static constexpr std::string_view TP_PET_BOOK_BATCH_REFRESH_RESULT = "tp.pet.book.batch.refresh.result";
    static constexpr std::string_view TP_PET_GET_AWARD_REFRESH = "tp.pet.get.award.refresh";
    static constexpr std::string_view TP_PET_BATCH_REFRESH_TIP = "tp.pet.batch.refresh.tip";
    static constexpr std::string_view TP_PET_FIGHT_TO_FUTI_TIP = "tp.pet.fight.to.futi.tip";
    static constexpr std::string_view TP_PET_FUTI_DATA_REFRESH = "tp.pet.futi.data.refresh";
    static constexpr std::string_view TP_FUTI_CHANGE_PET_SHOW = "tp.futi.change.pet.show";
    static constexpr std::string_view TP_UNLOCK_RESULT = "tp.unlock.result";
    static constexpr std::string_view TP_PET_CARD_ACTIVATE = "tp.pet.card.activate";
    static constexpr std::string_view TP_PET_HUANHUA = "tp.pet.huanhua";
    static constexpr std::string_view TP_PET_HUANHUA_UPDATA = "tp.pet.huanhua.updata";
    static constexpr std::string_view CLOSE_HUANKAHUANHUA_PANEL = "close.huankahuanhua.panel";
    static constexpr std::string_view TP_PET_CLICK_STORE = "tp.pet.click.store";
    static constexpr std::string_view TP_PET_SKILL_STORE_UPDATA = "tp.pet.skill.store.updata";
    static constexpr std::string_view TP_PET_SELECT_PET_SKILL = "tp.pet.select.pet.skill";
    static constexpr std::string_view TP_PET_REMOVE_SELECT_SKILL = "tp.pet.remove.select.skill";
    static constexpr std::string_view TP_PET_SKILL_TAYIN = "tp.pet.skill.tayin";
    static constexpr std::string_view TP_PET_REQUIRE = "tp.pet.require";
    static constexpr std::string_view TP_PET_TAB = "tp.pet.tab";
    static constexpr std::string_view TP_PET_REFLV = "tp.pet.reflv";
    static constexpr std::string_view TP_PET_GOLDREFRESH = "tp.pet.goldrefresh";
    static constexpr std::string_view TP_PET_SKLSELECT = "tp.pet.sklselect";
    static constexpr std::string_view TP_PET_SWALIST = "tp.pet.swalist";
    static constexpr std::string_view TP_PET_SHUT = "tp.pet.shut";
    static constexpr std::string_view TP_PET_SWASHUT = "tp.pet.swashut";
    static constexpr std::string_view TP_PET_POSSESS = "tp.pet.possess";
    static constexpr std::string_view TP_PET_SKLPIC = "tp.pet.sklpic";
    static constexpr std::string_view TP_PET_SKLPICSHUT = "tp.pet.sklpicshut";
    static constexpr std::string_view TP_PET_SKILL_SHOWSTUDY = "tp.pet.skill.showstudy";
    static constexpr std::string_view TP_PET_SKILL_SHOWTAYIN = "tp.pet.skill.showtayin";
    static constexpr std::string_view TP_PET_SKILL_SHOWMAIN = "tp.pet.skill.showmain";
    static constexpr std::string_view TP_PET_SKILL_SHOWACTPIC = "tp.pet.skill.showactpic";
    static constexpr std::string_view TP_PET_SKILL_SHOWPASPIC = "tp.pet.skill.showpaspic";
    static constexpr std::string_view TP_PET_BATCH_REFRESH = "tp.pet.batch.refresh";
    static constexpr std::string_view TP_PET_ADVANCE = "tp.pet.advance";
    static constexpr std::string_view TP_PET_ADV_TAB = "tp.pet.adv.tab";
    static constexpr std::string_view TP_PET_TRAIN_AUTOLIFE = "tp.pet.train.autolife";
    static constexpr std::string_view TP_PET_TRAIN_AUTOSOUL = "tp.pet.train.autosoul";
    static constexpr std::string_view TP_PET_TRAIN_AUTOGRADE = "tp.pet.train.autograde";
    static constexpr std::string_view TP_PET_ADV_UPGRADETIPS = "tp.pet.adv.upgradetips";
    static constexpr std::string_view TP_PET_SKILL_TABBOOKLIST = "tp.pet.skill.tabbooklist";
    static constexpr std::string_view TP_PET_SKILL_UNDERSTAND = "tp.pet.skill.understand";
    static constexpr std::string_view TP_PET_SKILL_LEARN = "tp.pet.skill.learn";
    static constexpr std::string_view TP_PET_SKILL_GETAWARD = "tp.pet.skill.getaward";
    static constexpr std::string_view TP_PET_POSSESS_REFRESHMETHOD = "tp.pet.possess.refreshmethod";
    static constexpr std::string_view TP_PET_SWATAB = "tp.pet.swatab";
    static constexpr std::string_view TP_PET_ILLU_REFRESH = "tp.pet.illu.refresh";
    static constexpr std::string_view TP_PET_ILLUSION = "tp.pet.illusion";
    static constexpr std::string_view TP_PET_ZERO = "tp.pet.zero";
    static constexpr std::string_view TP_PET_ADV_ITEMTIPS = "tp.pet.adv.itemtips";
    static constexpr std::string_view TREASURE_BOX_VIEW_LOTTERY_CLICK = "treasure.box.view.lottery.click";
    static constexpr std::string_view TREASURE_BOX_VIEW_LOTTERY_TYPE = "treasure.box.view.lottery.type";
    static constexpr std::string_view TREASURE_BOX_INFO_DATA_SHOW = "treasure.box.info.data.show";
    static constexpr std::string_view TREASURE_BOX_VIEW_COUNT_DOWN = "treasure.box.view.count.down";
    static constexpr std::string_view TREASURE_BOX_VIEW_LOTTERY_EFFECT_TYPE =
        "treasure.box.view.lottery.effect.type";
    static constexpr std::string_view TP_PET_CHECK_PET_LEVELUP = "tp.pet.check.pet.levelup";
    static constexpr std::string_view TP_PET_CHECK_PET_STARUP = "tp.pet.check.pet.starup";
};

struct PlayerEvent {
    static constexpr std::string_view ADD_PLAYER = "add.player";
    static constexpr std::string_view DO_AI = "do.ai";
    static constexpr std::string_view STOP_ALL_AI = "stop.all.ai";
    static constexpr std::string_view USE_SKILL = "use.skill";
    static constexpr std::string_view NORMAL_ATTACK = "normal.attack";
    static constexpr std::string_view RESET = "reset";
    static constexpr std::string_view PLAYER_MAP_DATA_IIT = "player.map.data.iit";
    static constexpr std::string_view PLAYER_DATA_IIT = "player.data.iit";
    static constexpr std::string_view RESET_SELF = "reset.self";
    static constexpr std::string_view ADD_PLAYER_END = "add.player.end";
    static constexpr std::string_view REMOVE_PLAYER = "remove.player";
    static constexpr std::string_view NEWGAME_YAOGAN_MOVE = "newgame.yaogan.move";
    static constexpr std::string_view NEWGAME_YAOGAN_MOVE_UP = "newgame.yaogan.move.up";
    static constexpr std::string_view MAIN_PLAYER_RIDE_STATE = "main.player.ride.state";
    static constexpr std::string_view FRINED_RESFRESH = "frined.resfresh";
    static constexpr std::string_view PLAYER_COMBINE_OVER = "player.combine.over";
    static constexpr std::string_view LOAD_PLAYER_AVATAR_ROOT_OVER = "load.player.avatar.root.over";
    static constexpr std::string_view DOUBLE_RIDE_CAN_NOT_USE_SKILL_TIP = "double.ride.can.not.use.skill.tip";
    static constexpr std::string_view ADD_USER_BOSS = "add.user.boss";
};

struct RankEventType {
    static constexpr std::string_view TP_RANK_SHOWRANK = "TP_RANK_SHOWRANK";
    static constexpr std::string_view TP_RANK_SHOWPERSON = "TP_RANK_SHOWPERSON";
    static constexpr std::string_view TP_RANK_CLOSEALL = "TP_RANK_CLOSEALL";
    static constexpr std::string_view TP_RANK_SHOWFAMEHALL = "TP_RANK_SHOWFAMEHALL";
    static constexpr std::string_view TP_RANK_REQUREHALL = "TP_RANK_REQUREHALL";
    static constexpr std::string_view TP_RANK_CLOSETIPS = "TP_RANK_CLOSETIPS";
    static constexpr std::string_view TP_RANK_SEVERCHANGE = "TP_RANK_SEVERCHANGE";
};

struct RealPrivilegeEventType {
    static constexpr std::string_view REWARD_GET_PANEL_LEFT_ICON_CLICK = "reward.get.panel.left.icon.click";
    static constexpr std::string_view REWARD_GET_PANEL_RIGHT_ICON_CLICK = "reward.get.panel.right.icon.click";
    static constexpr std::string_view REAL_PRIVILEGE_LEFT_CLICK = "real.privilege.left.click";
    static constexpr std::string_view REAL_PRIVILEGE_RIGHT_CLICK = "real.privilege.right.click";
    static constexpr std::string_view REAL_PRIVILEGE_VIP_CARD_UPDATE = "real.privilege.vip.card.update";
    static constexpr std::string_view REAL_PRIVILEGE_PANEL_TITLE_UPDATE = "real.privilege.panel.title.update";
    static constexpr std::string_view REAL_PRIVILEGE_PANEL_REWARD_BTN_CLICK =
        "real.privilege.panel.reward.btn.click";
};

struct RelationEventType {
    static constexpr std::string_view ONE_RELATION_CHANGE = "one.relation.change";
    static constexpr std::string_view RELATION_TAB_CHANGE = "relation.tab.change";
    static constexpr std::string_view RELATION_SHOW_MAIN = "relation.show.main";
    static constexpr std::string_view FRIENDS_SUCCESS = "friends.success";
    static constexpr std::string_view FRIENDS_SUCCESS_STATE = "friends.success.state";
    static constexpr std::string_view KUNG_BLESS_FU_STATE = "kung.bless.fu.state";
    static constexpr std::string_view KUNG_BLESS_FU_REWARD_NUM = "kung.bless.fu.reward.num";
    static constexpr std::string_view KUNG_BLESS_NEED_MONEY_FU_REWARD_NUM =
        "kung.bless.need.money.fu.reward.num";
    static constexpr std::string_view RELATION_REMOVE = "relation.remove";
    static constexpr std::string_view OLD_RECORD_UP_DATA = "old.record.up.data";
    static constexpr std::string_view SELECT_USER = "select.user";
    static constexpr std::string_view MENU_USER_ACTION = "menu.user.action";
    static constexpr std::string_view CLICK_CIFU = "click.cifu";
    static constexpr std::string_view TUI_JIAN_FRIENDS = "tui.jian.friends";
};

struct RoleSelectEventType {
    static constexpr std::string_view ROLE_SELECT_CAREER = "role.select.career";
    static constexpr std::string_view ROLE_SELECT_LEFT_CLICK = "role.select.left.click";
    static constexpr std::string_view ROLE_SELECT_RIGHT_CLICK = "role.select.right.click";
    static constexpr std::string_view ROLE_SELECT_LEFT_PRESS = "role.select.left.press";
    static constexpr std::string_view ROLE_SELECT_RIGHT_PRESS = "role.select.right.press";
};

struct SDKEventType {
    static constexpr std::string_view SDK_EVENT_LOGIN = "sdk.event.login";
    static constexpr std::string_view SDK_EVENT_LOGOUT = "sdk.event.logout";
    static constexpr std::string_view SDK_EVENT_EXIT = "sdk.event.exit";
    static constexpr std::string_view SDK_EVENT_MMZF = "sdk.event.mmzf";
    static constexpr std::string_view SDK_EVENT_EXT_DATA = "sdk.event.ext.data";
    static constexpr std::string_view SDK_EVENT_NEW_EXT_DATA = "sdk.event.new.ext.data";
    static constexpr std::string_view SDK_EVENT_QZ_EXT_DATA = "sdk.event.qz.ext.data";
    static constexpr std::string_view SDK_EVENT_GET_SERVERS = "sdk.event.get.servers";
    static constexpr std::string_view SDK_EVENT_SELECT_SERVER = "sdk.event.select.server";
    static constexpr std::string_view SDK_EVENT_SEND_BI_DATA = "sdk.event.send.bi.data";
    static constexpr std::string_view SDK_EVENT_INVOKE_SPECIAL = "sdk.event.invoke.special";
    static constexpr std::string_view SDK_EVENT_QQHULIAN = "sdk.event.qqhulian";
    static constexpr std::string_view SDK_EVENT_QQHULIAN_QZ = "sdk.event.qqhulian.qz";
    static constexpr std::string_view SDK_EVENT_QQHULIAN_CALLBACK_LISTENER =
        "sdk.event.qqhulian.callback.listener";
    static constexpr std::string_view SDK_EVENT_SHARE_FACEBOOK = "sdk.event.share.facebook";
    static constexpr std::string_view SDK_EVENT_SHARE_FACEBOOK_CALLBACK = "sdk.event.share.facebook.callback";
    static constexpr std::string_view SDK_EVENT_OPEN_OPPO_GAME_CENTER = "sdk.event.open.oppo.game.center";
    static constexpr std::string_view SDK_EVENT_REQUEST_IS_OPEN_BY_OPPO_CENTER =
        "sdk.event.request.is.open.by.oppo.center";
    static constexpr std::string_view SDK_EVENT_REQUEST_OPPO_VIP_LEVEL = "sdk.event.request.oppo.vip.level";
    static constexpr std::string_view SDK_EVENT_RETURN_IS_OPEN_BY_OPPO_CENTER =
        "sdk.event.return.is.open.by.oppo.center";
    static constexpr std::string_view SDK_EVENT_RETURN_OPPO_VIP_LEVEL = "sdk.event.return.oppo.vip.level";
    static constexpr std::string_view SDK_EVENT_QZ_CALL_EXT_METHOD = "s.call.qz.ext.method";
    static constexpr std::string_view SDK_EVENT_QZ_CALL_EXT_METHOD_CB = "sdk.event.qz.call.ext.method.cb";
    static constexpr std::string_view INIT_READY = "init.ready";
    static constexpr std::string_view LOGIN_SUCCESS = "login.success";
    static constexpr std::string_view LOGIN_FAILED = "login.failed";
};

struct SanWanShaEventType {
    static constexpr std::string_view SANWANSHA_DATA_UPDATE = "sanwansha_data_update";
    static constexpr std::string_view SANWANSHA_GET_EXP = "sanwansha_get_exp";
    static constexpr std::string_view SANWANSHA_TISHI_REDPOINT = "sanwansha_tishi_redpoint";
};

struct SceneEvent {
    static constexpr std::string_view ENTER = "enter";
};

struct SceneEventType {
    static constexpr std::string_view TP_SHOW_WARNING_TIP = "tp.show.warning.tip";
    static constexpr std::string_view TP_CREATE_DELAY_BOSS = "tp.create.delay.boss";
    static constexpr std::string_view TP_RESET_SCENE = "tp.reset.scene";
    static constexpr std::string_view TP_ENTER_MAP = "tp.enter.map";
    static constexpr std::string_view TP_MAP_CLEAR_READY = "tp.map.clear.ready";
    static constexpr std::string_view TP_ALL_READY = "tp.all.ready";
    static constexpr std::string_view TP_ALL_READY_FIRST = "tp.all.ready.first";
    static constexpr std::string_view TP_CLOSE_SOCKET = "tp.close.socket";
    static constexpr std::string_view TP_CREATE_NPC = "tp.create.npc";
    static constexpr std::string_view TP_CREATE_RESOURCE = "tp.create.resource";
    static constexpr std::string_view TP_CREATE_BOSS = "tp.create.boss";
    static constexpr std::string_view TP_UPDATE_BOSS = "tp.update.boss";
    static constexpr std::string_view TP_CREATE_USER_BOSS = "tp.create.user.boss";
    static constexpr std::string_view TP_CREATE_DROPITEM = "tp.create.dropitem";
    static constexpr std::string_view TP_PICK_DROPITEM = "tp.pick.dropitem";
    static constexpr std::string_view TP_CREATE_WAYPOINT = "tp.create.waypoint";
    static constexpr std::string_view TP_CREATE_XIANSHOU_SHIELD = "tp.create.xianshou.shield";
    static constexpr std::string_view TP_REMOVE_DROPITEM = "tp.remove.dropitem";
    static constexpr std::string_view TP_BOSS_DEATH = "tp.boss.death";
    static constexpr std::string_view TP_BOSS_MOVE = "tp.boss.move";
    static constexpr std::string_view TP_REMOVE_BOSS = "tp.remove.boss";
    static constexpr std::string_view TP_CHANGE_BOSS_DIR = "tp.change.boss.dir";
    static constexpr std::string_view TP_BOSS_BACKOFF = "tp.boss.backoff";
    static constexpr std::string_view TP_USER_MOVE = "tp.user.move";
    static constexpr std::string_view TP_MAINPLAYER_MOVE = "tp.mainplayer.move";
    static constexpr std::string_view TP_SELECTION_CHANGE = "tp.selection.change";
    static constexpr std::string_view TP_SELECTION_DATA_CHANGE = "tp.selection.data.change";
    static constexpr std::string_view SCENE_CLICK_MONSTER = "scene.click.monster";
    static constexpr std::string_view TP_MAINPLAYER_POS_CHANGE = "tp.mainplayer.pos.change";
    static constexpr std::string_view TP_SCENE_RECT_CHANGE = "tp.scene.rect.change";
    static constexpr std::string_view TP_ATTACK_RETURN = "tp.attack.return";
    static constexpr std::string_view TP_ATTACK_RESULT = "tp.attack.result";
    static constexpr std::string_view TP_ATTACK_HIT_EFFECT = "tp.attack.hit.effect";
    static constexpr std::string_view TP_GAMESCENE_READY = "tp.gamescene.ready";
    static constexpr std::string_view FORCE_CLEAR_SELECTION = "force.clear.selection";
    static constexpr std::string_view TP_SHOW_PK_SCENE = "tp.show.pk.scene";
    static constexpr std::string_view TP_PLAY_PK_SCENE = "tp.play.pk.scene";
    static constexpr std::string_view TP_REPLAY_PK_SCENE = "tp.replay.pk.scene";
    static constexpr std::string_view TP_BATTLESCENE_READY = "tp.battlescene.ready";
    static constexpr std::string_view TP_ADD_DROPITEM_TO_SCENE = "tp.add.dropitem.to.scene";
    static constexpr std::string_view TP_PICK_DROP_ITEM = "tp.pick.drop.item";
    static constexpr std::string_view TP_INIT_ZONE_BLOCK = "tp.init.zone.block";
    static constexpr std::string_view TP_SET_ZONE_BLOCK = "tp.set.zone.block";
    static constexpr std::string_view PLAYER_LIGHT_ON_OFF = "player.light.on.off";
    static constexpr std::string_view HIDE_PLAYER_PET = "hide.player.pet";
    static constexpr std::string_view SHOW_PLAYER_PET = "show.player.pet";
    static constexpr std::string_view HIDE_PLAYER = "hide.player";
    static constexpr std::string_view SHOW_PLAYER = "show.player";
    static constexpr std::string_view CHANGE_SHOW_NUM = "change.show.num";
    static constexpr std::string_view HIDE_ALL_PET = "hide.all.pet";
    static constexpr std::string_view SHOW_ALL_PET = "show.all.pet";
    static constexpr std::string_view CHANGE_MAP_CLEAN_NODE = "change.map.clean.node";
    static constexpr std::string_view CHANGE_MAP_CLEAN_PLAYER_NODE = "change.map.clean.player.node";
    static constexpr std::string_view STORY_SCENE_LOAD_COMPLETE = "story.scene.load.complete";
    static constexpr std::string_view REQUIRE_LOAD_SCENE = "require.load.scene";
    static constexpr std::string_view SCENE_INIT_MODEL_LOAED = "scene.init.model.loaed";
    static constexpr std::string_view QUAD_TREE_BUILD = "quad.tree.build";
    static constexpr std::string_view CHANGE_EXPLORE_BY_QUALITY = "change.explore.by.quality";
    static constexpr std::string_view SHOW_OR_HIDE_CAMERA_EFFECT = "show.or.hide.camera.effect";
    static constexpr std::string_view SHOW_OR_HIDE_PLAYER_FABAO = "show.or.hide.player.fabao";
    static constexpr std::string_view SHOW_OR_HIDE_PLAYER_GUARD = "show.or.hide.player.guard";
    static constexpr std::string_view SHOW_OR_HIDE_NPC_FOLLOW = "show.or.hide.npc.follow";
    static constexpr std::string_view TEMP_SHIELD_FOG = "temp.shield.fog";
    static constexpr std::string_view REFRESH_NODE_EFFECT_SHOW = "refresh.node.effect.show";
    static constexpr std::string_view REFRESH_CAM_PARAM = "refresh.cam.param";
};

struct SkillEventType {
    static constexpr std::string_view PLAY_ROLE_SKILL = "play.role.skill";
    static constexpr std::string_view SHOW_POP = "show.pop";
    static constexpr std::string_view USE_SKILL = "use.skill";
    static constexpr std::string_view LEARN_SKILL_BOOK = "learn.skill.book";
    static constexpr std::string_view UPGRADE_SKILL = "upgrade.skill";
    static constexpr std::string_view GET_SKILL_TIPINFO = "get.skill.tipinfo";
    static constexpr std::string_view GET_MAIN_PLAYER_SKILL_INFO = "get.main.player.skill.info";
    static constexpr std::string_view USE_FURY_SKILL = "use.fury.skill";
    static constexpr std::string_view ADD_TO_AUTO_FIGHT = "add.to.auto.fight";
    static constexpr std::string_view LEVEL_UP = "level.up";
    static constexpr std::string_view COLLECT_STOP = "collect.stop";
    static constexpr std::string_view ATTACK_RESULT = "attack.result";
    static constexpr std::string_view ATTACK_RETURN = "attack.return";
    static constexpr std::string_view OBJECT_HP_MP_POP = "object.hp.mp.pop";
    static constexpr std::string_view BACK_OFF = "back.off";
    static constexpr std::string_view NPC_DEATH = "npc.death";
    static constexpr std::string_view NPC_DEATH_ID = "npc.death.id";
    static constexpr std::string_view SHOW_ATTACK_RESULT = "show.attack.result";
    static constexpr std::string_view SHOW_NPC_DEATH_RESULT = "show.npc.death.result";
    static constexpr std::string_view SHOW_NPC_BACKOFF_RESULT = "show.npc.backoff.result";
    static constexpr std::string_view USE_NORMAL_SKILL_CMD = "use.normal.skill.cmd";
    static constexpr std::string_view FLY_SKILL_SHOW_CTRL = "fly.skill.show.ctrl";
    static constexpr std::string_view CONNECT_SKILL_BEGIN = "connect.skill.begin";
    static constexpr std::string_view CONNECT_SKILL_STOP = "connect.skill.stop";
    static constexpr std::string_view CONNECT_SKILL_HIT_EFFECT = "connect.skill.hit.effect";
    static constexpr std::string_view FLY_SKILL_HIT = "fly.skill.hit";
};

struct SmeltViewEventType {
    static constexpr std::string_view SMELT_VIEW_STRENGTHEN_CLICK = "smelt.view.strengthen.click";
    static constexpr std::string_view SMELT_VIEW_MAXLEVEL_SHOW_CLICK = "smelt.view.maxlevel.show.click";
    static constexpr std::string_view SMELT_VIEW_WASHLOCK_CLICK = "smelt.view.washlock.click";
    static constexpr std::string_view SMELT_VIEW_WASHLOCK_CHECK_STATE = "smelt.view.washlock.check.state";
    static constexpr std::string_view SMELT_VIEW_WASHLOCK_CLEAR_ARRAY = "smelt.view.washlock.clear.array";
    static constexpr std::string_view SMELT_VIEW_WASHLOCK_GETLOCK_COUNT = "smelt.view.washlock.getlock.count";
    static constexpr std::string_view SMELT_VIEW_WASH_REPLACE_CLICK = "smelt.view.wash.replace.click";
    static constexpr std::string_view SMELT_VIEW_WASHBTN_CLICK = "smelt.view.washbtn.click";
    static constexpr std::string_view SMELT_VIEW_WASH_LOCKTIPS_ATTRI_CHANGE =
        "smelt.view.wash.locktips.attri.change";
    static constexpr std::string_view SMELT_VIEW_WASH_LOCKTIPS_STAR_CHANGE =
        "smelt.view.wash.locktips.star.change";
    static constexpr std::string_view SMELT_VIEW_MOSAIC_EQUIPT_GEM_SLOT_NUM =
        "smelt.view.mosaic.equipt.gem.slot.num";
    static constexpr std::string_view SMELT_VIEW_MOSAIC_EQUIPT_GEM_MOSAIC_INFO =
        "smelt.view.mosaic.equipt.gem.mosaic.info";
    static constexpr std::string_view SMELT_VIEW_MOSAIC_EQUIPT_GEM_DATA_SHOW =
        "smelt.view.mosaic.equipt.gem.data.show";
    static constexpr std::string_view SMELT_VIEW_MOSAIC_EQUIPT_GEM_REFRESH =
        "smelt.view.mosaic.equipt.gem.refresh";
    static constexpr std::string_view SMELT_VIEW_MOSAIC_EQUIPT_GEM_ITEMTIPS_BTN_SATATE_CHANGE =
        "smelt.view.mosaic.equipt.gem.itemtips.btn.satate.change";
    static constexpr std::string_view SMELT_VIEW_RESOLVE_CLICK = "smelt.view.resolve.click";
    static constexpr std::string_view RESOLVE_VIEW_ITEM_UPDATA = "resolve.view.item.updata";
    static constexpr std::string_view MOSAIC_VIEW_ITEM_UPDATA = "mosaic.view.item.updata";
    static constexpr std::string_view ENHANCE_VIEW_STRENGTHEN_CLICK = "enhance.view.strengthen.click";
    static constexpr std::string_view ENHANCE_VIEW_CUILIAN_CLICK = "enhance.view.cuilian.click";
    static constexpr std::string_view ENHANCE_VIEW_CUILIAN_ONE_KEY_CLICK =
        "enhance.view.cuilian.one.key.click";
    static constexpr std::string_view RESOLEVE_VIEW_TAB_CHANGE = "resoleve.view.tab.change";
    static constexpr std::string_view RESOLEVE_VIEW_PROP_SLOT_CLICK = "resoleve.view.prop.slot.click";
    static constexpr std::string_view RESOLEVE_VIEW_RESOLVE_PROP_CLICK = "resoleve.view.resolve.prop.click";
    static constexpr std::string_view PROP_RESOLVE_SUCC_TIP = "prop.resolve.succ.tip";
    static constexpr std::string_view RESOLVE_VIEW_ITEM_PROP_UPDATA = "resolve.view.item.prop.updata";
    static constexpr std::string_view ENHANCE_VIEW_WASHLOCK_FINISH_STATE =
        "enhance.view.washlock.finish.state";
    static constexpr std::string_view ENHANCE_VIEW_STRENGTHEN_COST_LABLE_CLICK =
        "enhance.view.strengthen.cost.lable.click";
    static constexpr std::string_view SMELT_VIEW_RESOLVE_SELECT_EQUIPT = "smelt.view.resolve.select.equipt";
};

struct StoryEventType {
    static constexpr std::string_view TP_START_STORY = "tp.start.story";
    static constexpr std::string_view STORY_PLAY_ANIMATOR_EFFECT = "story.play.animator.effect";
    static constexpr std::string_view STORY_PLAY_EFFECT = "story.play.effect";
    static constexpr std::string_view STORY_STOP_EFFECT = "story.stop.effect";
    static constexpr std::string_view STORY_RESET_SETTING = "story.reset.setting";
    static constexpr std::string_view STORY_SHOWDIALOG = "story.showdialog";
    static constexpr std::string_view STORY_CURRENT_DIALOG_OVER = "story.current.dialog.over";
    static constexpr std::string_view STORY_SKIP = "story.skip";
    static constexpr std::string_view OPEN_STORY_FADE_UI = "open.story.fade.ui";
    static constexpr std::string_view HIDE_STORY_FADE_UI = "hide.story.fade.ui";
    static constexpr std::string_view UPDATE_STORY_FADE_UI = "update.story.fade.ui";
    static constexpr std::string_view STORY_PLAY_MUSIC = "story.play.music";
    static constexpr std::string_view STORY_PRELOAD = "story.preload";
    static constexpr std::string_view STORY_CANCEL = "story.cancel";
    static constexpr std::string_view SET_PARENT_TO_MYMODEL = "set.parent.to.mymodel";
    static constexpr std::string_view HIDE_MODEL_NODE = "hide.model.node";
};

struct TaskEventType {
    static constexpr std::string_view DO_ACTION = "do.action";
    static constexpr std::string_view CHANGE = "change";
    static constexpr std::string_view OPEN_TASKINFO = "open.taskinfo";
    static constexpr std::string_view TASK_SELTASKS = "task.seltasks";
    static constexpr std::string_view TASK_AVAILABLETASKS = "task.availabletasks";
    static constexpr std::string_view TASK_DONEIMMEDIATE = "task.doneimmediate";
    static constexpr std::string_view TASK_ABANDON = "task.abandon";
    static constexpr std::string_view TAST_SHOWINTASKINFO = "tast.showintaskinfo";
    static constexpr std::string_view TAST_SHOW_BRANCH_TASK = "tast.show.branch.task";
    static constexpr std::string_view TASK_SHOW_SCREENTALK = "task.show.screentalk";
    static constexpr std::string_view TASK_SCREENTALK_END = "task.screentalk.end";
    static constexpr std::string_view CHECK_CIRCLE_TASK_OPEN = "check.circle.task.open";
    static constexpr std::string_view TASK_PANEL_UPDATA = "task.panel.updata";
    static constexpr std::string_view DO_SOMETHING_OVER_CONTINU_TASK = "do.something.over.continu.task";
    static constexpr std::string_view TASK_CIRCLE_TASK_ID = "task.circle.task.id";
    static constexpr std::string_view TASK_GET_NPC_TEMP_ID = "task.get.npc.temp.id";
    static constexpr std::string_view TASK_SET_CONVOY_TIME = "task.set.convoy.time";
    static constexpr std::string_view TASK_WEEKCIRCLE_STATUS = "task.weekcircle.status";
    static constexpr std::string_view TASK_SHILIAN_CIRCLE_STATUS = "task.shilian.circle.status";
    static constexpr std::string_view TASK_WEEKCIRCLE_GETREWARD = "task.weekcircle.getreward";
    static constexpr std::string_view TAKS_SUBMIT = "taks.submit";
    static constexpr std::string_view INIT_END = "init.end";
    static constexpr std::string_view CART_RESUME = "cart.resume";
    static constexpr std::string_view CART_HELP = "cart.help";
    static constexpr std::string_view CART_REPAIR = "cart.repair";
    static constexpr std::string_view CART_UPDOWN = "cart.updown";
    static constexpr std::string_view FIRST_TASK_START_GAME = "first.task.start.game";
    static constexpr std::string_view CHECK_FAMILY_TASK_TIMES_FULL = "check.family.task.times.full";
    static constexpr std::string_view CLEAR_TASK_INDICATOR = "clear.task.indicator";
    static constexpr std::string_view GET_MAIN_TASK_ID = "get.main.task.id";
    static constexpr std::string_view TALK_TO_NPC = "talk.to.npc";
    static constexpr std::string_view ACCEPT_TASK = "accept.task";
    static constexpr std::string_view TASK_JUMP = "task.jump";
    static constexpr std::string_view DAILY_TASK_CIRCLE_UPDATA = "daily.task.circle.updata";
    static constexpr std::string_view GONGHUI_TASK_CIRCLE_UPDATE = "gonghui.task.circle.update";
    static constexpr std::string_view DAILY_TASK_TAKE = "daily.task.take";
    static constexpr std::string_view LIANFU_TASK_CIRCLE_UPDATE = "lianfu.task.circle.update";
    static constexpr std::string_view ZHUANSHENG_TASK_SHOWINTASKINFO = "zhuansheng.task.showintaskinfo";
};

struct TeamEventType {
    static constexpr std::string_view MY_TEAM_LEAVE_TEAM = "my.team.leave.team";
    static constexpr std::string_view MY_TEAM_REMOVE_TEAM = "my.team.remove.team";
    static constexpr std::string_view MY_TEAM_CREATE_TEAM = "my.team.create.team";
    static constexpr std::string_view MY_TEAM_REQUEST_TEAM = "my.team.request.team";
    static constexpr std::string_view MY_TEAM_APPOINT_CAPTAIN = "my.team.appoint.captain";
    static constexpr std::string_view MY_TEAM_REFRESH = "my.team.refresh";
    static constexpr std::string_view MY_TEAM_SHOW_MENU = "my.team.show.menu";
    static constexpr std::string_view MY_TEAM_SHOW_MENU_EMPLOYEE = "my.team.show.menu.employee";
    static constexpr std::string_view MY_TEAM_ENTER_DUP = "my.team.enter.dup";
    static constexpr std::string_view MY_TEAM_CLOSE_WINDOW = "my.team.close.window";
    static constexpr std::string_view MY_TEAM_BROADCAST = "my.team.broadcast";
    static constexpr std::string_view MY_TEAM_GETTEAMLIST = "my.team.getteamlist";
    static constexpr std::string_view MY_TEAM_INVITE = "my.team.invite";
    static constexpr std::string_view MY_TEAM_ANSWER_REQUEST = "my.team.answer.request";
    static constexpr std::string_view MY_TEAM_REQUEST_JOIN = "my.team.request.join";
    static constexpr std::string_view MY_TEAM_INVITE_ANSWER = "my.team.invite.answer";
    static constexpr std::string_view MY_TEAM_CHANGE_TARGET = "my.team.change.target";
    static constexpr std::string_view MY_TEAM_EMPLOY = "my.team.employ";
};

struct TianJieWenDingEventType {
    static constexpr std::string_view UPDATA_SEPT_SCORE_RANKING = "UPDATA_SEPT_SCORE_RANKING";
    static constexpr std::string_view UPDATA_SEPT_KILL_RANKING = "UPDATA_SEPT_KILL_RANKING";
    static constexpr std::string_view UPDATA_SEPT_USER_SCORE_RANKING = "UPDATA_SEPT_USER_SCORE_RANKING";
    static constexpr std::string_view TIANJIEWENDING_SKILL = "TIANJIEWENDING_SKILL";
    static constexpr std::string_view QUIT_TIANJIEWENDING_DUP = "QUIT_TIANJIEWENDING_DUP";
    static constexpr std::string_view APPLY_SUCCEED_INFORM = "APPLY_SUCCEED_INFORM";
    static constexpr std::string_view UPDATA_POINT_DATA = "UPDATA_POINT_DATA";
    static constexpr std::string_view UPDATA_CURCLICK_POINT_DATA = "UPDATA_CURCLICK_POINT_DATA";
    static constexpr std::string_view UPDATA_FAMILY_LIST = "UPDATA_FAMILY_LIST";
    static constexpr std::string_view OFFLINE_FAMILY_LIST = "OFFLINE_FAMILY_LIST";
    static constexpr std::string_view UPDATA_DAQI_POINT = "UPDATA_DAQI_POINT";
    static constexpr std::string_view UPDATA_ZHANKUANGHUIGU_DATA = "UPDATA_ZHANKUANGHUIGU_DATA";
    static constexpr std::string_view UPDATA_REWARD_STATE = "UPDATA_REWARD_STATE";
    static constexpr std::string_view UPTATA_LIJIEBAZHU_LIST_DATA = "UPTATA_LIJIEBAZHU_LIST_DATA";
};

struct TradeEventType {
    static constexpr std::string_view SELF_STALL_CHANGE = "self.stall.change";
    static constexpr std::string_view STALL_RESULT = "stall.result";
    static constexpr std::string_view STALL_INFO = "stall.info";
    static constexpr std::string_view TRADE_INFO = "trade.info";
    static constexpr std::string_view SELF_STALL_NAME_CHANGE = "self.stall.name.change";
    static constexpr std::string_view TENCENT_OPEN_VIP = "tencent.open.vip";
    static constexpr std::string_view DO_MMZF = "do.mmzf";
    static constexpr std::string_view MMZF_SDK_SUCCESS = "mmzf.sdk.success";
    static constexpr std::string_view MMZF_SDK_FAILED = "mmzf.sdk.failed";
};

struct TreasureBoxEventType {
    static constexpr std::string_view TREASURE_BOX_VIEW_LOTTERY_CLICK = "treasure.box.view.lottery.click";
    static constexpr std::string_view TREASURE_BOX_VIEW_LOTTERY_TYPE = "treasure.box.view.lottery.type";
    static constexpr std::string_view TREASURE_BOX_INFO_DATA_SHOW = "treasure.box.info.data.show";
    static constexpr std::string_view TREASURE_BOX_VIEW_TAB_CHANGE = "treasure.box.view.tab.change";
    static constexpr std::string_view TREASURE_BOX_VIEW_COUNT_DOWN = "treasure.box.view.count.down";
    static constexpr std::string_view TREASURE_BOX_VIEW_LOTTERY_EFFECT_TYPE =
        "treasure.box.view.lottery.effect.type";
};

struct UIEventType {
    static constexpr std::string_view SELECT_PANEL = "select.panel";
    static constexpr std::string_view SELECT_FABAO_SKILL = "select.fabao.skill";
    static constexpr std::string_view FOCUS_PANEL = "focus.panel";
    static constexpr std::string_view MAIN_JUMP = "main.jump";
    static constexpr std::string_view CHECK_NEXT_OFFAWARD = "check.next.offaward";
    static constexpr std::string_view DIALOG_CLOSED = "dialog.closed";
    static constexpr std::string_view CLOSE_DIALOG_ABOVE_ORDER = "close.dialog.above.order";
    static constexpr std::string_view ITEM_GET_WAY = "item.get.way";
    static constexpr std::string_view ITEM_ENOUGH = "item.enough";
    static constexpr std::string_view SHOW_DIALOG = "show.dialog";
    static constexpr std::string_view SHOW_SUB_DIALOG = "show.sub.dialog";
    static constexpr std::string_view SHOW_THIRD_DIALOG = "show.third.dialog";
    static constexpr std::string_view SHOW_ADD_DIALOG = "show.add.dialog";
    static constexpr std::string_view CHECK_DIALOG_IS_SHOW = "check.dialog.is.show";
    static constexpr std::string_view CHECK_OPEN_DIALOG = "check.open.dialog";
    static constexpr std::string_view HIDE_DIALOG = "hide.dialog";
    static constexpr std::string_view SET_MAIN_SHOWORHIDE = "set.main.showorhide";
    static constexpr std::string_view SHOW_NPC_TALK = "show.npc.talk";
    static constexpr std::string_view SHOW_NPC_TALK2 = "show.npc.talk2";
    static constexpr std::string_view SHOW_TASK_NPC_TALK = "show.task.npc.talk";
    static constexpr std::string_view CLICK_AND_MOVE_TO_NPC = "click.and.move.to.npc";
    static constexpr std::string_view FINISH_TASK = "finish.task";
    static constexpr std::string_view ACCEPT_TASK = "accept.task";
    static constexpr std::string_view START_LOGIN = "start.login";
    static constexpr std::string_view SHOW_LOGIN_END = "show.login.end";
    static constexpr std::string_view UI_READY = "ui.ready";
    static constexpr std::string_view JUMP_TEST = "jump.test";
    static constexpr std::string_view ON_DIALOG_HIDE = "on.dialog.hide";
    static constexpr std::string_view INVITE_BE_FRIEND = "invite.be.friend";
    static constexpr std::string_view FUNCTION_GET_EFFECT = "function.get.effect";
    static constexpr std::string_view SHOW_ITEM_MENU = "show.item.menu";
    static constexpr std::string_view SHOW_ITEM_COMPARE_MENU = "show.item.compare.menu";
    static constexpr std::string_view HIDE_ITEM_MENU = "hide.item.menu";
    static constexpr std::string_view SHOW_FURNACEREF_MENU = "show.furnaceref.menu";
    static constexpr std::string_view HIDE_FURNACEREF_MENU = "hide.furnaceref.menu";
    static constexpr std::string_view SHOW_PETSKBK_MENU = "show.petskbk.menu";
    static constexpr std::string_view HIDE_PETSKBK_MENU = "hide.petskbk.menu";
    static constexpr std::string_view SHOW_PETSKILL_MENU = "show.petskill.menu";
    static constexpr std::string_view HIDE_PETSKILL_MENU = "hide.petskill.menu";
    static constexpr std::string_view SHOW_SKILL_TIPS = "show.skill.tips";
    static constexpr std::string_view BUY_ITEM_NUM = "buy.item.num";
    static constexpr std::string_view ITEM_GET_FINISH = "item.get.finish";
    static constexpr std::string_view UPDATA_DAILYTIP = "updata.dailytip";
    static constexpr std::string_view FTZL_INIT_DATA = "ftzl.init.data";
    static constexpr std::string_view FTZL_ADD_TIMES_TOTAL = "ftzl.add.times.total";
    static constexpr std::string_view INSPECT_USER_RETURN = "inspect.user.return";
    static constexpr std::string_view SUPERMARKET_SET_TI_SHI = "supermarket.set.ti.shi";
    static constexpr std::string_view SUPERMARKET_BUY_RECORD_REFRESH = "supermarket.buy.record.refresh";
    static constexpr std::string_view SUPERMARKET_BUY_SINGLE_REFRESH = "supermarket.buy.single.refresh";
    static constexpr std::string_view SUPERMARKET_BUY_ALL_REFRESH = "supermarket.buy.all.refresh";
    static constexpr std::string_view SUPERMARKET_SHOW_TI_SHI = "supermarket.show.ti.shi";
    static constexpr std::string_view FAMILY_SHOP_ADD_ITEMS = "family.shop.add.items";
    static constexpr std::string_view FAMILY_BUY_RECORDS_REFRESH = "family.buy.records.refresh";
    static constexpr std::string_view DUP_SHOP_ADD_ITEMS = "dup.shop.add.items";
    static constexpr std::string_view DUP_SHOP_BUY_RECORD_REFRESH = "dup.shop.buy.record.refresh";
    static constexpr std::string_view UI_SHOW_DUP_STATUSBAR = "ui.show.dup.statusbar";
    static constexpr std::string_view CLOSE_DUP_STATUSBAR = "close.dup.statusbar";
    static constexpr std::string_view HIDE_TOP_RIGHT_BTN = "hide.top.right.btn";
    static constexpr std::string_view NOTIFY_NEW_MAIL = "notify.new.mail";
    static constexpr std::string_view MENU_ACTION = "menu.action";
    static constexpr std::string_view UPDATE_DUP_DATA = "update.dup.data";
    static constexpr std::string_view DAILY_SIGNIN_REFRESH = "daily.signin.refresh";
    static constexpr std::string_view TOTAL_LOGIN_REFRESH = "total.login.refresh";
    static constexpr std::string_view UI_SHOW_PALYERMAIN_DUJIE = "ui.show.palyermain.dujie";
    static constexpr std::string_view SEND_FLOWER = "send.flower";
    static constexpr std::string_view SET_MOCHATBAR_ISLIANFU = "set.mochatbar.islianfu";
    static constexpr std::string_view SHOW_RANK_MENU = "show.rank.menu";
    static constexpr std::string_view HIDE_RANK_MENU = "hide.rank.menu";
    static constexpr std::string_view CHILD_UI_CLOSE = "child.ui.close";
    static constexpr std::string_view STORE_TO_PACKAGE = "store.to.package";
    static constexpr std::string_view PACKAGE_TO_STORE = "package.to.store";
    static constexpr std::string_view EXP_BALL_FLY = "exp.ball.fly";
    static constexpr std::string_view FURY_BALL_FLY = "fury.ball.fly";
    static constexpr std::string_view SELF_TEAM_CHANGE = "self.team.change";
    static constexpr std::string_view INVITE_OR_REQUEST_TEAM = "invite.or.request.team";
    static constexpr std::string_view TEAM_INVITE = "team.invite";
    static constexpr std::string_view TEAM_REQUEST = "team.request";
    static constexpr std::string_view TEAM_INFO_CHANGE = "team.info.change";
    static constexpr std::string_view TEAM_MEMBERS_POS = "team.members.pos";
    static constexpr std::string_view TEAM_LIST_REFRESH = "team.list.refresh";
    static constexpr std::string_view TEAM_REQUEST_LIST_REFRESH = "team.request.list.refresh";
    static constexpr std::string_view TEAM_NEARLY_LIST_REFRESH = "team.nearly.list.refresh";
    static constexpr std::string_view TEAM_EMPLOY_LIST_REFRESH = "team.employ.list.refresh";
    static constexpr std::string_view TEAM_EMPLOY_COUNT_REFRESH = "team.employ.count.refresh";
    static constexpr std::string_view CS_SAY_LUA_SHOW_UI = "cs.say.lua.show.ui";
    static constexpr std::string_view CS_SAY_LUA_CLOSE_UI = "cs.say.lua.close.ui";
    static constexpr std::string_view CHOICE_OBJJCET_HANDLER = "choice.objjcet.handler";
    static constexpr std::string_view UPDATA_TARGET_HP = "updata.target.hp";
    static constexpr std::string_view CLOSE_FENTIANZHILU_PANEL = "close.fentianzhilu.panel";
    static constexpr std::string_view CLOSE_FENTIANZHILU_SELECT_GUANKA_PANEL =
        "close.fentianzhilu.select.guanka.panel";
    static constexpr std::string_view CLOSE_CHATVIEW = "close.chatview";
    static constexpr std::string_view UP_DATA_DUP_STATE = "up.data.dup.state";
    static constexpr std::string_view POP_OUT_INVITITE_PANEL = "pop.out.invitite.panel";
    static constexpr std::string_view CLOSE_CHANLLENGE_DUP = "close.chanllenge.dup";
    static constexpr std::string_view SCAN_OTHER_PET = "scan.other.pet";
    static constexpr std::string_view SCAN_OTHER_HORSE = "scan.other.horse";
    static constexpr std::string_view SCAN_OTHRE_FABAO = "scan.othre.fabao";
    static constexpr std::string_view SCAN_OTHER_EQUIPT = "scan.other.equipt";
    static constexpr std::string_view SHOW_ITEM_INFO_IN_WORLD = "show.item.info.in.world";
    static constexpr std::string_view USER_BLOOD_POOL_REFRESH = "user.blood.pool.refresh";
    static constexpr std::string_view SHOUCHONG_STATUS_CHANGE = "shouchong.status.change";
    static constexpr std::string_view CHARGE_CHARGE = "charge.charge";
    static constexpr std::string_view SHOW_HIDE_YAOGAN = "show.hide.yaogan";
    static constexpr std::string_view PK_PROTECT_STATUS_CHANGE = "pk.protect.status.change";
    static constexpr std::string_view NEW_FEATURE_SHOW = "new.feature.show";
    static constexpr std::string_view NEW_SHOW_COMPLETE = "new.show.complete";
    static constexpr std::string_view NEW_SKILL_SHOW = "new.skill.show";
    static constexpr std::string_view TOGGLE_STATS = "toggle.stats";
    static constexpr std::string_view SHOW_HIDE_GUAJI = "show.hide.guaji";
    static constexpr std::string_view SHOW_HIDE_XUNLU = "show.hide.xunlu";
    static constexpr std::string_view SHOW_ALL_BUTTON = "show.all.button";
    static constexpr std::string_view PLYAER_DATA_ALL_READY = "plyaer.data.all.ready";
    static constexpr std::string_view SHOW_USER_MENU = "show.user.menu";
    static constexpr std::string_view REMOVE_ALL_CHILDREN = "remove.all.children";
    static constexpr std::string_view USER_SYS_MESSAGE_COMES = "user.sys.message.comes";
    static constexpr std::string_view UI_SHOW_ROLL_MESSAGE = "ui.show.roll.message";
    static constexpr std::string_view CLOSE_UI_DUP_MAP_PANEL = "close.ui.dup.map.panel";
    static constexpr std::string_view UI_SHOW_SHENTONG_ANIM = "ui.show.shentong.anim";
    static constexpr std::string_view UI_SHOW_FEATUREFLY = "ui.show.featurefly";
    static constexpr std::string_view UI_HIDE_FEATUREFLY = "ui.hide.featurefly";
    static constexpr std::string_view UI_SHOW_ALL = "ui.show.all";
    static constexpr std::string_view UI_HIDE_POP = "ui.hide.pop";
    static constexpr std::string_view UI_HIDE_CUR = "ui.hide.cur";
    static constexpr std::string_view UI_CLOSE_ALL = "ui.close.all";
    static constexpr std::string_view UI_DISPOSE_ALREADY_DIALOG = "ui.dispose.already.dialog";
    static constexpr std::string_view UI_HINT_EVENT_BY_HEAD = "ui.hint.event.by.head";
    static constexpr std::string_view UI_HINT_EVENT_BY_MAINUI = "ui.hint.event.by.mainui";
    static constexpr std::string_view UI_MAIN_TASK_PANEL_RED_POINT = "ui.main.task.panel.red.point";
    static constexpr std::string_view UI_GET_REWARD_BTN_HINT_EVENT = "ui.get.reward.btn.hint.event";
    static constexpr std::string_view UI_SHOW_GER_REWARD_BTN_POINT = "ui.show.ger.reward.btn.point";
    static constexpr std::string_view UI_DUP_MAP_BTN_HINT_EVENT = "ui.dup.map.btn.hint.event";
    static constexpr std::string_view UI_SHOW_DUP_MAP_BTN_POINT = "ui.show.dup.map.btn.point";
    static constexpr std::string_view UI_SHOW_SHENBING_POINT = "ui.show.shenbing.point";
    static constexpr std::string_view COLLECT_CLOSE = "collect.close";
    static constexpr std::string_view INIT_FEATURE_HINT_LIST = "init.feature.hint.list";
    static constexpr std::string_view COLLECT_SKILL_END = "collect.skill.end";
    static constexpr std::string_view SHOW_ACT_RED = "show.act.red";
    static constexpr std::string_view SHOW_TIAN_ZUN_RED = "show.tian.zun.red";
    static constexpr std::string_view GET_JOYSTICK_DIR = "get.joystick.dir";
    static constexpr std::string_view UI_SHOW_OFFLINE_AWARD = "ui.show.offline.award";
    static constexpr std::string_view UI_HIDE_OFFLINE_AWARD = "ui.hide.offline.award";
    static constexpr std::string_view UI_MONEY_EFFECT_END = "ui.money.effect.end";
    static constexpr std::string_view UI_HIDE_AUTOGETACHIEVE = "ui.hide.autogetachieve";
    static constexpr std::string_view UI_RIGHT_TOP_SHOW = "ui.right.top.show";
    static constexpr std::string_view UI_INQUIRE_HAS_HORSE = "ui.inquire.has.horse";
    static constexpr std::string_view RIGHT_TOP_FLY_START = "right.top.fly.start";
    static constexpr std::string_view UI_SHOW_EFF_DOPITEM = "ui.show.eff.dopitem";
    static constexpr std::string_view CHANLLENGE_DUP_START = "chanllenge.dup.start";
    static constexpr std::string_view CHANGE_RI_CHANGE_RED_POINT = "change.ri.change.red.point";
    static constexpr std::string_view RELOGIN_GAME_HANDLER = "relogin.game.handler";
    static constexpr std::string_view STRENGTHEN_INFO_UPDATA = "strengthen.info.updata";
    static constexpr std::string_view GET_SHEN_TONG_INFO = "get.shen.tong.info";
    static constexpr std::string_view SHOW_3V3_MENU = "show.3v3.menu";
    static constexpr std::string_view SHOW_3V3_GAMEROOM = "show.3v3.gameroom";
    static constexpr std::string_view SHOW_3V3_GAMEMAIN = "show.3v3.gamemain";
    static constexpr std::string_view HIDE_SHOW_ACTIVITY_BTN = "hide.show.activity.btn";
    static constexpr std::string_view SERVERHANDLER_START = "serverhandler.start";
    static constexpr std::string_view RESTART_GAME = "restart.game";
    static constexpr std::string_view SHOW_SEVENDAY_ACT_BTN_RED = "show.sevenday.act.btn.red";
    static constexpr std::string_view GUIDE_SHOW_ITEM_SOURCE = "guide.show.item.source";
    static constexpr std::string_view WO_YAO_BIAN_QIANG_RED_PIONT = "wo.yao.bian.qiang.red.piont";
    static constexpr std::string_view HIDE_DUP_MAP_PANEL = "hide.dup.map.panel";
    static constexpr std::string_view CHARGE_CHOU_JIANG_MSG = "charge.chou.jiang.msg";
    static constexpr std::string_view ON_SET_MOMAPBAR_COUNTRY = "on.set.momapbar.country";
    static constexpr std::string_view GET_YUXI_POINT = "get.yuxi.point";
    static constexpr std::string_view JINGYANZHUIHUI_UP_DATA = "jingyanzhuihui.up.data";
    static constexpr std::string_view SHIZHUANG_UPDATA_TJ = "shizhuang.updata.tj";
    static constexpr std::string_view DAQI_POINT = "daqi.point";
    static constexpr std::string_view BAGUALU_TAB_CHANGE = "bagualu.tab.change";
    static constexpr std::string_view BAGUALU_TAB_CHANGE_BACK = "bagualu.tab.change.back";
    static constexpr std::string_view ACTIVITY_DIALY = "activity.dialy";
    static constexpr std::string_view MORE_GET_MONEY = "more.get.money";
    static constexpr std::string_view MORE_GET_SP = "more.get.sp";
    static constexpr std::string_view CHECK_HAVE_ANY = "check.have.any";
    static constexpr std::string_view CHECK_DIALOG_POINT = "check.dialog.point";
    static constexpr std::string_view CHECK_DIALOG_POINT_MODIFY_DATA = "check.dialog.point.modify.data";
    static constexpr std::string_view MONSTERDROP_ACTIVITY_STATUS_CHANGE =
        "monsterdrop.activity.status.change";
    static constexpr std::string_view MONSTERDROP_RESET_MONSTERDROP = "monsterdrop.reset.monsterdrop";
    static constexpr std::string_view MONSTERDROP_SET_MONSTERDROP_SHOW_BOOLEAN =
        "monsterdrop.set.monsterdrop.show.boolean";
    static constexpr std::string_view MONSTERDROP_SET_MONSTERDROPING = "monsterdrop.set.monsterdroping";
    static constexpr std::string_view MONSTERDROP_CHECK_CANMONSTERDROP = "monsterdrop.check.canmonsterdrop";
    static constexpr std::string_view MONSTERDROP_CHECK_ZHUAN_MULTIPLY_TIMES =
        "monsterdrop.check.zhuan.multiply.times";
    static constexpr std::string_view MONSTERDROP_ITEM_FOR_MONSTERDROP_RESULT =
        "monsterdrop.item.for.monsterdrop.result";
    static constexpr std::string_view SHOW_DIALOG_BUY_PROP = "show.dialog.buy.prop";
    static constexpr std::string_view SHOW_QIANG_HONG_BAO_INFO = "show.qiang.hong.bao.info";
    static constexpr std::string_view SHOW_HONG_BAO_RESULT_INFO = "show.hong.bao.result.info";
    static constexpr std::string_view CATCH_MONSTER_GET_ITEM = "catch.monster.get.item";
    static constexpr std::string_view CATCH_MONSTER_GET_BOX_ITEM = "catch.monster.get.box.item";
    static constexpr std::string_view YUYIN_VIEW = "yuyin.view";
    static constexpr std::string_view UI_POP_TEXT_CHANGE_MAIN_CAMERA = "ui.pop.text.change.main.camera";
    static constexpr std::string_view OPENBOX_TO_FENTIAN = "openbox.to.fentian";
    static constexpr std::string_view OPENBOX_TO_DUP = "openbox.to.dup";
    static constexpr std::string_view UITAB_RRD_UPDATE = "uitab.rrd.update";
    static constexpr std::string_view BAGUALU_UPDATA = "bagualu.updata";
    static constexpr std::string_view CLOSE_ALL_PANEL = "close.all.panel";
    static constexpr std::string_view OPEN_YUANZHENG_SUBVIEW = "open.yuanzheng.subview";
    static constexpr std::string_view YUANZHENG_LAST_CARD = "yuanzheng.last.card";
    static constexpr std::string_view SYSTEM_INFO = "system.info";
    static constexpr std::string_view GAME_GC = "game.gc";
    static constexpr std::string_view NEW_GAME_DOWN = "new.game.down";
    static constexpr std::string_view NETWORK_CHANGE = "network.change";
    static constexpr std::string_view BATTERY_CHANGE = "battery.change";
    static constexpr std::string_view LUA_UPDATE = "lua_Update";
    static constexpr std::string_view LUA_FIXEDUPDATE = "lua_FixedUpdate";
    static constexpr std::string_view LUA_LATEUPDATE = "lua_LateUpdate";
    static constexpr std::string_view MESSAGEBOX_SHOWTIPS = "messagebox.showtips";
    static constexpr std::string_view MESSAGEBOX_SHOWEXPTIPS = "messagebox.showexptips";
    static constexpr std::string_view SERVER_REQUEST_URL = "server.request.url";
    static constexpr std::string_view SERVER_REQUEST_ERROR = "server.request.error";
    static constexpr std::string_view ON_RECORD_VOLUME = "on.record.volume";
    static constexpr std::string_view START_RECORD_SOUND = "start.record.sound";
    static constexpr std::string_view STOP_RECORD_SOUND = "stop.record.sound";
    static constexpr std::string_view STOP_RECORD_AND_PARSE = "stop.record.and.parse";
    static constexpr std::string_view CANCEL_RECORD_SOUND = "cancel.record.sound";
    static constexpr std::string_view PLAY_RECORD_URL = "play.record.url";
    static constexpr std::string_view STOP_PLAY_RECORD = "stop.play.record";
    static constexpr std::string_view PLAY_RECORD_COMPLETE = "play.record.complete";
    static constexpr std::string_view START_PARSE_SOUND = "start.parse.sound";
    static constexpr std::string_view STOP_PARSE_SOUND = "stop.parse.sound";
    static constexpr std::string_view CANCEL_PARSE_SOUND = "cancel.parse.sound";
    static constexpr std::string_view CHANGE_VOICE_MIC_VOLUME = "change.voice.mic.volume";
    static constexpr std::string_view RECORD_UPLOAD_SUCCESS = "record.upload.success";
    static constexpr std::string_view RECORD_UPLOAD_FAIL = "record.upload.fail";
    static constexpr std::string_view PARSE_SOUND_SUCCESS = "parse.sound.success";
    static constexpr std::string_view PARSE_SOUND_FAIL = "parse.sound.fail";
    static constexpr std::string_view PARSE_SOUND_RETURN_URL = "parse.sound.return.url";
    static constexpr std::string_view SHOW_VOLOUME_UI = "show.voloume.ui";
    static constexpr std::string_view SET_SELECT_ATTACK_TARGET = "set.select.attack.target";
    static constexpr std::string_view MAINPLAYER_DEATHSTATE = "mainplayer.deathstate";
    static constexpr std::string_view MAPCAM_CHANGE = "mapcam.change";
    static constexpr std::string_view MOVE_STATE_CHANGE = "move.state.change";
    static constexpr std::string_view TOP_DAMAGE_IN_BOSS_HOUSE = "top.damage.in.boss.house";
    static constexpr std::string_view CLICK_SCREEN = "click.screen";
    static constexpr std::string_view UPDATE_UNZIP_NUM = "update.unzip.num";
    static constexpr std::string_view UPDATE_UNZIP_RATE = "update.unzip.rate";
    static constexpr std::string_view UNZIP_RESULT = "unzip.result";
    static constexpr std::string_view CLIENT_GM = "client.gm";
    static constexpr std::string_view SHOW_SHELTER = "show.shelter";
    static constexpr std::string_view MOVE_JOY_STICK = "move.joy.stick";
    static constexpr std::string_view START_CAMERA_BLUR = "start.camera.blur";
    static constexpr std::string_view UI_PRELOAD_COMPLETE = "ui.preload.complete";
    static constexpr std::string_view CHANGE_QUALITY_LEVEL = "change.quality.level";
    static constexpr std::string_view CHANGE_SCREEN_CUR_COUNT = "change.screen.cur.count";
    static constexpr std::string_view CHANGE_CAMCTRL_SHOW = "change.camctrl.show";
    static constexpr std::string_view CAM_TARGET_TO_NPC = "cam.target.to.npc";
    static constexpr std::string_view CAM_TARGET_TO_NPC_TEMP = "cam.target.to.npc.temp";
    static constexpr std::string_view GAME_OPTION_SWITCH = "game.option.switch";
    static constexpr std::string_view ON_MAINPLAYER_MOVE = "on.mainplayer.move";
    static constexpr std::string_view SHOW_LOADING = "show.loading";
    static constexpr std::string_view HIDE_LOADING = "hide.loading";
    static constexpr std::string_view SHOW_LOADING_INFO = "show.loading.info";
    static constexpr std::string_view SHOW_MAP_LOADING = "show.map.loading";
    static constexpr std::string_view SHOW_LOADING_BACK = "show.loading.back";
    static constexpr std::string_view CHANGE_CURRECT_TARGET = "change.currect.target";
    static constexpr std::string_view CANCEL_CURRECT_TARGET = "cancel.currect.target";
    static constexpr std::string_view REFRESH_ALL_SKILL_CD = "refresh.all.skill.cd";
    static constexpr std::string_view REFRESH_AUTOFIGHT_SHOW = "refresh.autofight.show";
    static constexpr std::string_view PLAYER_MANUAL_INPUT = "player.manual.input";
    static constexpr std::string_view CAM_SHAKE = "cam.shake";
    static constexpr std::string_view CAM_SHAKE_STOP = "cam.shake.stop";
    static constexpr std::string_view CHANGE_GAME_LIFE = "change.game.life";
    static constexpr std::string_view UPDATEUI_SHOW_TIPS = "updateui.show.tips";
    static constexpr std::string_view GET_ALL_URL_RESULT = "get.all.url.result";
    static constexpr std::string_view PRELOAD_SKILL_EFFECT = "preload.skill.effect";
    static constexpr std::string_view CS_SHOW_ALERT_ONE = "cs.show.alert.one";
    static constexpr std::string_view CS_SHOW_ALERT_TWO = "cs.show.alert.two";
    static constexpr std::string_view CALL_CS_ALERT_RESULT = "call.cs.alert.result";
    static constexpr std::string_view REQUIRE_PHP = "require.php";
    static constexpr std::string_view REQUIRE_PHP_COMMON = "require.php.common";
    static constexpr std::string_view PHP_CALLBACK = "php.callback";
    static constexpr std::string_view CLICK_GAME_SCREEN = "click.game.screen";
    static constexpr std::string_view DESTROY_ALL_NODE = "DESTROY_ALL_NODE";
    static constexpr std::string_view SHOW_DOWNLOAD_MAP_TIPS = "show.download.map.tips";
    static constexpr std::string_view UPDATE_DOWNLOAD_MAP_TIPS = "update.download.map.tips";
    static constexpr std::string_view REPAIR_RESTART_GAME = "repair.restart.game";
    static constexpr std::string_view QUIT_APP = "quit.app";
    static constexpr std::string_view FOCUS_APP = "focus.app";
    static constexpr std::string_view HOT_DOWMLOAD_RATE = "hot.dowmload.rate";
    static constexpr std::string_view HOT_DOWMLOAD_ONE_FILE = "HOT_DOWMLOAD_ONE_FILE";
    static constexpr std::string_view HOT_DOWMLOAD_COMPLETE = "hot.dowmload.complete";
    static constexpr std::string_view LIST_DOWMLOAD_ONE_FILE = "list.dowmload.one.file";
    static constexpr std::string_view ON_PHONE_KEY_PRESS = "ON_PHONE_KEY_PRESS";
    static constexpr std::string_view SHOW_HIDE_WAITTING = "show.hide.waitting";
    static constexpr std::string_view UPDATE_DOUBLEHORSE_OPT = "update.doublehorse.opt";
    static constexpr std::string_view SHOW_GAME_EXIT_ALERT = "show.game.exit.alert";
    static constexpr std::string_view CHECK_NOTCH = "check.notch";
    static constexpr std::string_view CLICK_PHOTO = "click.photo";
    static constexpr std::string_view CLICK_PHOTO_FINISH = "click.photo.finish";
    static constexpr std::string_view SAVE_PHOTO = "save.photo";
    static constexpr std::string_view OPEN_PHOTOGRAP = "open.photograp";
    static constexpr std::string_view SET_CAMERE_PORO = "set.camere.poro";
    static constexpr std::string_view CLOSE_PHOTOGRAP = "close.photograp";
    static constexpr std::string_view OPEN_TASK_PHOTOGRAP = "open.task.photograp";
    static constexpr std::string_view CLOSE_TASK_PHOTOGRAP = "close.task.photograp";
    static constexpr std::string_view PHOTOGRAP_MOVING = "photograp.moving";
    static constexpr std::string_view CAMERA__CHANGE_SCENE_OVER = "camera..change.scene.over";
    static constexpr std::string_view SET_PHOTOGRAP_COLOR = "set.photograp.color";
    static constexpr std::string_view SET_PHOTOGRAP_DISTANCE = "set.photograp.distance";
    static constexpr std::string_view UPDATE_FOLLOW_NPC_HEADINFO = "update.follow.npc.headinfo";
    static constexpr std::string_view DISPOSE_FOLLOW_NPC_HEADINFO = "dispose.follow.npc.headinfo";
    static constexpr std::string_view RECOVER_PHOTOGRAP_DISTANCE = "recover.photograp.distance";
    static constexpr std::string_view TASK_LOOKINGFOR = "task.lookingfor";
    static constexpr std::string_view CHANGE_PLAYER = "CHANGE_PLAYER";
    static constexpr std::string_view CS_UPDATE_FAIL = "CS_UPDATE_FAIL";
};

struct UnionEventType {
    static constexpr std::string_view UNION_INFO_UPDATE = "union.info.update";
    static constexpr std::string_view UNION_LIST = "union.list";
    static constexpr std::string_view UNION_JOIN = "union.join";
    static constexpr std::string_view UNION_MEMBER_UPDATE = "union.member.update";
    static constexpr std::string_view UNION_MEMBER_REMOVE = "union.member.remove";
    static constexpr std::string_view UNION_APPLY_LIST = "union.apply.list";
    static constexpr std::string_view UNION_FAMILY_USER_LIST = "union.family.user.list";
    static constexpr std::string_view UNION_UIION_USER_LIST = "union.uiion.user.list";
    static constexpr std::string_view UNION_UIION_FAMILY_LEADER_LIST = "union.uiion.family.leader.list";
    static constexpr std::string_view UNION_UNION_DONATE_LIST = "union.union.donate.list";
    static constexpr std::string_view SOCIAL_WINDOW_CLOSE = "social.window.close";
    static constexpr std::string_view UNION_VIEW_UNION = "union.view.union";
};

struct WingEventType {
    static constexpr std::string_view WING_UPDATA = "wing.updata";
    static constexpr std::string_view WING_JINJIE_TIPS = "wing.jinjie.tips";
    static constexpr std::string_view WING_SHENGJI_TIPS = "wing.shengji.tips";
    static constexpr std::string_view WING_USE_CARD = "wing.use.card";
    static constexpr std::string_view WING_HUANHUA_TIPS = "wing.huanhua.tips";
    static constexpr std::string_view WING_UPDATA_RED = "wing.updata.red";
};

enum class ActivityValueEnum : std::int32_t {
    LevelOne = 30,
    LevelTwo = 50,
    LevelThree = 80,
    LevelFour = 120
};
enum class MosaicGemPos : std::int32_t { Slot0 = 0, Slot1 = 1, Slot2 = 2, Slot3 = 3, Slot4 = 4, Slot5 = 5 };
enum class ItemTipsBtn : std::int32_t { eMosaic = 0, eUnload = 1 };

struct SOULSTONEPOSTYPE {
    static constexpr std::int32_t SOULSTONE_CANPICK = 0;
    static constexpr std::int32_t SOULSTONE_PACK = 1;
};

struct ShowModelPartType {
    static constexpr std::int32_t OTHER_PLAYER = 1;
    static constexpr std::int32_t PET = 2;
    static constexpr std::int32_t WING = 3;
    static constexpr std::int32_t NPC = 4;
    static constexpr std::int32_t MONSTER = 5;
};

}  // namespace Zentho::game::evt
