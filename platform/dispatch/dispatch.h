#pragma once
// Late binding, the control's side: coercions of variant arguments as automation makes them, and
// the member table a control answers Invoke from. The host's side (Variant, InvokeResult,
// Dispatchable) is platform/dispatch/dispatchable.h, which a host gets with the control's headers.
//
// A control fills a MemberTable with its members (name, identifier, and a handler for each of get,
// put and method) and answers Invoke from it. Property reads and calls without arguments are
// interchangeable, as automation clients expect: a get on a method member calls the method, a
// method call on a property reads it.
//
// Nothing here throws: a handler that lets an exception out becomes kDispException with the
// exception's text.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dispatch/dispatchable.h"

namespace platform::dispatch {

// Coercions as automation makes them. Empty gives 0, False or ""; a Boolean True is -1 as a
// number and "True" as text; texts convert when they hold a decimal number written with a point,
// whatever the process locale (or "True"/"False" for a Boolean); a Double becomes a Long by rounding
// half to even. std::nullopt when the value does not convert (a non-numeric text, hexadecimal,
// infinity, a number outside the Long range).
std::optional<std::int32_t> ToLong(const Variant& value);
std::optional<double> ToDouble(const Variant& value);
std::optional<bool> ToBoolean(const Variant& value);
std::string ToText(const Variant& value);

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
    // DoubleArg refuses a value that is not finite (kDispOverflow), TextArg a text holding a NUL
    // character (kDispTypeMismatch).
    static InvokeResult WrongCount(std::size_t expected, std::size_t given);
    // handler, refusing with WrongCount (kDispBadParamCount) a call that does not give exactly count
    // arguments: more would be ignored without a word, and the host would never learn its call
    // meant something else. An empty handler stays empty.
    static Handler Taking(std::size_t count, Handler handler);
    static std::optional<std::int32_t> LongArg(const std::vector<Variant>& args, std::size_t index,
                                               InvokeResult& failure);
    static std::optional<bool> BooleanArg(const std::vector<Variant>& args, std::size_t index, InvokeResult& failure);
    static std::optional<double> DoubleArg(const std::vector<Variant>& args, std::size_t index, InvokeResult& failure);
    static std::optional<std::string> TextArg(const std::vector<Variant>& args, std::size_t index,
                                              InvokeResult& failure);

private:
    std::vector<Member> members_;
};

}  // namespace platform::dispatch
