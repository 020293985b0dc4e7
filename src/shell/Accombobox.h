#pragma once

#include "Autocomplete.h"

#include <QComboBox>

#include <memory>

// A combo box whose edit field completes from its own items (and, with
// AutoComplete().Sources, from the file system). A combo box without an edit
// field gets no completion. The text stays as the user typed it: an item is
// taken up in its place only when the user picks it, never because it equals
// the text but for letter case.
class TACComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TACComboBox(QWidget* parent = nullptr);
    ~TACComboBox() override;

    TAutoComplete& AutoComplete() { return *FAutoComplete; }
    void SetAutoComplete(const TAutoComplete& value) { FAutoComplete->Assign(value); }

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Serves the current edit field (none when the box is not editable).
    void FollowEditField();
    void KeepTypedText(QLineEdit* edit);

    std::unique_ptr<TAutoComplete> FAutoComplete;
};
