#pragma once
// The modal dialogs: Qt's own file dialogs (the same on every desktop) and a
// plain-text message box. Paths go in and out as file-system bytes.
#include <string>

class QWidget;

namespace blokaro {

// Qt's file dialog keeps its history and last folder in a per-user settings
// file; this program persists nothing, so that file is sent nowhere.
void keepNoDialogHistory();

// Qt takes the patterns of a filter entry from its last parentheses, split at
// spaces only: "Data and attributes(*.dat,*.atr)" would list nothing. The
// entry Qt gets, with commas and semicolons there turned into spaces.
std::string qtNameFilter(const std::string& label);

// The filter entry as the dialog gets it: the label itself when it already ends
// in "(pattern)", so the label is shown exactly as given; else "label (pattern)".
std::string openFilterEntry(const std::string& label, const std::string& pattern);

std::string runOpenFileDialog(QWidget* parent, const std::string& title, const std::string& initialPath,
                              const std::string& filterLabel, const std::string& filterPattern);
std::string runSaveFileDialog(QWidget* parent, const std::string& title, const std::string& initialPath,
                              const std::string& filterLabel);

// Without an owner window, one OK button, the text never read as rich text.
void runMessageBox(const std::string& title, const std::string& text);

}  // namespace blokaro
