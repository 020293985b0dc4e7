/*
 * Keeps a status message with its colours and weight, and paints it by hand inside a sunken panel
 * frame. SetMessage records the four values and asks for a repaint, and paintEvent draws the
 * frame, fills the contents with the back colour and writes the text on one line.
 */
#include "Statusmessagepanel.h"

#include <QPainter>

TStatusMessagePanel::TStatusMessagePanel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setMinimumWidth(50);
}

void TStatusMessagePanel::SetMessage(const QString& text, TColor backColor, bool bold, TColor textColor)
{
    FText = text;
    FBackColor = backColor;
    FBold = bold;
    FTextColor = textColor;
    // Painted by hand, so a screen reader learns the text from here.
    setAccessibleDescription(text);
    update();
}

void TStatusMessagePanel::paintEvent(QPaintEvent* event)
{
    // The base frame paints first, and contentsRect excludes its border, so the fill and text land
    // inside the border rather than over it.
    QFrame::paintEvent(event);
    const QRect area = contentsRect();
    QPainter painter(this);
    painter.fillRect(area, ColorToQColor(FBackColor, palette()));
    QFont font = painter.font();
    font.setBold(FBold);
    painter.setFont(font);
    painter.setPen(ColorToQColor(FTextColor, palette()));
    painter.setClipRect(area);
    painter.drawText(area.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, FText);
}
