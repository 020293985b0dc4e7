/*
 * Wires an owned TAutoComplete to this line edit, passes its expand, item and count requests on to
 * the public callbacks with this edit as sender, and keeps its reading direction in step with the
 * control's.
 */
#include "Acedit.h"

#include "Acbidi.h"

#include <QKeyEvent>

TACEdit::TACEdit(QWidget* parent) : QLineEdit(parent), FAutoComplete(std::make_unique<TAutoComplete>())
{
    FAutoComplete->OnExpand = [this](const QString& value) {
        // Each callback is optional; when one is unset the request passes through without a
        // handler.
        if (OnExpand)
            OnExpand(this, value);
    };
    FAutoComplete->OnGetItem = [this](uint32_t index, QString& value) {
        if (OnGetItem)
            OnGetItem(this, index, value);
    };
    FAutoComplete->OnGetItemCount = [this](uint32_t& count) {
        if (OnGetItemCount)
            OnGetItemCount(this, count);
    };
    FAutoComplete->SetEditHandle(this);
}

TACEdit::~TACEdit()
{
    FAutoComplete->SetEditHandle(nullptr);
}

void TACEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        FollowReadingDirection(*FAutoComplete, layoutDirection());
}

void TACEdit::keyReleaseEvent(QKeyEvent* event)
{
    int key = event->key();
    if (OnKeyUp && !event->isAutoRepeat())
        OnKeyUp(key, event->modifiers());
    // OnKeyUp may set the key to 0; the release is then accepted and QLineEdit never sees it.
    if (key == 0)
        event->accept();
    else
        QLineEdit::keyReleaseEvent(event);
}
