#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <ostream>

#include "base/AppError.h"
#include "picture/FastDIB.h"

inline std::ostream& operator<<(std::ostream& out, const TPixelBGR& p) {
  return out << "(b " << int{p.Blue} << ", g " << int{p.Green} << ", r " << int{p.Red} << ")";
}

inline QString CorpusPath(const QString& folder) {
  return QStringLiteral(VANTREL_CORPUS_DIR "/") + folder;
}

inline QByteArray ReadCorpusFile(const QString& folder, const QString& name) {
  QFile file(CorpusPath(folder) + QLatin1Char('/') + name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

inline QStringList CorpusFiles(const QString& folder, const QStringList& patterns) {
  return QDir(CorpusPath(folder)).entryList(patterns, QDir::Files, QDir::Name);
}

// Pixel (column x, line y counted from the top): how a picture file describes its pixels.
inline TPixelBGR TopPixel(const TFastDIB& picture, int x, int y) {
  return picture.PixelAt(picture.RowCount - 1 - y, x);
}

inline TPixelBGR Bgr(int red, int green, int blue) {
  return {static_cast<uint8_t>(blue), static_cast<uint8_t>(green), static_cast<uint8_t>(red)};
}

inline bool Near(const TPixelBGR& a, const TPixelBGR& b, int tolerance) {
  return std::abs(a.Blue - b.Blue) <= tolerance && std::abs(a.Green - b.Green) <= tolerance &&
         std::abs(a.Red - b.Red) <= tolerance;
}

// True when every pixel of both pictures reads the same colour.
inline bool SamePixels(const TFastDIB& a, const TFastDIB& b) {
  if (a.Width() != b.Width() || a.RowCount != b.RowCount) return false;
  for (int32_t row = 0; row < a.RowCount; ++row)
    for (int32_t x = 0; x < a.Width(); ++x)
      if (!(a.PixelAt(row, x) == b.PixelAt(row, x))) return false;
  return true;
}

// Runs the decoder over every prefix of the file shorter than `keep` bytes; returns the first
// length that did not raise EInvalidGraphic with the expected text (or -1).
inline int FirstTruncationAccepted(const QByteArray& file, int keep,
                                   const std::function<void(const QByteArray&)>& decode,
                                   const QString& expectedText) {
  for (int length = 0; length < keep; ++length) {
    try {
      decode(file.left(length));
      return length;
    } catch (const EInvalidGraphic& e) {
      if (!expectedText.isEmpty() && !e.Message().startsWith(expectedText)) return length;
    }
  }
  return -1;
}
