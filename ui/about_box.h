#pragma once
// frmAbout: the product's name and description, the version with the date of the running
// executable, the legal notice with the current year, the system's release, the engines behind the
// document controls (LibreOffice and MuPDF) and the support mail button. A double click on the logo
// opens the settings INI in the desktop's editor when the file exists. Esc and "&Done" close it.
#include <QDate>
#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace ui {

// The program's version text: major, ".", minor and revision without a separator.
inline constexpr char kProgramVersion[] = "14.01";
// Where the mail button writes to.
inline constexpr char sSupportMailAddress[] = "support@brimwell.example";

// "The Document Foundation LibreOffice 7.4.7.2"-style text of the office the controls drive
// ("LibreOffice" alone when its version cannot be read), and MuPDF's.
std::string OfficeEngineText();
std::string MuPdfEngineText();
// The legal notice for a year, in the program's language.
std::string LegalNotice(int year);

class frmAbout : public QDialog {
    Q_OBJECT

public:
    // sIniFile: the settings INI the logo opens. today: the date the notice ends with.
    frmAbout(const std::string& sIniFile, QWidget* owner = nullptr, QDate today = QDate::currentDate());

    QLabel* picBrimwellLogo = nullptr;
    QLabel* lblProductName = nullptr;
    QLabel* lblFileDescription = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCopyRightInfo = nullptr;
    QLabel* lblSystem = nullptr;
    QLabel* lblEngines = nullptr;
    QPushButton* cmdMailToProductName = nullptr;
    QPushButton* cmdDone = nullptr;

    // Opens the settings INI with the desktop's default program when it exists; True when opened.
    // The logo's double click.
    bool OpenSettingsFile();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string sIniFile_;
};

}  // namespace ui
