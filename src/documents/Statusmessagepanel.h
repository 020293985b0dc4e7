#pragma once

#include "platform/Colors.h"

#include <QFrame>

// The status bar's message panel: its text drawn in its own colours, bold on
// request, at 2 pixels from the left and 1 from the top, clipped.
class TStatusMessagePanel : public QFrame {
    Q_OBJECT
public:
    explicit TStatusMessagePanel(QWidget* parent = nullptr);

    void SetMessage(const QString& text, TColor backColor, bool bold, TColor textColor);
    const QString& Text() const { return FText; }
    TColor BackColor() const { return FBackColor; }
    TColor TextColor() const { return FTextColor; }
    bool Bold() const { return FBold; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FText;
    TColor FBackColor = clBtnFace;
    TColor FTextColor = clBtnText;
    bool FBold = false;
};
