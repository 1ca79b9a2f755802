#include "foundation/host.h"

#include <gtest/gtest.h>

#include <string>

namespace foundation {
namespace {

// A box nobody can see must never agree to what it asks, and must still leave one readable line.
TEST(HeadlessHost, BoxesGoToStderrAndQuestionsAreNotAgreedTo) {
    struct Case {
        BoxButtons buttons;
        BoxAnswer answer;
    };
    const Case cases[] = {
        {BoxButtons::Ok, BoxAnswer::Ok},
        {BoxButtons::OkCancel, BoxAnswer::Cancel},
        {BoxButtons::YesNo, BoxAnswer::No},
        {BoxButtons::YesNoCancel, BoxAnswer::Cancel},
    };
    HeadlessHost host;
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(host.ShowMessageBox("Overwrite?", "Save", c.buttons, BoxIcon::Question), c.answer);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Save: Overwrite?\n");
    }
    ::testing::internal::CaptureStderr();
    host.ShowMessageBox("plain", "", BoxButtons::Ok, BoxIcon::None);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "plain\n");
    EXPECT_FALSE(host.HasPerson());
}

}  // namespace
}  // namespace foundation
