#include "Accombobox.h"

#include "Acbidi.h"

#include <QEvent>
#include <QLineEdit>

TACComboBox::TACComboBox(QWidget* parent) : QComboBox(parent), FAutoComplete(std::make_unique<TAutoComplete>())
{
    FAutoComplete->OnGetItem = [this](uint32_t index, QString& value) { value = itemText(int(index)); };
    FAutoComplete->OnGetItemCount = [this](uint32_t& count) { count = uint32_t(this->count()); };
    FollowEditField();
}

TACComboBox::~TACComboBox()
{
    // The edit field is destroyed after this object's members, by the base
    // class: its last signal must not reach the completion, gone by then.
    if (QLineEdit* edit = FAutoComplete->EditHandle())
        disconnect(edit, &QObject::destroyed, this, nullptr);
    FAutoComplete->SetEditHandle(nullptr);
}

void TACComboBox::FollowEditField()
{
    QLineEdit* edit = isEditable() ? lineEdit() : nullptr;
    if (edit == FAutoComplete->EditHandle())
        return;
    if (edit)
        KeepTypedText(edit);
    FAutoComplete->SetEditHandle(edit);
    // An edit field that goes (the box made not editable) takes its
    // completion with it.
    if (edit)
        connect(edit, &QObject::destroyed, this, [this] { FAutoComplete->SetEditHandle(nullptr); });
}

// QComboBox brings a completion of its own that works against the user: it
// completes inline ignoring case and takes the first Enter to accept that
// (so Enter in a dialog does not reach the default button), and when editing
// ends it puts an item equal to the text but for letter case in the text's
// place ("ZQ_TOKEN" becomes the remembered "zq_token", "/src/CS" the folder
// "/src/cs"). Completion is the AutoComplete's; the box only follows an item
// that is exactly the text.
void TACComboBox::KeepTypedText(QLineEdit* edit)
{
    edit->setCompleter(nullptr);
    disconnect(edit, &QLineEdit::editingFinished, this, nullptr);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        const int index = findText(edit->text(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (index >= 0 && index != currentIndex())
            setCurrentIndex(index);
    });
}

bool TACComboBox::event(QEvent* event)
{
    // The box makes its edit field around this event; look once it is done.
    if (event->type() == QEvent::ChildAdded)
        QMetaObject::invokeMethod(this, &TACComboBox::FollowEditField, Qt::QueuedConnection);
    return QComboBox::event(event);
}

void TACComboBox::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        FollowReadingDirection(*FAutoComplete, layoutDirection());
}
