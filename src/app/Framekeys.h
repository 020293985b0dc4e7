#pragma once

#include <QObject>

#include <functional>
#include <optional>

class QWidget;

// The frame's commands whose keys must work wherever the focus is in the
// frame. The editor would keep them otherwise: it takes Tab with any
// modifier, claims its own zoom keys (which would zoom one document alone)
// and hands F6 to nobody.
enum class TFrameKey { NextPane, PreviousPane, NextDocument, PreviousDocument, ZoomIn, ZoomOut, ResetZoom };

// The command of a key with its modifiers, if it is one of them: F6 and
// Shift+F6 move between the panes; Ctrl+Tab and Ctrl+F6 go to the next
// document, with Shift to the previous one; Ctrl with "=" or "+" zooms in
// whether Shift is held or not (a US keyboard has "+" on Shift+"="), as does
// the keypad's "+"; Ctrl with "-" zooms out and Ctrl+0 undoes the zoom.
std::optional<TFrameKey> FrameKeyOf(int key, Qt::KeyboardModifiers modifiers);

// Watches the whole application for those keys and runs their commands when
// the focus is in the frame (`inFrame` says which widgets are), before any
// control sees them; says when Ctrl is let go, which ends a walk through the
// documents. Lives as long as its owner.
class TFrameKeys : public QObject {
public:
    TFrameKeys(QObject* owner, std::function<bool(const QWidget*)> inFrame,
               std::function<void(TFrameKey)> run, std::function<void()> controlReleased);
    ~TFrameKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(const QWidget*)> FInFrame;
    std::function<void(TFrameKey)> FRun;
    std::function<void()> FControlReleased;
};
