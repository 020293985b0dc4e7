/*
 * A left-button press records the pointer's global position along the bar's axis and the control's
 * size at that moment. Each move while dragging proposes that size plus the distance moved to
 * RequestSize. RequestSize raises the proposal to MinSize, lets OnCanResize change or refuse it,
 * and then fixes the control's width or height.
 */
#include "Splitter.h"

#include <QMouseEvent>

TSplitter::TSplitter(Qt::Orientation orientation, QWidget* control, QWidget* parent)
    : QWidget(parent), FOrientation(orientation), FControl(control)
{
    if (orientation == Qt::Horizontal) {
        setFixedWidth(3);
        setCursor(Qt::SplitHCursor);
    } else {
        setFixedHeight(3);
        setCursor(Qt::SplitVCursor);
    }
}

int TSplitter::ControlSize() const
{
    return FOrientation == Qt::Horizontal ? FControl->width() : FControl->height();
}

int TSplitter::Along(const QPoint& point) const
{
    return FOrientation == Qt::Horizontal ? point.x() : point.y();
}

void TSplitter::RequestSize(int newSize)
{
    // The raise comes before OnCanResize, so the callback never sees a size below MinSize, though
    // it may still set one.
    newSize = std::max(newSize, MinSize);
    bool accept = true;
    if (OnCanResize)
        OnCanResize(newSize, accept);
    if (!accept)
        return;
    if (FOrientation == Qt::Horizontal)
        FControl->setFixedWidth(newSize);
    else
        FControl->setFixedHeight(newSize);
}

void TSplitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    FDragging = true;
    // Global coordinates, because the bar itself moves as the control resizes. For example, an
    // origin of 500 with a size of 200 and the pointer at 540 asks for 240.
    FDragOrigin = Along(event->globalPosition().toPoint());
    FSizeAtOrigin = ControlSize();
}

void TSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (FDragging)
        RequestSize(FSizeAtOrigin + Along(event->globalPosition().toPoint()) - FDragOrigin);
}

void TSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        FDragging = false;
}
