/*
 * Keeps an in-memory list of host calls that grows only while recording is on; switching recording
 * off leaves earlier entries in place, and takeCalls hands them over and empties it.
 */
#include "services/DesktopHost.h"

namespace host {
namespace {

std::vector<Call>& calls() {
    static std::vector<Call> list;
    return list;
}

bool& recording() {
    static bool on = false;
    return on;
}

} // namespace

void setRecording(bool on) { recording() = on; }

void record(std::string method, std::string argsJson) {
    if (recording()) calls().push_back({std::move(method), std::move(argsJson)});
}

const std::vector<Call>& callsSinceTake() { return calls(); }

std::vector<Call> takeCalls() {
    std::vector<Call> out;
    out.swap(calls());
    return out;
}

} // namespace host
