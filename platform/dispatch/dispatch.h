#pragma once
// Late binding: an object that answers calls by dispatch identifier or by member name, with
// variant arguments, the way an automation host calls a control it knows only by identifiers.
//
// A control fills a MemberTable with its members (name, identifier, and a handler for each of get,
// put and method) and answers Invoke from it. Arguments come by reference as a vector of variants;
// a put receives the new value as its last argument. Names match without regard to ASCII letter
// case. Property reads and calls without arguments are interchangeable, as automation clients
// expect: a get on a method member calls the method, a method call on a property reads it.
//
// Nothing here throws. A failed call comes back as an InvokeResult with one of the automation
// status numbers below and a description; a handler that lets an exception out becomes
// kDispException with the exception's text.
#include <cstdint>
#include <functional>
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

// Coercions as automation makes them. Empty gives 0, False or ""; a Boolean True is -1 as a
// number and "True" as text; texts convert when they hold a number (or "True"/"False" for a
// Boolean); a Double becomes a Long by rounding half to even. std::nullopt when the value does not
// convert (a non-numeric text, a number outside the Long range).
std::optional<std::int32_t> ToLong(const Variant& value);
std::optional<double> ToDouble(const Variant& value);
std::optional<bool> ToBoolean(const Variant& value);
std::string ToText(const Variant& value);

// Something a host can call late-bound.
class Dispatchable {
public:
    virtual ~Dispatchable() = default;
    // The identifier of a member by its name (any letter case), std::nullopt for an unknown name.
    virtual std::optional<DispId> GetIdOfName(std::string_view name) const = 0;
    virtual InvokeResult Invoke(DispId id, InvokeKind kind, std::vector<Variant>& args) = 0;
    // The same call by member name: kDispUnknownName when the name is not a member.
    InvokeResult Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args);
};

// The members of one object, each bound to that object.
class MemberTable {
public:
    using Handler = std::function<InvokeResult(std::vector<Variant>& args)>;
    struct Member {
        std::string name;
        DispId id = 0;
        Handler get;     // property read; empty for a method or a write-only property
        Handler put;     // property write; the value is the last argument
        Handler method;  // method call
    };

    void Add(Member member);
    std::optional<DispId> IdOfName(std::string_view name) const;
    InvokeResult Invoke(DispId id, InvokeKind kind, std::vector<Variant>& args) const;

    // Handler helpers: the argument at index converted, or a failed result naming the argument.
    static InvokeResult WrongCount(std::size_t expected, std::size_t given);
    static std::optional<std::int32_t> LongArg(const std::vector<Variant>& args, std::size_t index,
                                               InvokeResult& failure);
    static std::optional<bool> BooleanArg(const std::vector<Variant>& args, std::size_t index, InvokeResult& failure);
    static std::optional<std::string> TextArg(const std::vector<Variant>& args, std::size_t index,
                                              InvokeResult& failure);

private:
    std::vector<Member> members_;
};

}  // namespace platform::dispatch
