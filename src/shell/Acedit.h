#pragma once

#include "Autocomplete.h"

#include <QLineEdit>

#include <functional>
#include <memory>

// A single-line edit that completes from strings its host hands out through
// OnGetItemCount / OnGetItem (and, with AutoComplete().Sources, from the
// file system).
class TACEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TACEdit(QWidget* parent = nullptr);
    ~TACEdit() override;

    TAutoComplete& AutoComplete() { return *FAutoComplete; }
    // Copies the settings of `value`; the owned component stays.
    void SetAutoComplete(const TAutoComplete& value) { FAutoComplete->Assign(value); }

    std::function<void(TACEdit* sender, const QString& value)> OnExpand;
    std::function<void(TACEdit* sender, uint32_t index, QString& value)> OnGetItem;
    std::function<void(TACEdit* sender, uint32_t& count)> OnGetItemCount;
    // A key let go; setting `key` to 0 marks it handled.
    std::function<void(int& key, Qt::KeyboardModifiers shift)> OnKeyUp;

protected:
    void changeEvent(QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<TAutoComplete> FAutoComplete;
};
