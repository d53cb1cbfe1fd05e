#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/AppError.h"
#include "picture/FastDIB.h"

// Helpers shared by the decoder tests: little-endian byte builders, corpus access and
// whole-picture comparison.
namespace decodertest {

inline void PutLE16(QByteArray& out, uint32_t v) {
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>((v >> 8) & 0xFF));
}

inline void PutLE32(QByteArray& out, uint32_t v) {
  PutLE16(out, v & 0xFFFF);
  PutLE16(out, v >> 16);
}

inline void SetLE32(QByteArray& out, int at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

inline QString CorpusPath(const QString& relative) {
  return QStringLiteral(VANTREL_CORPUS_DIR "/") + relative;
}

inline QByteArray ReadFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

inline QStringList CorpusFiles(const QString& folder, const QString& pattern) {
  const QDir dir(CorpusPath(folder));
  QStringList out;
  for (const QString& name : dir.entryList({pattern}, QDir::Files, QDir::Name))
    out << dir.filePath(name);
  return out;
}

inline TPixelBGR Rgb(int r, int g, int b) {
  return TPixelBGR{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)};
}

inline std::string Describe(const TPixelBGR& p) {
  return "rgb(" + std::to_string(p.Red) + "," + std::to_string(p.Green) + "," +
         std::to_string(p.Blue) + ")";
}

// Empty when both pictures have the same size and every pixel agrees within tolerance per
// channel; else the first difference.
inline std::string ComparePictures(const TFastDIB& a, const TFastDIB& b, int tolerance = 0) {
  if (a.Width() != b.Width() || a.RowCount != b.RowCount)
    return "sizes differ: " + std::to_string(a.Width()) + "x" + std::to_string(a.RowCount) +
           " vs " + std::to_string(b.Width()) + "x" + std::to_string(b.RowCount);
  for (int32_t row = 0; row < a.RowCount; ++row)
    for (int32_t x = 0; x < a.Width(); ++x) {
      const TPixelBGR p = a.PixelAt(row, x), q = b.PixelAt(row, x);
      auto off = [&](uint8_t u, uint8_t v) { return u > v + tolerance || v > u + tolerance; };
      if (off(p.Red, q.Red) || off(p.Green, q.Green) || off(p.Blue, q.Blue))
        return "pixel row " + std::to_string(row) + " column " + std::to_string(x) + ": " +
               Describe(p) + " vs " + Describe(q);
    }
  return {};
}

using TDecoder = std::function<std::unique_ptr<TFastDIB>(const QByteArray&)>;

// Every proper prefix of a file is refused with the decoder's message, or (when only
// trailing bytes that carry nothing were cut) decodes to the very same picture. Returns the
// first length that breaks the rule, with the reason; empty when all pass. A prefix that is
// a complete file of its own (otherLength) may decode to another picture.
inline std::string CheckTruncations(const QByteArray& file, const TDecoder& decode,
                                    const QString& errorText, qsizetype otherLength = -1) {
  const std::unique_ptr<TFastDIB> whole = decode(file);
  for (qsizetype length = 0; length < file.size(); ++length) {
    if (length == otherLength) continue;
    try {
      const std::unique_ptr<TFastDIB> part = decode(file.left(length));
      const std::string diff = ComparePictures(*part, *whole);
      if (!diff.empty())
        return "length " + std::to_string(length) + " decoded a different picture: " + diff;
    } catch (const EInvalidGraphic& e) {
      if (!e.Message().startsWith(errorText))
        return "length " + std::to_string(length) + " raised " + e.Message().toStdString();
    }
  }
  return {};
}

// Decodes every case's file and checks its size, depth and probed pixels (row from the bottom,
// column, wanted colour); a refused file is a failure naming the case.
template <class Cases, class Decode>
void ExpectDecodedPictures(const Cases& cases, Decode decode) {
  for (const auto& c : cases) {
    std::unique_ptr<TFastDIB> dib;
    try {
      dib = decode(c.file);
    } catch (const EAppError& e) {
      ADD_FAILURE() << c.name << ": " << e.what();
      continue;
    }
    EXPECT_EQ(dib->Width(), c.width) << c.name;
    EXPECT_EQ(dib->Height(), c.height) << c.name;
    EXPECT_EQ(dib->BitsPerPixel(), c.depth) << c.name;
    for (const auto& p : c.probes)
      EXPECT_EQ(Describe(dib->PixelAt(p.row, p.column)), Describe(p.want))
          << c.name << " at row " << p.row << " column " << p.column;
  }
}

}  // namespace decodertest
