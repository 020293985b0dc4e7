#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The extension-list block that the settings dialog and the pattern editor
// share: the list with Up and Down at its right, the edit below it and Add,
// Replace, Remove under the edit, and above the edit a line that says how
// typed text becomes an entry. Both lists read typed text the same way
// (Extensionrules: ExtensionOfEntry); the kind decides only how an entry is
// shown and stored, "cpp" or "*.cpp".
class TEntryListEditor : public QWidget {
    Q_OBJECT
public:
    struct Names {
        const char* list;
        const char* edit;
        const char* what; // spoken in accessible names: "extension", "pattern"
    };
    // Extensions (the settings dialog): entries "cpp".
    // Patterns (the pattern editor): entries "*.cpp".
    enum class Kind { Extensions, Patterns };
    TEntryListEditor(const Names& names, Kind kind, QWidget* parent = nullptr);

    QListWidget* List;
    QPushButton* UpButton;
    QPushButton* DownButton;
    QLabel* RuleLabel;
    QLineEdit* Edit;
    QPushButton* AddButton;
    QPushButton* ReplaceButton;
    QPushButton* RemoveButton;

    QStringList Items() const;
    void SetItems(const QStringList& items);
    // The selected row, or -1.
    int Selected() const;
    // Selects `position` (-1 clears the selection) and updates the buttons.
    void Select(int position);
    // Enables the buttons for the list position (-1 for none).
    void UpdateButtons(int position);

    void AddButtonClick();
    void ReplaceButtonClick();
    void RemoveButtonClick();
    void UpButtonClick();
    void DownButtonClick();
    void EditChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The entry the typed `text` gives in this list; empty for none.
    QString EntryOf(const QString& text) const;
    QString EntryOfEdit() const;
    bool CanAdd() const;
    bool CanReplace(int position) const;
    void Exchange(int position, int other);

    Kind FKind;
};
