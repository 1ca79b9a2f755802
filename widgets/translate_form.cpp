#include "widgets/translate_form.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QTranslator>
#include <QWidgetAction>

#include <algorithm>
#include <memory>
#include <string>

#include "foundation/translator.h"

namespace ui {
namespace {

// Marks left on what has been translated, so that no text is translated twice.
constexpr char kTranslatedProperty[] = "loomfoldTranslated";
constexpr char kTitleTranslatedProperty[] = "loomfoldTitleTranslated";
constexpr char kToolTipTranslatedProperty[] = "loomfoldToolTipTranslated";

QString Tr(const QString& shown) {
    const QString source = EnglishOfQtText(shown);
    const std::string english = source.toStdString();
    const std::string translated = foundation::Translate(english);
    return translated == english ? source : QString::fromStdString(translated);
}

// The text Qt shows as an action's tool tip when none was set: its text without "&" and "...".
QString DefaultActionToolTip(QString text) {
    text.remove(QStringLiteral("..."));
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) text.remove(i, 1);
    }
    return text.trimmed();
}

// The texts our windows take from Qt, by Qt's context: the standard buttons and the font chooser's
// captions.
struct QtText {
    const char* context;
    const char* english;
};
constexpr QtText kQtTexts[] = {
    {"QPlatformTheme", "OK"},      {"QPlatformTheme", "Cancel"}, {"QPlatformTheme", "&Yes"},
    {"QPlatformTheme", "&No"},     {"QFontDialog", "&Font"},     {"QFontDialog", "Font st&yle"},
    {"QFontDialog", "&Size"},      {"QFontDialog", "Effects"},   {"QFontDialog", "Stri&keout"},
    {"QFontDialog", "&Underline"}, {"QFontDialog", "Sample"},    {"QFontDialog", "Wr&iting System"},
};

// Walks a window's controls once each. An action shared by a menu and a tool bar must be translated
// once only: translating the translation would teach the language file German as English.
class FormTranslator {
public:
    void Window(QWidget* frm) {
        if (!frm->windowTitle().isEmpty() && FirstTime(frm, kTitleTranslatedProperty))
            frm->setWindowTitle(Tr(frm->windowTitle()));
        // Menus first, so a menu item's tag also holds for a tool bar button sharing its action.
        if (auto* main = qobject_cast<QMainWindow*>(frm); main != nullptr && main->menuWidget() != nullptr) {
            Control(main->menuWidget());
        }
        for (QAction* action : frm->actions()) MenuItem(action);
        Children(frm);
        for (QWidget* control : controls_) ApplyFontRules(control);
    }

private:
    // True the first time it is asked for this object and mark, in any window's translation.
    static bool FirstTime(QObject* object, const char* mark) {
        if (object->property(mark).toBool()) return false;
        object->setProperty(mark, true);
        return true;
    }

    // A control is translated once, by whichever window's load reaches it first: the frame translates
    // the main window it holds, which then translates itself, and translating a translation would
    // teach the language file German as English.
    static bool FirstVisit(QObject* object) { return FirstTime(object, kTranslatedProperty); }

    void Children(QWidget* container) {
        for (QObject* child : container->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget == nullptr) continue;
            // Another window translates itself when it loads; a popup menu belongs to this one.
            if (widget->isWindow() && qobject_cast<QMenu*>(widget) == nullptr) continue;
            Control(widget);
        }
    }

    void ToolTip(QWidget* control) {
        if (!control->toolTip().isEmpty()) control->setToolTip(Tr(control->toolTip()));
    }

    void Caption(QWidget* control, const QString& text, void (*set)(QWidget*, const QString&)) {
        if (!text.isEmpty() && !IsTaggedTranslateFalse(control)) set(control, Tr(text));
        ToolTip(control);
    }

    void MenuItem(QAction* action) {
        if (!FirstVisit(action) || action->isSeparator()) return;
        QMenu* submenu = action->menu();
        const bool tagged = IsTaggedTranslateFalse(action) || (submenu != nullptr && IsTaggedTranslateFalse(submenu));
        if (!tagged && !action->text().isEmpty() && action->text() != QLatin1String("-"))
            action->setText(Tr(action->text()));
        if (submenu != nullptr) Menu(submenu);
    }

    void Menu(QMenu* menu) {
        // The title is the text of the menu's own action: translated once, by whichever comes first.
        if (FirstVisit(menu->menuAction()) && !menu->title().isEmpty() && !IsTaggedTranslateFalse(menu)) {
            menu->setTitle(Tr(menu->title()));
        }
        for (QAction* action : menu->actions()) MenuItem(action);
    }

    void ToolBarButton(QAction* action) {
        // A button whose action a menu item already translated still gets its tool tip.
        const bool first = FirstVisit(action);
        if (action->isSeparator()) return;
        const QString explicitToolTip =
            action->toolTip() == DefaultActionToolTip(action->text()) ? QString() : action->toolTip();
        if (first) {
            // A tip that only repeats the English text follows the text into the language.
            const bool tipRepeatsText = action->toolTip() == DefaultActionToolTip(action->text());
            if (!action->text().isEmpty() && action->text() != QLatin1String("-")) action->setText(Tr(action->text()));
            if (tipRepeatsText) action->setToolTip(QString());
            if (QMenu* buttonMenu = action->menu(); buttonMenu != nullptr && FirstVisit(buttonMenu)) {
                for (QAction* item : buttonMenu->actions()) {
                    if (FirstVisit(item) && !item->isSeparator() && !item->text().isEmpty())
                        item->setText(Tr(item->text()));
                }
            }
        }
        if (!explicitToolTip.isEmpty() && FirstTime(action, kToolTipTranslatedProperty))
            action->setToolTip(Tr(explicitToolTip));
    }

    void ToolBar(QToolBar* bar) {
        for (QAction* action : bar->actions()) {
            if (auto* holder = qobject_cast<QWidgetAction*>(action);
                holder != nullptr && holder->defaultWidget() != nullptr) {
                Control(holder->defaultWidget());
            } else {
                ToolBarButton(action);
            }
        }
        ToolTip(bar);
    }

    void Tabs(QTabBar* tabs) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->tabText(i).isEmpty()) tabs->setTabText(i, Tr(tabs->tabText(i)));
            if (!tabs->tabToolTip(i).isEmpty()) tabs->setTabToolTip(i, Tr(tabs->tabToolTip(i)));
        }
    }

    void Control(QWidget* control) {
        if (!FirstVisit(control)) return;
        controls_.append(control);

        if (auto* bar = qobject_cast<QMenuBar*>(control)) {
            for (QAction* action : bar->actions()) MenuItem(action);
        } else if (auto* menu = qobject_cast<QMenu*>(control)) {
            Menu(menu);
        } else if (auto* toolBar = qobject_cast<QToolBar*>(control)) {
            ToolBar(toolBar);
        } else if (auto* tabWidget = qobject_cast<QTabWidget*>(control)) {
            Tabs(tabWidget->tabBar());
            FirstVisit(tabWidget->tabBar());
            ToolTip(tabWidget);
            for (int i = 0; i < tabWidget->count(); ++i) {
                if (tabWidget->widget(i) != nullptr) Control(tabWidget->widget(i));
            }
        } else if (auto* tabBar = qobject_cast<QTabBar*>(control)) {
            Tabs(tabBar);
        } else if (auto* statusBar = qobject_cast<QStatusBar*>(control)) {
            Children(statusBar);  // the panels are its labels
            ToolTip(statusBar);
        } else if (auto* lineEdit = qobject_cast<QLineEdit*>(control)) {
            // A password box's text is a secret: it never goes near the language file.
            if (lineEdit->echoMode() == QLineEdit::Normal) {
                Caption(lineEdit, lineEdit->text(),
                        [](QWidget* w, const QString& t) { static_cast<QLineEdit*>(w)->setText(t); });
            } else {
                ToolTip(lineEdit);
            }
        } else if (auto* plainText = qobject_cast<QPlainTextEdit*>(control)) {
            Caption(plainText, plainText->toPlainText(),
                    [](QWidget* w, const QString& t) { static_cast<QPlainTextEdit*>(w)->setPlainText(t); });
        } else if (qobject_cast<QCheckBox*>(control) != nullptr || qobject_cast<QRadioButton*>(control) != nullptr) {
            auto* box = static_cast<QAbstractButton*>(control);
            Caption(box, box->text(),
                    [](QWidget* w, const QString& t) { static_cast<QAbstractButton*>(w)->setText(t); });
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            // A command button is translated whatever its tag.
            ToolTip(button);
            if (!button->text().isEmpty()) button->setText(Tr(button->text()));
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            Caption(label, label->text(), [](QWidget* w, const QString& t) { static_cast<QLabel*>(w)->setText(t); });
        } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
            Caption(group, group->title(),
                    [](QWidget* w, const QString& t) { static_cast<QGroupBox*>(w)->setTitle(t); });
            Children(group);
        } else if (qobject_cast<QComboBox*>(control) != nullptr ||
                   qobject_cast<QAbstractSpinBox*>(control) != nullptr ||
                   qobject_cast<QAbstractItemView*>(control) != nullptr ||
                   qobject_cast<QTextEdit*>(control) != nullptr || qobject_cast<QAbstractSlider*>(control) != nullptr) {
            ToolTip(control);  // their texts are the user's data; their inner parts are no controls
        } else {
            Children(control);  // a plain container: frames, pages, splitters, scroll areas
        }
    }

    static void ApplyFontRules(QWidget* control) {
        const QString face = GetControlFontName(control->font().family());
        if (face.isEmpty()) return;
        QFont font = control->font();
        font.setFamily(face);
        control->setFont(font);
    }

    QList<QWidget*> controls_;
};

}  // namespace

QString EnglishOfQtText(const QString& text) {
    for (const QtText& qt : kQtTexts) {
        if (QCoreApplication::translate(qt.context, qt.english) == text) return QString::fromLatin1(qt.english);
    }
    return text;
}

bool IsTaggedTranslateFalse(const QObject* object) {
    return object != nullptr && object->property(kTagProperty).toString() == kTranslateFalse;
}

bool IsFontInstalled(const QString& sFace) {
    const QStringList families = QFontDatabase::families();
    return std::any_of(families.begin(), families.end(),
                       [&](const QString& family) { return family.compare(sFace, Qt::CaseInsensitive) == 0; });
}

bool HasMsSansSerifScreenFont() { return IsFontInstalled(QStringLiteral("MS Sans Serif")); }

QString GetControlFontName(const QString& currentFace) {
    constexpr long kJapanese = 1041;
    if (!foundation::sLanguageFontName.empty()) return QString::fromStdString(foundation::sLanguageFontName);
    const bool translated = foundation::sLanguageName != "English";
    if (translated && foundation::lUserDefaultLCID == kJapanese && IsFontInstalled(QStringLiteral("MS UI Gothic"))) {
        return QStringLiteral("MS UI Gothic");
    }
    if (currentFace.compare(QLatin1String("Tahoma"), Qt::CaseInsensitive) == 0 &&
        !IsFontInstalled(QStringLiteral("Tahoma"))) {
        if (HasMsSansSerifScreenFont()) return QStringLiteral("MS Sans Serif");
        if (IsFontInstalled(QStringLiteral("Microsoft Sans Serif"))) return QStringLiteral("Microsoft Sans Serif");
        return QStringLiteral("MS Shell Dlg");
    }
    return {};
}

void InstallQtTranslations() {
    // The language the installed translator is for; "" while none is installed.
    static std::string installedFor;
    static std::unique_ptr<QTranslator> qtTexts;
    if (QCoreApplication::instance() == nullptr || installedFor == foundation::sLanguageName) return;
    if (qtTexts != nullptr) QCoreApplication::removeTranslator(qtTexts.get());
    qtTexts.reset();
    QLocale::setDefault(QLocale::system());
    installedFor = foundation::sLanguageName;
    // Our language files are named by the language's English name, as Qt names its languages.
    const QString name = QString::fromStdString(installedFor);
    for (int language = QLocale::AnyLanguage + 1; language <= QLocale::LastLanguage; ++language) {
        const auto candidate = static_cast<QLocale::Language>(language);
        if (candidate == QLocale::English || QLocale::languageToString(candidate).compare(name, Qt::CaseInsensitive))
            continue;
        // The windows' numbers follow the language as well ("0,50", not "0.50"), the way the
        // user's own locale writes them when it is of that language.
        const QLocale system = QLocale::system();
        QLocale::setDefault(system.language() == candidate ? system : QLocale(candidate));
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QLocale(candidate), QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
            QCoreApplication::installTranslator(translator.get())) {
            qtTexts = std::move(translator);
        }
        break;
    }
}

void TranslateForm(QWidget* frm) {
    if (frm == nullptr) return;
    InstallQtTranslations();
    FormTranslator().Window(frm);
}

}  // namespace ui
