/*
 * Converts host-supplied Variant values (empty, Boolean, 32-bit Long, Double, text) to the types
 * members need, with True counting as -1 when turned into a number. MemberTable dispatches calls
 * by numeric id to named members, each of which may have put, get and method handlers. Invoke
 * picks a handler by call kind, runs it, and turns any thrown exception into a failed InvokeResult
 * with a status and description. Taking wraps a handler with an argument-count check. The ...Arg
 * helpers fetch one converted argument and fill in failure when the argument is missing or will
 * not convert.
 */
#include "platform/dispatch/dispatch.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>

#include "platform/text/ascii_case.h"
#include "platform/text/trim.h"

namespace platform::dispatch {

namespace {

using platform::text::AsciiLower;

// Comparison ignores ASCII case only, through AsciiLower, so "TRUE" matches "True". Texts of
// different lengths never match.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// Decimal notation with a point, whatever the process locale: a host's "0.25" means the same under
// every locale, and no hexadecimal or "inf" slips in as a number.
std::optional<double> NumberOfText(std::string_view text) {
    text = platform::text::TrimSpacesAndTabs(text);
    // from_chars rejects a leading '+', so it is removed here. "+" or blank text then becomes
    // empty and yields no value.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must be consumed, so "1.5x" fails. "1e400" fails with a range error,
    // and the nan spelling that from_chars reads is turned away by the isfinite test.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int32_t> LongOfDouble(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    // For example, 2.5 gives 2, 3.5 gives 4, and -0.5 gives 0.
    const double rounded = std::nearbyint(value);  // the default mode rounds half to even
    // 2147483647.4 rounds to 2147483647 and passes, while 2147483648.0 has no Long value.
    if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(rounded);
}

InvokeResult Failed(std::int32_t status, std::string description) {
    InvokeResult r;
    r.status = status;
    r.description = std::move(description);
    return r;
}

}  // namespace

std::optional<std::int32_t> ToLong(const Variant& value) {
    if (std::holds_alternative<std::monostate>(value)) return 0;
    if (const auto* b = std::get_if<bool>(&value)) return *b ? -1 : 0;
    if (const auto* l = std::get_if<std::int32_t>(&value)) return *l;
    if (const auto* d = std::get_if<double>(&value)) return LongOfDouble(*d);
    const auto& text = std::get<std::string>(value);
    // Numeric text skips the Boolean path, so "1" gives 1 rather than the -1 that ToBoolean's true
    // would give. "True" gives -1 and "False" gives 0. "2.5" rounds to 2, and "abc" has no value.
    if (const auto b = ToBoolean(value); b && !NumberOfText(text)) return *b ? -1 : 0;
    const auto number = NumberOfText(text);
    return number ? LongOfDouble(*number) : std::nullopt;
}

std::optional<double> ToDouble(const Variant& value) {
    if (std::holds_alternative<std::monostate>(value)) return 0.0;
    if (const auto* b = std::get_if<bool>(&value)) return *b ? -1.0 : 0.0;
    if (const auto* l = std::get_if<std::int32_t>(&value)) return static_cast<double>(*l);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    // Unlike ToLong and ToBoolean, text here must be a number; "True" has no Double value.
    return NumberOfText(std::get<std::string>(value));
}

std::optional<bool> ToBoolean(const Variant& value) {
    if (std::holds_alternative<std::monostate>(value)) return false;
    if (const auto* b = std::get_if<bool>(&value)) return *b;
    if (const auto* l = std::get_if<std::int32_t>(&value)) return *l != 0;
    if (const auto* d = std::get_if<double>(&value)) return *d != 0.0;
    // Trimming comes first, so " false " gives false. Numeric text is true when it is non-zero,
    // and "0.0" gives false.
    const auto text = platform::text::TrimSpacesAndTabs(std::get<std::string>(value));
    if (SameName(text, "True")) return true;
    if (SameName(text, "False")) return false;
    const auto number = NumberOfText(text);
    if (!number) return std::nullopt;
    return *number != 0.0;
}

std::string ToText(const Variant& value) {
    if (std::holds_alternative<std::monostate>(value)) return {};
    if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
    if (const auto* l = std::get_if<std::int32_t>(&value)) return std::to_string(*l);
    if (const auto* d = std::get_if<double>(&value)) {
        char text[32];
        // %.15g keeps at most 15 significant digits, so 1.0/3 becomes "0.333333333333333", and a
        // value that needs 17 digits does not read back exactly.
        std::snprintf(text, sizeof text, "%.15g", *d);
        return text;
    }
    return std::get<std::string>(value);
}

// Duplicates are not checked. IdOfName returns the first member with a matching name, while
// Invoke's loop keeps the last member with a matching id.
void MemberTable::Add(Member member) { members_.push_back(std::move(member)); }

std::optional<DispId> MemberTable::IdOfName(std::string_view name) const {
    for (const auto& m : members_) {
        if (SameName(m.name, name)) return m.id;
    }
    return std::nullopt;
}

InvokeResult MemberTable::Invoke(DispId id, InvokeKind kind, std::vector<Variant>& args) const {
    const Member* member = nullptr;
    for (const auto& m : members_) {
        if (m.id == id) member = &m;
    }
    if (member == nullptr)
        return Failed(kDispMemberNotFound, "No member has the dispatch identifier " + std::to_string(id));
    const Handler* handler = nullptr;
    switch (kind) {
        // A put has no fallback, whereas a get falls back to the method and a method call falls
        // back to the get.
        case InvokeKind::PropertyPut: handler = member->put ? &member->put : nullptr; break;
        case InvokeKind::PropertyGet:
            handler = member->get ? &member->get : (member->method ? &member->method : nullptr);
            break;
        case InvokeKind::Method:
            handler = member->method ? &member->method : (member->get ? &member->get : nullptr);
            break;
    }
    if (handler == nullptr) {
        return Failed(kDispMemberNotFound,
                      member->name + " cannot be " + (kind == InvokeKind::PropertyPut ? "written" : "read or called"));
    }
    // Any exception a handler throws becomes a kDispException result whose description begins with
    // the member's name, so Invoke itself never throws.
    try {
        return (*handler)(args);
    } catch (const std::exception& e) {
        return Failed(kDispException, member->name + ": " + e.what());
    } catch (...) {
        return Failed(kDispException, member->name + " failed");
    }
}

InvokeResult MemberTable::WrongCount(std::size_t expected, std::size_t given) {
    return Failed(kDispBadParamCount,
                  "Expected " + std::to_string(expected) + " argument(s), got " + std::to_string(given));
}

MemberTable::Handler MemberTable::Taking(std::size_t count, Handler handler) {
    // An empty handler stays empty, so Invoke still finds no handler and reports that the member
    // cannot be used that way.
    if (!handler) return handler;
    return [count, handler = std::move(handler)](std::vector<Variant>& args) {
        // The count must match exactly. With a count of 1 and two arguments, the result is
        // "Expected 1 argument(s), got 2", and the handler does not run.
        if (args.size() != count) return WrongCount(count, args.size());
        return handler(args);
    };
}

std::optional<std::int32_t> MemberTable::LongArg(const std::vector<Variant>& args, std::size_t index,
                                                 InvokeResult& failure) {
    if (index >= args.size()) {
        // A missing argument is reported as a count error. For example, index 2 with one argument
        // gives "Expected 3 argument(s), got 1".
        failure = WrongCount(index + 1, args.size());
        return std::nullopt;
    }
    const auto value = ToLong(args[index]);
    // failure is written only on a miss and is otherwise left untouched, so callers must test the
    // returned optional, not failure.
    if (!value) failure = Failed(kDispTypeMismatch, "Argument " + std::to_string(index + 1) + " is not a Long");
    return value;
}

std::optional<bool> MemberTable::BooleanArg(const std::vector<Variant>& args, std::size_t index,
                                            InvokeResult& failure) {
    if (index >= args.size()) {
        failure = WrongCount(index + 1, args.size());
        return std::nullopt;
    }
    const auto value = ToBoolean(args[index]);
    if (!value) failure = Failed(kDispTypeMismatch, "Argument " + std::to_string(index + 1) + " is not a Boolean");
    return value;
}

std::optional<double> MemberTable::DoubleArg(const std::vector<Variant>& args, std::size_t index,
                                             InvokeResult& failure) {
    if (index >= args.size()) {
        failure = WrongCount(index + 1, args.size());
        return std::nullopt;
    }
    const auto value = ToDouble(args[index]);
    if (!value) failure = Failed(kDispTypeMismatch, "Argument " + std::to_string(index + 1) + " is not a Double");
    if (value && !std::isfinite(*value)) {
        failure = Failed(kDispOverflow, "Argument " + std::to_string(index + 1) + " is not a finite number");
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> MemberTable::TextArg(const std::vector<Variant>& args, std::size_t index,
                                                InvokeResult& failure) {
    if (index >= args.size()) {
        failure = WrongCount(index + 1, args.size());
        return std::nullopt;
    }
    // ToText turns every Variant into text; a Boolean becomes "True" or "False", and an empty
    // Variant becomes "".
    std::string text = ToText(args[index]);
    // Every text ends up where a NUL ends it (a path, a settings file, the office): the rest would
    // be lost without a word.
    if (text.find('\0') != std::string::npos) {
        failure = Failed(kDispTypeMismatch, "Argument " + std::to_string(index + 1) + " holds a NUL character");
        return std::nullopt;
    }
    return text;
}

}  // namespace platform::dispatch
