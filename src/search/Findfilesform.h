#pragma once

#include "config/Configbase.h"
#include "search/Searchscope.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TIniFile;

// Binds one INI section (a numbered list, most recent first) to a list of
// strings it does not own, here a combo box's items.
class TFindFileItems : public TConfigBase {
public:
    TFindFileItems(const QString& section, QComboBox* strings);
    void LoadStrings(const QStringList& values) override;
    void Save() override;

    QComboBox* const Strings;
};

// The modal "Find Text" dialog of Find in Files: the text, the folder, the
// scope (file masks, exclude patterns, skipping ignored files), the
// subfolder and case/word options. The texts, folders, masks and excludes
// used before and the options live in the INI file (SEARCHSTRINGS,
// SEARCHFOLDERS, SEARCHMASKS, SEARCHEXCLUDES and SEARCHOPTIONS) and are
// written back whenever the dialog closes.
class TFindFilesDialog : public QDialog {
    Q_OBJECT
public:
    // `iniFile` is not owned and must outlive the dialog.
    explicit TFindFilesDialog(TIniFile& iniFile, QWidget* parent = nullptr);

    QString GetSearchText() const;
    // Empty when no folder was given; else the folder with a trailing "/".
    QString GetSearchFolder() const;
    bool GetIncludeSubfolders() const;
    // frMatchCase, frWholeWord and frRegularExpression, as the check boxes say.
    int GetSearchOptions() const;
    // The masks and excludes as typed, and the "Skip ignored files" box.
    TSearchScopeOptions GetScope() const;

    QLabel* Label1 = nullptr;
    QComboBox* TextComboBox = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* FolderComboBox = nullptr;
    QPushButton* Button3 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* FileMasksComboBox = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* ExcludeComboBox = nullptr;
    QCheckBox* SkipIgnoredCheckBox = nullptr;
    QCheckBox* IncludeSubfoldersCheckBox = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* MatchCaseCheckBox = nullptr;
    QCheckBox* WholeWordCheckBox = nullptr;
    QCheckBox* RegularExpressionCheckBox = nullptr;
    // Why the text was refused (a regular expression that does not compile).
    QLabel* ErrorLabel = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    void Button1Click();
    void Button3Click();

    // Every close (Find, Cancel, Escape, the close box) saves the histories
    // and the options first.
    void done(int result) override;

private:
    bool LoadHistory(const QString& section, QComboBox* items);
    void SaveHistory(const QString& section, QComboBox* items);
    void FormCloseQuery();

    TIniFile& FIniFile;
};
