#pragma once
// The language window: the user picks the interface language from the language files present, and
// optionally a font; the translator stores the choice. Also the translator's boxes in the windowed
// program. No call throws.
#include <QDialog>
#include <QString>

#include "foundation/translator.h"
#include "widgets/widget_host.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace ui {

class frmLanguage : public QDialog {
    Q_OBJECT

public:
    // Builds the window and translates it. With a parent it is centred on it when shown; without
    // one it stands in the middle of the work area.
    explicit frmLanguage(QWidget* parent = nullptr);

    // The choice handed back: Language is "" after Cancel, Esc or closing the window.
    QString Language;
    QString sFontName;

    QListWidget* List1;
    QPushButton* cmdDone;
    QPushButton* cmdCancel;
    QPushButton* cmdSelectFont;
    QPushButton* cmdHelpLanguage;
    QPushButton* cmdEditLanguageFile;

public slots:
    void reject() override;  // Cancel and Esc

protected:
    void keyPressEvent(QKeyEvent* event) override;  // F1 opens the help page

private slots:
    void List1_Click();
    void cmdDone_Click();
    void cmdSelectFont_Click();
    void cmdEditLanguageFile_Click();
    void cmdHelpLanguage_Click();

private:
    QLabel* lblSelectLanguage;
};

// Clears the list, adds "English" and selects it, then adds the language of each language file,
// selecting the current language. While the language is "English" the window's "&Edit Language"
// button is disabled.
void FillLanguageList(QListWidget* listBox);

// The translator's windows in the windowed program: the language window, and boxes through the
// widget host.
class LanguageWindows : public foundation::TranslatorWindows, public WidgetHost {
public:
    foundation::LanguageChoice ShowLanguageWindow() override;
};

}  // namespace ui
