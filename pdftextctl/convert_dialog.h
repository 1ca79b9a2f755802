#pragma once
// frmConvertPDFDialog: the ready-made face of a Siftx control. The user picks a source PDF and a
// target file (recent lists of 20 in the control's settings file, or the file pickers), chooses
// "[2] As HTML (HTM)" or "[1] As Text", may open the advanced settings dialog, and converts; a
// protected PDF asks once for its password. Closing writes both recent lists and the type list's
// position into the settings file.
//
// Results of a conversion: 0 converted and the target exists; -100 the control returned 0 but there
// is no target file (also for a blank source); -3 the PDF stayed locked after the password prompt;
// any other value the control's result. An error thrown inside the conversion is a failure too.
//
// Each control is a child named as the dialog's controls are named (cbOriginalFile, cmdConvert,
// cbNotifyWhenDone, ...). Modal, on the control's thread; needs a QApplication.
#include <QDialog>

#include "foundation/mru.h"
#include "pdftextctl/siftx.h"

class QCheckBox;
class QComboBox;

namespace pdftextctl {

class DialogHost;

class frmConvertPDFDialog : public QDialog {
public:
    // Loads the dialog on pagyx: the type list, the recent lists, then the control's type.
    frmConvertPDFDialog(Siftx& pagyx, DialogHost& host, QWidget* parent = nullptr);
    ~frmConvertPDFDialog() override;

    static void FillInFileTypeComboBoxSiftx(QComboBox& cb1);
    void ReadIniFile();
    void SaveIniFile();
    void UpdateGUI();
    void UpdateMRUs();
    long PerformConversionItemSiftx();
    // The Convert button: the lists, the conversion, and with "Notify When Completed" its outcome.
    void Convert();

    // True when path names a folder that can be listed.
    static bool FolderExistsByDir(const std::string& path);

    // The filter index both file pickers share; it outlives the dialog.
    static int& SharedFilterIndex();

    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Launch(const QComboBox& combo);
    void PickSource();
    void PickTarget();
    void ShowAdvanced();

    Siftx& pagyx_;
    DialogHost& host_;
    foundation::clsMRU mruSource_;
    foundation::clsMRU mruTarget_;
    bool saved_ = false;
    bool bIgnoreControlEvents_ = false;
    std::string lastFailure_;  // the text of an error thrown inside the last conversion

    QComboBox* cbOriginalFile_ = nullptr;
    QComboBox* cbFileTypeTarget_ = nullptr;
    QComboBox* cbTargetFile_ = nullptr;
    QCheckBox* cbNotifyWhenDone_ = nullptr;
};

}  // namespace pdftextctl
