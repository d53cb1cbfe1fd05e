#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

// A colour value: low three bytes red (lowest), green, blue; $FF000000 plus an index stands
// for a system colour of the user's display settings.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF,
                 clMedGray = 0xA4A0A0;
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clInfoBk = clSystemColor + 24;
constexpr TColor clInfoText = clSystemColor + 23;
constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;

// The settings file's colour text: a name of the 52-entry table, else "$" and eight
// upper-case hexadecimal digits.
QString ColorToString(TColor color);
// A name of the table (any case) or an integer (decimal, or hexadecimal after "$"). Raises
// EConvertError "'%s' is not a valid integer value".
TColor StringToColor(const QString& text);

// The colour to paint with: fixed colours directly, system colours from the application
// palette.
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);
