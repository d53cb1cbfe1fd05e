/*
 * Converts colours between settings text, the integer TColor and the QColor used for painting.
 * Both text directions search the one name table before anything else, so a value that has a name
 * is always written by that name, and other values are written as "$" hex and read back through
 * the integer reader. ToQColor splits values on the top byte: all ones marks a system colour,
 * looked up in the application palette at call time; any other value is unpacked as red, green and
 * blue bytes.
 */
#include "base/ColorText.h"

#include <QGuiApplication>
#include <QPalette>
#include <array>

#include "base/AppError.h"
#include "base/NumberText.h"

namespace {

struct NamedColor {
  const char* name;
  TColor value;
};

// Puts the index in the low bits under the system-colour marker, e.g. Sys(13) is $FF00000D;
// ToQColor reads only the low byte back.
constexpr TColor Sys(int index) {
  return static_cast<TColor>(0xFF000000u + static_cast<unsigned>(index));
}

// Each value appears once, so a name read by StringToColor is written back by ColorToString in the
// table's own case.
constexpr std::array<NamedColor, 52> kColorNames{{
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clMoneyGreen", clMoneyGreen},
    {"clSkyBlue", clSkyBlue},
    {"clCream", clCream},
    {"clMedGray", clMedGray},
    {"clActiveBorder", Sys(10)},
    {"clActiveCaption", Sys(2)},
    {"clAppWorkSpace", Sys(12)},
    {"clBackground", Sys(1)},
    {"clBtnFace", Sys(15)},
    {"clBtnHighlight", Sys(20)},
    {"clBtnShadow", Sys(16)},
    {"clBtnText", Sys(18)},
    {"clCaptionText", Sys(9)},
    {"clDefault", clDefault},
    {"clGradientActiveCaption", Sys(27)},
    {"clGradientInactiveCaption", Sys(28)},
    {"clGrayText", Sys(17)},
    {"clHighlight", Sys(13)},
    {"clHighlightText", Sys(14)},
    {"clHotLight", Sys(26)},
    {"clInactiveBorder", Sys(11)},
    {"clInactiveCaption", Sys(3)},
    {"clInactiveCaptionText", Sys(19)},
    {"clInfoBk", Sys(24)},
    {"clInfoText", Sys(23)},
    {"clMenu", Sys(4)},
    {"clMenuBar", Sys(30)},
    {"clMenuHighlight", Sys(29)},
    {"clMenuText", Sys(7)},
    {"clNone", clNone},
    {"clScrollBar", Sys(0)},
    {"cl3DDkShadow", Sys(21)},
    {"cl3DLight", Sys(22)},
    {"clWindow", Sys(5)},
    {"clWindowFrame", Sys(6)},
    {"clWindowText", Sys(8)},
}};

}  // namespace

QString ColorToString(TColor color) {
  for (const auto& entry : kColorNames)
    if (entry.value == color) return QString::fromLatin1(entry.name);
  // Values without a name are written as their bits in eight hex digits, e.g. $00123456 for
  // 0x123456; a system colour whose index has no name, such as $FF000019, also ends up here.
  return QStringLiteral("$%1").arg(static_cast<uint32_t>(color), 8, 16, QLatin1Char('0')).toUpper();
}

TColor StringToColor(const QString& text) {
  for (const auto& entry : kColorNames)
    if (text.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) return entry.value;
  const QString trimmed = text.trimmed();
  // Only decimal and "$" hexadecimal are colour texts.
  if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ||
      trimmed.startsWith(QLatin1String("-0x"), Qt::CaseInsensitive))
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
  // Up to 32 bits are kept and reinterpreted: "$FF00000D" becomes the system colour Sys(13), and
  // "-1" wraps to $FFFFFFFF, a system colour with index 255.
  return static_cast<TColor>(static_cast<uint32_t>(ReadInteger(text)));
}

QColor ToQColor(TColor color) {
  const auto value = static_cast<uint32_t>(color);
  if ((value & 0xFF000000u) == 0xFF000000u) {
    const QPalette palette = QGuiApplication::palette();
    // Only the low byte picks the role; indices without a case (25, or anything above 30) fall
    // back to Window.
    switch (value & 0xFFu) {
      case 0:
        return palette.color(QPalette::Button);
      case 1:
        return palette.color(QPalette::Window);
      case 2:
      case 13:
      case 27:
      case 29:
        return palette.color(QPalette::Highlight);
      case 3:
      case 28:
        return palette.color(QPalette::Inactive, QPalette::Highlight);
      case 4:
      case 30:
        return palette.color(QPalette::Window);
      case 5:
        return palette.color(QPalette::Base);
      case 6:
      case 10:
      case 11:
      case 21:
        return palette.color(QPalette::Shadow);
      case 7:
      case 8:
        return palette.color(QPalette::Text);
      case 9:
      case 14:
        return palette.color(QPalette::HighlightedText);
      case 12:
        return palette.color(QPalette::Dark);
      case 15:
        return palette.color(QPalette::Button);
      case 16:
        return palette.color(QPalette::Mid);
      case 17:
      case 19:
        return palette.color(QPalette::Disabled, QPalette::Text);
      case 18:
        return palette.color(QPalette::ButtonText);
      case 20:
      case 22:
        return palette.color(QPalette::Light);
      case 23:
        return palette.color(QPalette::ToolTipText);
      case 24:
        return palette.color(QPalette::ToolTipBase);
      case 26:
        return palette.color(QPalette::Link);
      default:
        return palette.color(QPalette::Window);
    }
  }
  // The top byte is ignored, so clNone paints white and clDefault black; clSkyBlue $F0CAA6 gives
  // red $A6, green $CA and blue $F0.
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// Alpha is dropped and the top byte stays zero, so the result is never a system colour.
TColor FromQColor(const QColor& color) {
  return static_cast<TColor>(static_cast<uint32_t>(color.red()) |
                             static_cast<uint32_t>(color.green()) << 8 |
                             static_cast<uint32_t>(color.blue()) << 16);
}
