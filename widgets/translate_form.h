#pragma once
// Translating a window as it loads: its title, and each control's texts by the control's kind,
// through foundation::Translate; then each control's font by the language's font rules.
//
// A control (widget or action) whose "Tag" property is "TranslateFalse" keeps its text (a path, a
// file name, a recent item); its tool tip is still translated, and a push button is translated
// whatever its tag. No call throws; a missing text or font is simply left alone.
#include <QString>

class QObject;
class QWidget;

namespace ui {

// The property that stands for a control's Tag, and the tag that keeps a control's text as it is.
inline constexpr char kTagProperty[] = "Tag";
inline const QString kTranslateFalse = QStringLiteral("TranslateFalse");

// True when the object's "Tag" property is "TranslateFalse".
bool IsTaggedTranslateFalse(const QObject* object);

// Translates the window's title and every control on it (menus, tool bars, tabs, status bar,
// labels, buttons, check boxes, group boxes, text boxes, tool tips), each action only once, and
// applies the font rules to every control. Every window calls it with itself while it loads.
void TranslateForm(QWidget* frm);

// Installs Qt's own translations of the current language (the file dialogs' labels, buttons and
// headings, the standard buttons) beside ours, in place of those of an earlier language, and makes
// the language's number format the windows' default; for English, or a language Qt does not know,
// Qt's texts stay English and numbers follow the user's locale. Nothing without an application.
// TranslateForm calls it, so every window opened after the language is known has them.
void InstallQtTranslations();

// The English source of a text Qt gave one of our controls (a standard button, a caption of the font
// chooser), whatever Qt's translation made of it; any other text unchanged. Our dictionary is keyed
// by English, and Qt's words need not be ours (nor keep our Alt+letter keys apart).
QString EnglishOfQtText(const QString& text);

// The face a control gets under the font rules, or "" to keep its own: the language's font when one
// is chosen; "MS UI Gothic" for a translated program on a Japanese locale when it is installed; a
// replacement for a missing "Tahoma" ("MS Sans Serif", else "Microsoft Sans Serif", else
// "MS Shell Dlg").
QString GetControlFontName(const QString& currentFace);

// True when the font face is installed (compared without regard to case).
bool IsFontInstalled(const QString& sFace);

// True when the bitmap screen font "MS Sans Serif" is installed.
bool HasMsSansSerifScreenFont();

}  // namespace ui
