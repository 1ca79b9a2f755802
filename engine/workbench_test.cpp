// Workbenches side by side, as a command line that shows the window (/O) keeps the hidden window's
// and the frame's: the rasteriser is the program's, so one workbench's end leaves the other's
// documents open and its rasterising working.
#include "engine/workbench.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/pdfraster/pdfraster.h"
#include "platform/pdfraster/test_pdf.h"
#include "testsupport/run_fixture.h"
#include "testsupport/test_support.h"

namespace {

namespace pr = platform::pdfraster;

TEST(Workbench, OneWorkbenchsEndLeavesAnothersRasteriserWorking) {
    testsupport::TempFolder dir;
    testsupport::WriteFile(dir / "in.pdf", pdfraster_testing::MakePdf(2));
    testsupport::RunFixture kept;
    auto ending = std::make_unique<testsupport::RunFixture>();
    std::int32_t handle = 0;
    ASSERT_EQ(pr::pdf_open_file(dir / "in.pdf", "", "", handle), 0);
    const std::string scratch = pr::TemporaryFolder();
    ASSERT_FALSE(scratch.empty());

    ending.reset();
    EXPECT_EQ(pr::pdf_get_page_count(handle), 2);
    EXPECT_EQ(pr::TemporaryFolder(), scratch);
    EXPECT_TRUE(std::filesystem::is_directory(scratch)) << scratch;
    pr::pdf_close_file(handle);

    kept.AddRow(testsupport::ConversionItem(dir / "in.pdf", 12, dir / "out/page.jpg", 1));
    ASSERT_TRUE(kept.workbench.loop.ConversionJobBegin());
    EXPECT_EQ(kept.Marks(), "+");
    EXPECT_EQ(testsupport::FolderNames(dir / "out").size(), 2u);
}

}  // namespace
