#pragma once
// Late binding, the part a host sees: an object that answers calls by dispatch identifier or by
// member name, with variant arguments, the way an automation host calls a control it knows only by
// identifiers, and the sink through which such an object raises its events.
//
// Header only, so a host program needs nothing but the control's own library. Arguments come by
// reference as a vector of variants, in the member's parameter order; a put receives the new value
// as its last argument. Names match without regard to ASCII letter case.
//
// Nothing here throws. A failed call comes back as an InvokeResult with one of the automation
// status numbers below and a description.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::dispatch {

using DispId = std::int32_t;

enum class InvokeKind { Method, PropertyGet, PropertyPut };

// Automation's values as the controls use them: Empty, Boolean, Long, Double, String.
using Variant = std::variant<std::monostate, bool, std::int32_t, double, std::string>;

// Status numbers of Invoke, automation's own.
inline constexpr std::int32_t kDispOk = 0;
inline constexpr std::int32_t kDispMemberNotFound = static_cast<std::int32_t>(0x80020003);
inline constexpr std::int32_t kDispTypeMismatch = static_cast<std::int32_t>(0x80020005);
inline constexpr std::int32_t kDispUnknownName = static_cast<std::int32_t>(0x80020006);
inline constexpr std::int32_t kDispException = static_cast<std::int32_t>(0x80020009);
inline constexpr std::int32_t kDispOverflow = static_cast<std::int32_t>(0x8002000A);
inline constexpr std::int32_t kDispBadIndex = static_cast<std::int32_t>(0x8002000B);
inline constexpr std::int32_t kDispBadParamCount = static_cast<std::int32_t>(0x8002000E);

struct InvokeResult {
    std::int32_t status = kDispOk;
    Variant value;            // the result of a get or a method; Empty after a put
    std::string description;  // why the call failed; empty on success
    bool ok() const { return status == kDispOk; }
};

// Something a host can call late-bound.
class Dispatchable {
public:
    virtual ~Dispatchable() = default;
    // The identifier of a member by its name (any letter case), std::nullopt for an unknown name.
    virtual std::optional<DispId> GetIdOfName(std::string_view name) const = 0;
    virtual InvokeResult Invoke(DispId id, InvokeKind kind, std::vector<Variant>& args) = 0;
    // The same call by member name: kDispUnknownName when the name is not a member.
    InvokeResult Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) {
        const auto id = GetIdOfName(name);
        if (!id) return {kDispUnknownName, {}, "Unknown member: " + std::string(name)};
        return Invoke(*id, kind, args);
    }
    // Connects the host's event sink (null disconnects; one sink at a time; the sink must outlive
    // the connection). Each event the object raises becomes a Method call on the sink by the event's
    // identifier, its arguments in args. An argument the event passes by reference is read back
    // after the call: a sink that changes it changes what the object goes on with. False when the
    // object raises no events through a sink.
    virtual bool Advise(Dispatchable* sink) {
        (void)sink;
        return false;
    }
};

}  // namespace platform::dispatch
