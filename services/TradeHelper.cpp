/*
 * Forwards the game's requests to static methods of the host application. Every operation that
 * reaches the host goes through the local call helper, which finds the method by class, name and
 * signature and passes the arguments on; the two getters then unpack the result. The advert hooks
 * skip that path and go only to the call log.
 */
#include "services/TradeHelper.h"

#include "engine/platform/HostBridge.h"
#include "services/DesktopHost.h"

#include <vector>

const char* const AppActivityClassName = "com.brackwood.mirrapel.AppActivity";

namespace {

/// Looks the method up and calls it; nothing (monostate) when it is missing.
eng::HostValue call(const char* method, const char* signature, std::vector<eng::HostValue> args) {
    // The signature is part of the lookup, so it must match the host's declaration exactly, and
    // args must follow its order and types.
    const eng::HostMethod* fn = eng::HostBridge::shared().lookupStatic(AppActivityClassName, method, signature);
    if (!fn) return {};
    return (*fn)(args);
}

} // namespace

std::string TradeHelper::getDeviceId() {
    const eng::HostValue result = call("getDeviceId", "()Ljava/lang/String;", {});
    // get_if gives null both for the empty result of a missing method and for a value of another
    // type, so either ends as an empty string.
    const auto* text = std::get_if<std::string>(&result);
    return text ? *text : std::string();
}

eng::Size TradeHelper::getDeviceResolution() {
    const eng::HostValue result = call("getDeviceResolution", "()[I", {});
    const auto* array = std::get_if<std::vector<int>>(&result);
    // Both elements are needed before indexing; further ones are ignored, so {1080, 1920, 3} gives
    // 1080 by 1920.
    if (!array || array->size() < 2) return {0, 0};
    return {static_cast<float>((*array)[0]), static_cast<float>((*array)[1])};
}

void TradeHelper::showToast(const std::string& text, bool flag) {
    call("showToast", "(Ljava/lang/String;Z)V", {text, flag});
}

void TradeHelper::share(const std::string& text, const std::string& link) {
    call("share", "(Ljava/lang/String;Ljava/lang/String;)V", {text, link});
}

void TradeHelper::showNotification(const std::string& text, const std::string& link) {
    call("showNotification", "(Ljava/lang/String;Ljava/lang/String;)V", {text, link});
}

void TradeHelper::openHighscore(const std::string& link) {
    call("openHighscore", "(Ljava/lang/String;)V", {link});
}

void TradeHelper::openStore(const std::string& link) { call("openStore", "(Ljava/lang/String;)V", {link}); }

void TradeHelper::showLoading(bool visible) { call("showLoading", "(Z)V", {visible}); }

void TradeHelper::traceScene(const std::string& text) { call("traceScene", "(Ljava/lang/String;)V", {text}); }

void TradeHelper::traceGameClick(const std::string& text) {
    call("traceGameClick", "(Ljava/lang/String;)V", {text});
}

void TradeHelper::traceButton(const std::string& text) { call("traceButton", "(Ljava/lang/String;)V", {text}); }

// The advert hooks reach no host; they are only written down so a scripted
// run can see that the game asked.
void TradeHelper::showAdmob(bool visible) { host::record("showAdmob", visible ? "[true]" : "[false]"); }

// The arguments are written as JSON array text, here an empty one; record drops the entry unless
// recording is on.
void TradeHelper::showIntertitial() { host::record("showIntertitial", "[]"); }
