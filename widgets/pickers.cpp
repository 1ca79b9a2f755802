#include "widgets/pickers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QScreen>
#include <QStringList>
#include <QTreeView>
#include <QWidget>

#include <algorithm>
#include <memory>

#include "foundation/folders.h"
#include "foundation/translator.h"
#include "foundation/utilities.h"

namespace ui {
namespace {

constexpr char kDialogName[] = "CommonDialog1";
constexpr int kDialogWidth = 760;
constexpr int kDialogHeight = 460;
// The dialog's width beside its detail view's columns: the side bar, the scroll bar, the margins.
constexpr int kRoomBesideColumns = 170;

struct NameFilters {
    QStringList filters;       // as the dialog takes them: "description (mask mask)"
    QStringList descriptions;  // as the user sees them
};

// "description|pattern|..." to the dialog's filters. The masks of a pattern are separated by ";"
// on Windows and by blanks here; "*.*" means every name there, while here it would need a dot.
NameFilters ToNameFilters(const std::string& filter) {
    NameFilters result;
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks;
        for (const QString& mask : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString trimmed = mask.trimmed();
            if (!trimmed.isEmpty()) masks.append(trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
        }
        if (masks.isEmpty()) masks.append(QStringLiteral("*"));
        result.filters.append(parts[i] + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')'));
        result.descriptions.append(parts[i]);
    }
    return result;
}

// The columns of Qt's file model (QFileSystemModel).
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// Qt's file model writes sizes and dates in the system's locale; the dialog shows them in the
// program's language, as the rest of the window does (QLocale's default follows the language).
class LocaleFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role == Qt::DisplayRole && files != nullptr) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == kDateColumn)
                return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
            // Folders keep their empty size.
            if (index.column() == kSizeColumn && !files->isDir(source))
                return QLocale().formattedDataSize(files->size(source));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// The detail view's size, type and date columns wide enough for their widest texts in the
// language ("1023,99 KiB", "Microsoft Word Dokument", a German date), never narrower than Qt made them.
void MakeRoomInColumns(QFileDialog& dialog) {
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (details == nullptr) return;
    QHeaderView& header = *details->header();
    const QFontMetrics text(details->font());
    const QFontMetrics heading(header.font());
    const QLocale locale;
    QString size;
    for (const qint64 bytes : {qint64{1023}, qint64{1023} << 10, qint64{1023} << 20, qint64{1023} << 30}) {
        const QString shown = locale.formattedDataSize(bytes - 1);
        if (text.horizontalAdvance(shown) > text.horizontalAdvance(size)) size = shown;
    }
    QString widest[4];
    widest[kSizeColumn] = size;
    // The type is the file type's description in the language: a document's is among the longest.
    widest[kTypeColumn] =
        QMimeDatabase()
            .mimeTypeForName(QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"))
            .comment();
    widest[kDateColumn] = locale.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
    // Room for the cell's margins, and in the heading for the sort arrow.
    const int margins = 4 * text.averageCharWidth();
    for (const int column : {kSizeColumn, kTypeColumn, kDateColumn}) {
        if (column >= header.count()) continue;
        const QString title = header.model()->headerData(column, Qt::Horizontal).toString();
        const int needed = std::max(text.horizontalAdvance(widest[column]), heading.horizontalAdvance(title)) + margins;
        if (header.sectionSize(column) < needed) header.resizeSection(column, needed);
    }
}

// Gives a dialog the program's language in its sizes and dates, and the room they need.
void ShowFilesInTheLanguage(QFileDialog& dialog) {
    if (dynamic_cast<LocaleFileColumns*>(dialog.proxyModel()) == nullptr)
        dialog.setProxyModel(new LocaleFileColumns(&dialog));
    dialog.setLocale(QLocale());
    MakeRoomInColumns(dialog);
}

// A new dialog wide enough for the detail view's name, size, type and date columns side by side,
// and no wider than the screen.
void SetFirstSize(QFileDialog& dialog) {
    int width = std::max(dialog.sizeHint().width(), kDialogWidth);
    if (const auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        width = std::max(width, details->header()->length() + kRoomBesideColumns);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        width = std::min(width, screen->availableGeometry().width());
    dialog.resize(width, std::max(dialog.sizeHint().height(), kDialogHeight));
}

// The window's own file dialog, made on first use and kept with its state. Without a window a
// dialog lives for one call only.
class CommonDialog {
public:
    explicit CommonDialog(QWidget* form) {
        if (form != nullptr) dialog_ = form->findChild<QFileDialog*>(kDialogName, Qt::FindDirectChildrenOnly);
        if (dialog_ != nullptr) return;
        auto made = std::make_unique<QFileDialog>(form);
        made->setObjectName(kDialogName);
        made->setFileMode(QFileDialog::AnyFile);
        made->setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::HideNameFilterDetails);
        // Masks match names whatever their letter case, as on Windows.
        made->setFilter(made->filter() & ~QDir::CaseSensitive);
        ShowFilesInTheLanguage(*made);
        SetFirstSize(*made);
        dialog_ = made.get();
        if (form == nullptr)
            owned_ = std::move(made);
        else
            static_cast<void>(made.release());  // the window owns it from here on
    }
    QFileDialog& operator*() const { return *dialog_; }
    QFileDialog* operator->() const { return dialog_; }

private:
    std::unique_ptr<QFileDialog> owned_;
    QFileDialog* dialog_ = nullptr;
};

// Enter on a typed name accepts the dialog while the name's completion list is still open; the
// list is a window of its own and stays on screen over the closed dialog, taking the next click.
int ExecClosingCompletions(QFileDialog& dialog) {
    const int result = dialog.exec();
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        // Asking a completer for its list makes one: only a list it already shows is closed.
        QWidget* shown = QApplication::activePopupWidget();
        if (shown != nullptr && shown == completer->popup()) shown->hide();
    }
    return result;
}

std::string ShowFileDialog(QWidget* form, const std::string& title, const std::string& filter, int& filterIndex,
                           const std::string& initialFolder) {
    const CommonDialog dialog(form);
    const NameFilters filters = ToNameFilters(filter);
    const QString qtitle = QString::fromStdString(title);
    const bool save = qtitle.contains(QString::fromStdString(foundation::Translate("save")), Qt::CaseInsensitive);

    dialog->setWindowTitle(qtitle);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setNameFilters(filters.filters);
    if (!filters.filters.isEmpty())
        dialog->selectNameFilter(filters.filters.value(filterIndex - 1, filters.filters.front()));
    if (!initialFolder.empty()) dialog->setDirectory(QString::fromStdString(initialFolder));
    ShowFilesInTheLanguage(*dialog);
    // An empty file name each time: the kept dialog still shows the last one chosen.
    dialog->selectFile(QString());
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();

    if (ExecClosingCompletions(*dialog) != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    const QString path = dialog->selectedFiles().front();
    if (path.isEmpty()) return {};
    const QString chosen = dialog->selectedNameFilter();
    qsizetype index = filters.filters.indexOf(chosen);
    if (index < 0) index = filters.descriptions.indexOf(chosen);
    if (index >= 0) filterIndex = static_cast<int>(index + 1);
    return path.toStdString();
}

}  // namespace

std::string PickFile(QWidget* form, const std::string& title, const std::string& filter, int& filterIndex) {
    return ShowFileDialog(form, title, filter, filterIndex, {});
}

std::string PickFileInFolder(QWidget* form, const std::string& title, const std::string& filter, int& filterIndex,
                             const std::string& path) {
    const std::string existing = foundation::GetExistingFolderForDialog(path);
    return ShowFileDialog(form, title, filter, filterIndex,
                          existing.empty() ? existing : foundation::GetFolderOfPath(existing));
}

std::string PickFolder(QWidget* form, const std::string& startPath) {
    std::string start = foundation::ExpandPathTokens(startPath);
    for (char& c : start)
        if (c == '*') c = 'A';
    if (start.size() > 1 && start.back() == '/') start.pop_back();

    QFileDialog dialog(form, QString::fromStdString(foundation::Translate("Browse For Folder")));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    ShowFilesInTheLanguage(dialog);
    SetFirstSize(dialog);
    const std::string offered = foundation::FolderExists(start) ? start : foundation::GetDeepestExistingFolder(start);
    if (!offered.empty()) dialog.setDirectory(QString::fromStdString(offered));

    if (ExecClosingCompletions(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    std::string chosen = dialog.selectedFiles().front().toStdString();
    if (chosen.size() > 1 && chosen.back() == '/') chosen.pop_back();
    return chosen;
}

}  // namespace ui
