#pragma once

#include <Qt>

// The frame of every dialog: a title with the window menu and the close
// button, never minimise or maximise buttons. A dialog given its owner window
// as parent stays above it and opens centred on it.
inline constexpr Qt::WindowFlags DialogWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
