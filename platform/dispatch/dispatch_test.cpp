#include "platform/dispatch/dispatch.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace pd = platform::dispatch;

namespace {

TEST(DispatchCoercion, ConvertsAsAutomationDoes) {
    struct Case {
        pd::Variant value;
        std::optional<std::int32_t> asLong;
        std::optional<bool> asBoolean;
        std::string asText;
    };
    // Each row gives a value with its expected Long, Boolean and Text; 1e12 is outside the Long
    // range, so it has no Long, yet as a nonzero number it is True.
    const Case cases[] = {
        {pd::Variant{}, 0, false, ""},
        {true, -1, true, "True"},
        {false, 0, false, "False"},
        {std::int32_t{42}, 42, true, "42"},
        {2.5, 2, true, "2.5"},  // half to even
        {3.5, 4, true, "3.5"},
        {1e12, std::nullopt, true, "1000000000000"},
        {std::string(" 17 "), 17, true, " 17 "},
        {std::string("true"), -1, true, "true"},
        {std::string("abc"), std::nullopt, std::nullopt, "abc"},
    };
    for (const auto& c : cases) {
        // Each failing check then names the row by the value's text.
        SCOPED_TRACE(pd::ToText(c.value));
        EXPECT_EQ(pd::ToLong(c.value), c.asLong);
        EXPECT_EQ(pd::ToBoolean(c.value), c.asBoolean);
        EXPECT_EQ(pd::ToText(c.value), c.asText);
    }
    EXPECT_EQ(pd::ToDouble(std::string("16.5")), 16.5);
    // Only decimal numbers with a point.
    const struct {
        const char* text;
        std::optional<double> value;
    } texts[] = {{"0.25", 0.25},        {" +1e3 ", 1000.0},      {"0x10", std::nullopt}, {"inf", std::nullopt},
                 {"nan", std::nullopt}, {"1e999", std::nullopt}, {"0,25", std::nullopt}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(pd::ToDouble(std::string(t.text)), t.value);
        EXPECT_EQ(pd::ToLong(std::string(t.text)).has_value(), t.value.has_value());
    }
}

TEST(DispatchCoercion, ArgumentsThatCannotBeKeptAreRefused) {
    const struct {
        pd::Variant value;
        std::int32_t asDouble;  // DoubleArg's status
        std::int32_t asText;    // TextArg's status
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), pd::kDispOverflow, pd::kDispOk},
        {std::numeric_limits<double>::infinity(), pd::kDispOverflow, pd::kDispOk},
        {std::string("a\0b", 3), pd::kDispTypeMismatch, pd::kDispTypeMismatch},
        {std::string("0.5"), pd::kDispOk, pd::kDispOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(pd::ToText(c.value));
        const std::vector<pd::Variant> args{c.value};
        pd::InvokeResult failure;
        // The status is checked only for a refused value, since a converted one leaves failure
        // untouched.
        EXPECT_EQ(pd::MemberTable::DoubleArg(args, 0, failure).has_value(), c.asDouble == pd::kDispOk);
        if (c.asDouble != pd::kDispOk) {
            EXPECT_EQ(failure.status, c.asDouble);
        }
        // Reset so that TextArg's status is read on its own, not left over from DoubleArg.
        failure = {};
        EXPECT_EQ(pd::MemberTable::TextArg(args, 0, failure).has_value(), c.asText == pd::kDispOk);
        if (c.asText != pd::kDispOk) {
            EXPECT_EQ(failure.status, c.asText);
        }
    }
}

// Every handler captures this, so a copied Counter would still change the count of the object it
// was copied from.
class Counter : public pd::Dispatchable {
public:
    Counter() {
        table_.Add({"Count",
                    7,
                    [this](auto&) {
                        return pd::InvokeResult{pd::kDispOk, count_, {}};
                    },
                    [this](std::vector<pd::Variant>& args) {
                        pd::InvokeResult failure;
                        // The put's value is its last argument; with no arguments index 0 is
                        // passed, because size() - 1 would wrap to the largest size_t.
                        const auto value = pd::MemberTable::LongArg(args, args.empty() ? 0 : args.size() - 1, failure);
                        if (!value) return failure;
                        count_ = *value;
                        return pd::InvokeResult{};
                    },
                    {}});
        table_.Add({"Add", 8, {}, {}, [this](std::vector<pd::Variant>& args) {
                        pd::InvokeResult failure;
                        const auto value = pd::MemberTable::LongArg(args, 0, failure);
                        if (!value) return failure;
                        count_ += *value;
                        return pd::InvokeResult{pd::kDispOk, count_, {}};
                    }});
        // The exception leaves the handler, and the table turns it into kDispException with the
        // member's name before the text.
        table_.Add({"Fail", 9, {}, {}, [](auto&) -> pd::InvokeResult { throw std::runtime_error("broken"); }});
    }
    std::optional<pd::DispId> GetIdOfName(std::string_view name) const override { return table_.IdOfName(name); }
    // The using declaration below keeps the by-name overload visible; this override would hide it
    // otherwise.
    pd::InvokeResult Invoke(pd::DispId id, pd::InvokeKind kind, std::vector<pd::Variant>& args) override {
        return table_.Invoke(id, kind, args);
    }
    using pd::Dispatchable::Invoke;

private:
    pd::MemberTable table_;
    std::int32_t count_ = 0;
};

TEST(DispatchTable, AnswersByIdentifierAndByNameAlike) {
    Counter counter;
    std::vector<pd::Variant> put{std::string("5")};
    // Trace: the text "5" sets the count to 5, Add 3 by identifier gives 8, and "aDD" matches Add
    // despite its letter case and gives 11 on the same count.
    ASSERT_TRUE(counter.Invoke(7, pd::InvokeKind::PropertyPut, put).ok());
    std::vector<pd::Variant> three{std::int32_t{3}};
    const auto byId = counter.Invoke(8, pd::InvokeKind::Method, three);
    const auto byName = counter.Invoke("aDD", pd::InvokeKind::Method, three);
    ASSERT_TRUE(byId.ok() && byName.ok());
    EXPECT_EQ(byId.value, pd::Variant(std::int32_t{8}));
    EXPECT_EQ(byName.value, pd::Variant(std::int32_t{11}));
    std::vector<pd::Variant> none;
    // A property read as a method call, as late-bound callers do.
    EXPECT_EQ(counter.Invoke("count", pd::InvokeKind::Method, none).value, pd::Variant(std::int32_t{11}));
}

TEST(DispatchTable, FailuresComeBackAsStatusNumbers) {
    Counter counter;
    std::vector<pd::Variant> none;
    std::vector<pd::Variant> text{std::string("many")};
    // An unknown name fails in Dispatchable before the table is reached, while identifier 99 and a
    // put on Add, which has only a method handler, fail in the table.
    EXPECT_EQ(counter.Invoke("Nothing", pd::InvokeKind::Method, none).status, pd::kDispUnknownName);
    EXPECT_EQ(counter.Invoke(99, pd::InvokeKind::Method, none).status, pd::kDispMemberNotFound);
    EXPECT_EQ(counter.Invoke(8, pd::InvokeKind::PropertyPut, text).status, pd::kDispMemberNotFound);
    // Add has no Taking wrapper: LongArg reports the missing argument as a bad count, and "many",
    // which has no Long, as a type mismatch.
    EXPECT_EQ(counter.Invoke(8, pd::InvokeKind::Method, none).status, pd::kDispBadParamCount);
    EXPECT_EQ(counter.Invoke(8, pd::InvokeKind::Method, text).status, pd::kDispTypeMismatch);
    const auto thrown = counter.Invoke(9, pd::InvokeKind::Method, none);
    EXPECT_EQ(thrown.status, pd::kDispException);
    EXPECT_EQ(thrown.description, "Fail: broken");
}

}  // namespace
