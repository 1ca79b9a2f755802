// The windowed program's end: its offices are asked to end as the command line's are, not left to
// the exit hook and the parent-death signal.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>

#include "app/main_frame.h"
#include "app/main_window_state.h"
#include "app/program_state.h"
#include "platform/office/office.h"
#include "testsupport/test_support.h"

namespace {

TEST(WindowEnd, ClosingTheWindowedProgramStopsItsMainOffice) {
    const testsupport::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "lomf";
    static char* argv[] = {name, nullptr};
    testsupport::TempFolder folder;
    app::sIniFile = folder / "Lomf_SearchHistory.INI";
    app::SetApplicationArguments(argc, argv);
    app::ShowMainWindow("");
    ASSERT_TRUE(app::IsFrameShown());
    std::string error;
    ASSERT_TRUE(platform::office::SharedOffice().Start(error)) << error;
    app::CloseMainWindow();
    app::UnloadMainWindow();
    EXPECT_FALSE(platform::office::SharedOffice().Running());
}

}  // namespace
