#pragma once

#include <QFontMetrics>
#include <QWidget>

// The frame of every dialog: a title with the window menu and the close
// button, never minimise or maximise buttons. A dialog given its owner window
// as parent stays above it and opens centred on it.
inline constexpr Qt::WindowFlags DialogWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// The width a dialog needs to show its whole title beside the window
// manager's icon and buttons (its caption font is often bolder than ours).
inline int TitleRoom(const QWidget* dialog)
{
    return QFontMetrics(dialog->font()).horizontalAdvance(dialog->windowTitle()) * 5 / 4 + 100;
}
