// loomfold_screens: shows the windows on the display it is given and saves a picture of each, for
// people to look at (scripts/screens.sh runs it on a virtual display). Not a test.
//
//   loomfold_screens <picture folder> [job file]
// Without a job file it makes a small job of its own: three PDFs to JPEG, one of them missing, so
// the pictures show a pass, a failure and a log row.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/pdfraster/test_pdf.h"
#include "ui/about_box.h"
#include "ui/frame_window.h"

namespace {

void Save(QWidget& window, const QString& path) {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    if (!window.grab().save(path))
        std::fprintf(stderr, "screens: cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

jobs::clsConversionOptions PdfToJpeg(const std::string& input, const std::string& output) {
    jobs::clsConversionOptions item;
    item.sActionToDo = "C";
    item.sOriginalFile = input;
    item.lOriginalFileType = 12;
    item.sTargetFile = output;
    item.lTargetFileType = 1;
    return item;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Loomfold");
    if (argc < 2) {
        std::fprintf(stderr, "usage: loomfold_screens <picture folder> [job file]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const std::filesystem::path work = std::filesystem::path(argv[1]) / "work";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work / "in");
    const std::string ini = (work / "Lomf_SearchHistory.INI").string();

    ui::FrameWindow frame({ini, false});
    frame.ShowFromSettings();
    ui::frmMain& main = frame.Main();
    if (argc > 2) {
        main.Commands().ConversionJobOpen(argv[2]);
    } else {
        for (const char* name : {"Report", "Brochure"}) {
            std::ofstream(work / "in" / (std::string(name) + ".pdf"), std::ios::binary)
                << pdfraster_testing::MakePdf(2);
        }
        jobs::AddItemToGrid(PdfToJpeg((work / "in/Report.pdf").string(), (work / "out/Report.jpg").string()),
                            main.fgToDo);
        jobs::AddItemToGrid(PdfToJpeg((work / "in/Missing.pdf").string(), (work / "out/Missing.jpg").string()),
                            main.fgToDo);
        jobs::AddItemToGrid(PdfToJpeg((work / "in/Brochure.pdf").string(), (work / "out/Brochure.jpg").string()),
                            main.fgToDo);
        main.fgToDo.SetRow(1);
        jobs::SelectWholeRow(main.fgToDo);
    }
    main.UpdateMenuToolbar();
    Save(frame, out + "/1-main-window.png");

    main.StartConversionJob();
    Save(frame, out + "/2-after-run.png");

    main.SelectTab(2);
    Save(frame, out + "/3-log.png");

    ui::frmAbout about(ini, &frame);
    about.show();
    Save(about, out + "/4-about.png");
    about.close();

    main.Commands().bAskToSaveZQWFileBeforeExit = false;
    frame.close();
    return 0;
}
