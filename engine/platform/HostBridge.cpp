/*
 * Keeps a flat list searched front to back for an exact match of three strings; registration keeps
 * each triple unique, so the first match is the only one.
 */
#include "engine/platform/HostBridge.h"

#include "engine/core/Current.h"
namespace eng {

HostBridge& HostBridge::shared() { return Current<HostBridge>::require("the host bridge"); }

void HostBridge::registerStatic(const std::string& className, const std::string& method,
                                const std::string& signature, HostMethod fn) {
    // Registering again replaces: a host installed twice keeps one entry.
    for (Entry& e : entries_) {
        if (e.className == className && e.method == method && e.signature == signature) {
            e.fn = std::move(fn);
            return;
        }
    }
    entries_.push_back({className, method, signature, std::move(fn)});
}

// The pointer aims into the entry vector: a later registerStatic or clear may move or destroy what
// it points to.
const HostMethod* HostBridge::lookupStatic(const std::string& className, const std::string& method,
                                           const std::string& signature) const {
    for (const Entry& e : entries_) {
        if (e.className == className && e.method == method && e.signature == signature) {
            // An entry registered with an empty function counts as absent.
            return e.fn ? &e.fn : nullptr;
        }
    }
    return nullptr;
}

void HostBridge::clear() { entries_.clear(); }

} // namespace eng
