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
    FAutoComplete->SetEditHandle(edit);
    // An edit field that goes (the box made not editable) takes its
    // completion with it.
    if (edit)
        connect(edit, &QObject::destroyed, this, [this] { FAutoComplete->SetEditHandle(nullptr); });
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
