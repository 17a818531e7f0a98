#pragma once
// Static host methods looked up by class name, method name and type
// signature, the way a phone's native bridge finds them. A host registers
// its methods; the game looks them up and calls them. A lookup that does not
// match all three yields nothing.

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace eng {

/// An argument or result: nothing, a boolean, a text, or an integer array.
using HostValue = std::variant<std::monostate, bool, std::string, std::vector<int>>;
using HostMethod = std::function<HostValue(const std::vector<HostValue>& args)>;

class HostBridge {
public:
    /// The engine context's bridge.
    static HostBridge& shared();
    void registerStatic(const std::string& className, const std::string& method, const std::string& signature,
                        HostMethod fn);
    /// The method, or null when no method of that class, name and signature exists.
    [[nodiscard]] const HostMethod* lookupStatic(const std::string& className, const std::string& method,
                                                 const std::string& signature) const;
    void clear();

private:
    struct Entry {
        std::string className, method, signature;
        HostMethod fn;
    };
    std::vector<Entry> entries_;
};

} // namespace eng
