/*
 * Converts between the stored TColor form and QColor. Plain colours are unpacked from their bytes,
 * system colours are read as palette roles, and clNone and clDefault become an invalid QColor. The
 * reverse conversion produces plain colours only.
 */
#include "Colors.h"

#include <QGuiApplication>

namespace {

QPalette::ColorRole RoleOfSystemColor(int index)
{
    // Indexes with no case here, such as the 0 of clScrollBar, fall back to the window colour.
    switch (index) {
    case 5: return QPalette::Base;              // clWindow
    case 8: return QPalette::Text;              // clWindowText
    case 13: return QPalette::Highlight;        // clHighlight
    case 14: return QPalette::HighlightedText;  // clHighlightText
    case 15: return QPalette::Button;           // clBtnFace
    case 16: return QPalette::Mid;              // clBtnShadow
    case 17: return QPalette::PlaceholderText;  // clGrayText
    case 18: return QPalette::ButtonText;       // clBtnText
    case 20: return QPalette::Light;            // clBtnHighlight
    case 21: return QPalette::Shadow;           // cl3DDkShadow
    case 22: return QPalette::Midlight;         // cl3DLight
    case 23: return QPalette::ToolTipText;      // clInfoText
    case 24: return QPalette::ToolTipBase;      // clInfoBk
    case 7: return QPalette::WindowText;        // clMenuText
    case 4: return QPalette::Window;            // clMenu
    case 1: return QPalette::Dark;              // clBackground (desktop)
    default: return QPalette::Window;
    }
}

} // namespace

QColor ColorToQColor(TColor color, const QPalette& palette)
{
    if (color == clNone || color == clDefault)
        return QColor();
    if (IsSystemColor(color))
        return palette.color(QPalette::Active, RoleOfSystemColor(color & 0xFF));
    const auto value = static_cast<std::uint32_t>(color);
    // clTeal, 0x00808000, unpacks to red 0, green 128 and blue 128.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QColor ColorToQColor(TColor color)
{
    return ColorToQColor(color, QGuiApplication::palette());
}

TColor QColorToColor(const QColor& color)
{
    if (!color.isValid())
        return clNone;
    // The alpha channel is not kept.
    return RgbColor(color.red(), color.green(), color.blue());
}
