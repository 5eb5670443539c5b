#include "app/qt/file_dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

#include "file_system/path_parts.h"

namespace blokaro {

namespace {

// Refuses a name whose folder does not exist; the file itself need not exist.
class ExistingFolderFileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QStringList files = selectedFiles();
        if (!files.isEmpty() && !QFileInfo(files.first()).absoluteDir().exists()) return;
        QFileDialog::accept();
    }
};

QString fromBytes(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

// Text is lossy for names that are not UTF-8, so whatever the user kept of
// the initial folder and name goes back as the original bytes.
std::string chosenPathBytes(const QString& chosen, const std::string& folder, const std::string& name) {
    if (folder.empty()) return QFile::encodeName(chosen).toStdString();
    const std::string folderBytes = folder.back() == '/' ? folder : folder + "/";
    const QString folderText = fromBytes(folderBytes);
    if (!chosen.startsWith(folderText)) return QFile::encodeName(chosen).toStdString();
    const QString rest = chosen.mid(folderText.size());
    return folderBytes + (rest == fromBytes(name) ? name : QFile::encodeName(rest).toStdString());
}

// The filter entry shows the label exactly as given, and lists every pattern of it.
void setFilterEntry(QFileDialog& dialog, const QString& label) {
    const QString entry = QString::fromStdString(qtNameFilter(label.toStdString()));
    dialog.setNameFilter(entry);
    if (entry == label) return;
    // Qt lists by the entry's patterns and shows the text of its combo box.
    if (auto* shown = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) shown->setItemText(0, label);
}

std::string runFileDialog(ExistingFolderFileDialog& dialog, const std::string& title, const std::string& initialPath,
                          const std::string& filterEntry) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(QString::fromStdString(title));
    dialog.setFileMode(QFileDialog::AnyFile);
    setFilterEntry(dialog, fromBytes(filterEntry));
    const auto [folder, name] = splitAtLastSlash(initialPath);
    if (!folder.empty()) dialog.setDirectory(fromBytes(folder));
    if (!name.empty()) dialog.selectFile(fromBytes(name));
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? std::string{} : chosenPathBytes(files.first(), folder, name);
}

}  // namespace

void keepNoDialogHistory() {
    // A folder that can never be created, not even by root: reads find nothing, writes fail quietly.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

std::string qtNameFilter(const std::string& label) {
    if (label.empty() || label.back() != ')') return label;
    const std::size_t open = label.rfind('(');
    if (open == std::string::npos) return label;
    std::string entry = label;
    for (std::size_t i = open + 1; i + 1 < entry.size(); ++i)
        if (entry[i] == ',' || entry[i] == ';') entry[i] = ' ';
    return entry;
}

std::string openFilterEntry(const std::string& label, const std::string& pattern) {
    const std::string suffix = "(" + pattern + ")";
    return label.ends_with(suffix) ? label : label + " " + suffix;
}

std::string runOpenFileDialog(QWidget* parent, const std::string& title, const std::string& initialPath,
                              const std::string& filterLabel, const std::string& filterPattern) {
    ExistingFolderFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    return runFileDialog(dialog, title, initialPath, openFilterEntry(filterLabel, filterPattern));
}

std::string runSaveFileDialog(QWidget* parent, const std::string& title, const std::string& initialPath,
                              const std::string& filterLabel) {
    ExistingFolderFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(QString());
    return runFileDialog(dialog, title, initialPath, filterLabel);
}

void runMessageBox(const std::string& title, const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok,
                    nullptr);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace blokaro
