#pragma once

#include <QWidget>
#include <functional>

// A thin bar that resizes the control beside it by dragging, as a classic
// splitter does: a vertical bar (Qt::Horizontal) sets the width of the control
// on its left, a horizontal bar (Qt::Vertical) the height of the control above
// it. The control's size is fixed (setFixedWidth/Height) so that the layout
// gives the rest of the space to the other side.
class TSplitter : public QWidget {
    Q_OBJECT
public:
    TSplitter(Qt::Orientation orientation, QWidget* control, QWidget* parent = nullptr);

    // Sizes below MinSize are raised to it before OnCanResize is asked.
    int MinSize = 30;
    // May change the proposed size or refuse it by clearing `accept`.
    std::function<void(int& newSize, bool& accept)> OnCanResize;

    Qt::Orientation Orientation() const { return FOrientation; }
    // What dragging the bar so that the control gets `newSize` pixels does.
    void RequestSize(int newSize);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int ControlSize() const;
    int Along(const QPoint& point) const;

    Qt::Orientation FOrientation;
    QWidget* FControl;
    bool FDragging = false;
    int FDragOrigin = 0;
    int FSizeAtOrigin = 0;
};
