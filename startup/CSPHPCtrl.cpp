/*
 * Sends the signed URL-list request and applies its answer to LocalConfig. The request leaves
 * under a fixed key, and the reply returns later as a bus event that the constructor has
 * subscribed to. Parsing fills a separate struct first; the callback copies it to the settings
 * only when every check has passed, then announces the outcome.
 */
#include "startup/CSPHPCtrl.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>

#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "foundation/OutsideText.h"
#include "net/CSWWWMgr.h"
#include "runtime/TimeCtrl.h"

namespace Zentho::Sys {

using Zentho::util::LoggerHelper;
using Zentho::util::QuoteOutside;

CSPHPCtrl& CSPHPCtrl::Instance() {
    if (!instance_) instance_ = std::make_unique<CSPHPCtrl>();
    return *instance_;
}

void CSPHPCtrl::DisposeClass() {
    if (!instance_) return;
    instance_->Dispose();
    instance_.reset();
}

CSPHPCtrl::CSPHPCtrl() {
    AddEventListen("WWW_CALL_BACK", [this](const ObjectArray& args) {
        auto text = [&](std::size_t i) -> std::string {
            if (i >= args.size()) return {};
            if (auto* s = std::any_cast<std::string>(&args[i])) return *s;
            return {};
        };
        // The event carries replies to other requests too, so the key picks out this one's.
        if (text(0) != getAllUrlKey) return;
        OnGetAllUrlCallBack(text(1), text(2));
    });
}

void CSPHPCtrl::GetAllUrl() {
    char buf[64];
    // to_chars writes no terminating zero, hence the string is built from the returned end.
    auto end = std::to_chars(buf, buf + sizeof buf, Zentho::util::TimeCtrl::Instance().GetNowTime()).ptr;
    const std::string now(buf, end);
    // A flat run of name, value, name, value. The time is turned into text beforehand so that the
    // values are strings like their names.
    ObjectArray args{std::string("platform"), std::to_string(LocalConfig::GetPTID()),
                     std::string("time"),     now,
                     std::string("version"),  LocalConfig::ver};
    Zentho::net::CSWWWMgr::ArgsSignWWWRequire(getAllUrlKey, LocalConfig::GetPhpUrl(), args);
}

namespace {

// Lets the server send a value as text or as a number: both "0" and 0 come out as 0 without
// quotes, so one comparison covers the two forms.
std::string JsonText(const nlohmann::json& v) {
    return v.is_string() ? v.get<std::string>() : v.dump();
}

struct UrlReply {
    std::string apiUrl, commurl, otherUrl, forceUpdate, cdnUrl;
    std::int32_t cdnNum = 0;
    bool hasZcdn = false;
};

// The reply's values, or none (with the reason) when it is a failure or malformed.
std::optional<UrlReply> ParseReply(const std::string& content, std::string& why) {
    // The last argument turns exceptions off; broken text yields a discarded value, which is
    // tested next.
    auto j = nlohmann::json::parse(content, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        why = "the reply is no JSON object";
        return std::nullopt;
    }
    // A reply without this code is not a failure; only a code that is present and differs from 0
    // is. The same holds for stat below.
    if (j.contains("errcode") && JsonText(j["errcode"]) != "0") {
        why = "errcode " + QuoteOutside(JsonText(j["errcode"]), 64);
        return std::nullopt;
    }
    if (j.contains("stat") && JsonText(j["stat"]) != "0") {
        why = "stat " + QuoteOutside(JsonText(j["stat"]), 64);
        return std::nullopt;
    }
    auto data = j.find("data");
    if (data == j.end() || !data->is_object()) {
        why = "the reply has no data object";
        return std::nullopt;
    }
    UrlReply r;
    // Pairs each JSON name with the member it fills, so the first absent name is reported by name
    // and ends the parse.
    for (auto [key, field] : {std::pair{"apiUrl", &r.apiUrl}, std::pair{"commurl", &r.commurl},
                              std::pair{"other_url", &r.otherUrl}, std::pair{"forceUpdate", &r.forceUpdate},
                              std::pair{"cdnUrl", &r.cdnUrl}}) {
        if (!data->contains(key)) {
            why = std::string("the reply lacks data.") + key;
            return std::nullopt;
        }
        *field = JsonText((*data)[key]);
    }
    if (!data->contains("cdnnum")) {
        why = "the reply lacks data.cdnnum";
        return std::nullopt;
    }
    const std::string num = JsonText((*data)["cdnnum"]);
    auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), r.cdnNum);
    // The whole text has to be consumed: "12" gives 12, "12a" and "1.5" stop early and are
    // refused, and 3000000000 is refused as out of range for 32 bits.
    if (num.empty() || ec != std::errc() || p != num.data() + num.size()) {
        why = "data.cdnnum is no decimal integer: " + QuoteOutside(num, 64);
        return std::nullopt;
    }
    // Only the presence of this field matters; its value is never read.
    r.hasZcdn = data->contains("zcdnnum");
    return r;
}

}  // namespace

void CSPHPCtrl::OnGetAllUrlCallBack(const std::string& errorCode, const std::string& content) {
    LoggerHelper::Debug("GetAllUrl reply: " + QuoteOutside(content));
    bool success = false;
    // An empty error code means the transfer itself worked; the content may still be refused by
    // the parser.
    if (errorCode.empty()) {
        std::string why;
        if (auto r = ParseReply(content, why)) {
            apiUrl = r->apiUrl;
            LocalConfig::apiUrl = r->apiUrl;
            commonUrl = r->commurl;
            LocalConfig::commonUrl = r->commurl;
            LocalConfig::downloadResUrl = r->otherUrl;
            // Both "1" and 1 switch this on. A JSON true becomes the text true and leaves it off.
            LocalConfig::forceUpdate = r->forceUpdate == "1";
            LocalConfig::cdnUrl = r->cdnUrl;
            LocalConfig::cdnNum = r->cdnNum;
            // The audit flag is the reverse of the field's presence: present gives 0, absent gives
            // 1.
            LocalConfig::isAuditingCode = r->hasZcdn ? 0 : 1;
            success = true;
        } else {
            LoggerHelper::Error("GetAllUrl: " + why, false);
        }
    } else {
        LoggerHelper::Error("GetAllUrl failed: " + errorCode + ", url: " + LocalConfig::GetPhpUrl(), false);
    }
    // Sent on success and on both kinds of failure, so a waiting listener gets an answer either
    // way.
    CSEventTool::Send("GET_ALL_URL_COMPLETE", ObjectArray{success});
}

}  // namespace Zentho::Sys
