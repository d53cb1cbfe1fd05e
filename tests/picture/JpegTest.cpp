/*
 * Checks DecodeJpeg against corpus files and against JPEGs made on the fly: Qt's writer for colour
 * and gray pictures, and libjpeg directly for CMYK with and without the Adobe marker. Pictures
 * come back 24-bit for colour and CMYK and 8-bit for gray. The tests cover row and channel order,
 * CMYK conversion, the library-worded messages for damaged files, the pixel budget, and a cap on
 * the number of scans.
 */
#include <gtest/gtest.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <vector>

#include "picture/DecoderTestSupport.h"
#include "picture/PictureBombs.h"
#include "picture/formats/Jpeg.h"

namespace {

// Top half red, bottom half blue: tells the rows' order and the channels' order apart.
QImage TwoTone(QImage::Format format, int width = 16, int height = 16) {
  // Painted in RGB32 and then converted, so the gray case holds the luminance of the same two
  // colours.
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, y < height / 2 ? qRgb(220, 30, 40) : qRgb(20, 40, 200));
  return image.convertToFormat(format);
}

TPixelBGR ImagePixel(const QImage& image, int x, int y) {
  const QRgb c = image.pixel(x, y);
  return Bgr(qRed(c), qGreen(c), qBlue(c));
}

// Quality 100 keeps decoded colours within the small tolerances the tests pass to Near.
QByteArray MakeJpeg(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 100);
  return bytes;
}

// A 4-channel JPEG of one colour; `adobe` writes the Adobe marker, whose files store the
// samples inverted.
QByteArray MakeCmykJpeg(const uint8_t cmyk[4], bool adobe) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  // With libjpeg's standard error manager an encoding error ends the process rather than throwing.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output buffer; it is copied into the QByteArray and released with
  // std::free.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = 8;
  info.image_height = 8;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  // jpeg_set_defaults chooses the file's colour space from in_color_space and, for CMYK, turns the
  // Adobe marker on.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  // Set after jpeg_set_defaults, which would otherwise overwrite it.
  info.write_Adobe_marker = adobe ? TRUE : FALSE;
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(8 * 4);
  for (size_t i = 0; i < row.size(); ++i) row[i] = cmyk[i % 4];
  while (info.next_scanline < info.image_height) {
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
  std::free(out);
  return bytes;
}

// The file with its frame header declaring another size.
QByteArray WithDeclaredSize(QByteArray file, int width, int height) {
  // Finds the baseline frame marker; after it come a 2-byte length and 1-byte precision, so height
  // is at offsets 5 and 6 and width at 7 and 8, both big-endian.
  const int sof = file.indexOf("\xFF\xC0");
  file[sof + 5] = static_cast<char>(height >> 8);
  file[sof + 6] = static_cast<char>(height);
  file[sof + 7] = static_cast<char>(width >> 8);
  file[sof + 8] = static_cast<char>(width);
  return file;
}

// The library's message code, then its own words for it.
const QRegularExpression kJpegError(QStringLiteral("^JPEG error #\\d+: \\S.*$"));

}  // namespace

// Both corpus pictures are 128 by 128; the colour one is 24-bit and the gray one 8-bit.
TEST(JpegDecoder, CorpusFilesDecode) {
  struct Case {
    const char* name;
    int depth;
  };
  const Case cases[] = {{"hopper.jpg", 24}, {"hopper_gray.jpg", 8}};
  for (const auto& c : cases) {
    const auto picture =
        DecodeJpeg(ReadCorpusFile(QStringLiteral("jpeg"), QString::fromLatin1(c.name)));
    EXPECT_EQ(picture->Width(), 128) << c.name;
    EXPECT_EQ(picture->Height(), 128) << c.name;
    EXPECT_EQ(picture->BitsPerPixel(), c.depth) << c.name;
  }
  // The gray file is the colour file's luminance: both agree on the brightness of each pixel.
  const auto colour =
      DecodeJpeg(ReadCorpusFile(QStringLiteral("jpeg"), QStringLiteral("hopper.jpg")));
  const auto gray =
      DecodeJpeg(ReadCorpusFile(QStringLiteral("jpeg"), QStringLiteral("hopper_gray.jpg")));
  int64_t difference = 0;
  for (int row = 0; row < 128; ++row)
    for (int x = 0; x < 128; ++x) {
      const TPixelBGR c = colour->PixelAt(row, x), g = gray->PixelAt(row, x);
      // Integer luma with weights 0.299, 0.587, 0.114; the mean absolute difference over all
      // 16,384 pixels must stay below 4.
      const int luma = (299 * c.Red + 587 * c.Green + 114 * c.Blue) / 1000;
      EXPECT_EQ(g.Red, g.Blue);
      difference += std::abs(luma - g.Red);
    }
  EXPECT_LT(difference / (128 * 128), 4);
}

TEST(JpegDecoder, RowsAndChannelsLandInBufferOrder) {
  struct Case {
    const char* name;
    QImage::Format format;
    int depth;
  };
  const Case cases[] = {{"colour", QImage::Format_RGB32, 24},
                        {"gray", QImage::Format_Grayscale8, 8}};
  for (const auto& c : cases) {
    const QImage image = TwoTone(c.format);
    const auto picture = DecodeJpeg(MakeJpeg(image));
    EXPECT_EQ(picture->BitsPerPixel(), c.depth) << c.name;
    for (const int y : {1, 14})
      EXPECT_TRUE(Near(TopPixel(*picture, 3, y), ImagePixel(image, 3, y), 4))
          << c.name << " line " << y << TopPixel(*picture, 3, y);
  }
}

// The expectations fit red = (255 − C)(255 − K) / 255 for plain files, so K 128 gives 127, and red
// = C · K / 255 for Adobe files, whose samples are stored inverted: 255, 0, 0, 255 is red.
TEST(JpegDecoder, CmykBecomesRgb) {
  struct Case {
    const char* name;
    uint8_t samples[4];
    bool adobe;
    TPixelBGR want;
  };
  const Case cases[] = {
      {"plain red", {0, 255, 255, 0}, false, Bgr(255, 0, 0)},
      {"plain half black", {0, 0, 0, 128}, false, Bgr(127, 127, 127)},
      {"adobe inverted red", {255, 0, 0, 255}, true, Bgr(255, 0, 0)},
      {"adobe inverted cyan", {0, 255, 255, 255}, true, Bgr(0, 255, 255)},
  };
  for (const auto& c : cases) {
    const auto picture = DecodeJpeg(MakeCmykJpeg(c.samples, c.adobe));
    EXPECT_EQ(picture->BitsPerPixel(), 24) << c.name;
    EXPECT_TRUE(Near(TopPixel(*picture, 4, 4), c.want, 3)) << c.name << TopPixel(*picture, 4, 4);
  }
}

TEST(JpegDecoder, DamagedFilesRaiseTheError) {
  const QByteArray good = MakeJpeg(TwoTone(QImage::Format_RGB32, 24, 24));
  ASSERT_NO_THROW(DecodeJpeg(good));
  // Every cut shorter than the last two bytes must fail with a library-worded message; the loop
  // stops at the first cut that decodes so it is reported once.
  for (int length = 0; length < good.size() - 2; ++length) {
    try {
      DecodeJpeg(good.left(length));
      ADD_FAILURE() << "decoded a file cut at " << length << " of " << good.size();
      break;
    } catch (const EInvalidGraphic& e) {
      ASSERT_TRUE(kJpegError.match(e.Message()).hasMatch()) << e.Message().toStdString();
    }
  }

  struct Case {
    const char* name;
    QByteArray file;
    QString text;
  };
  QByteArray noMarker = good;
  // Zeroing the first byte breaks the start-of-image marker.
  noMarker[0] = 0;
  // 30000 by 30000 gets the size error while 11000 by 11000 reaches libjpeg, so by these cases the
  // budget lies between 121 million and 900 million pixels.
  const Case cases[] = {
      {"not a JPEG", noMarker, QStringLiteral("JPEG error #")},
      {"no pixels", WithDeclaredSize(good, 0, 24), QStringLiteral("JPEG error #")},
      {"past the pixel budget", WithDeclaredSize(good, 30000, 30000),
       QStringLiteral("Picture is too large")},
      {"more pixels than the data can hold", WithDeclaredSize(good, 11000, 11000),
       QStringLiteral("JPEG error #")},
  };
  for (const auto& c : cases) {
    try {
      DecodeJpeg(c.file);
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_TRUE(e.Message().startsWith(c.text)) << c.name << ": " << e.Message().toStdString();
    }
  }
}

// The numbers and words come from the linked libjpeg's message table, so these strings follow that
// library.
TEST(JpegDecoder, ErrorsCarryTheLibrarysOwnWords) {
  const QByteArray good = MakeJpeg(TwoTone(QImage::Format_RGB32, 24, 24));
  QByteArray noMarker = good;
  noMarker[0] = 0;
  struct Case {
    const char* name;
    QByteArray file;
    const char* want;
  };
  const Case cases[] = {
      {"not a JPEG", noMarker, "JPEG error #53: Not a JPEG file: starts with 0x00 0xd8"},
      {"cut in its data", good.left(good.size() - 40),
       "JPEG error #120: Premature end of JPEG file"},
      {"no pixels", WithDeclaredSize(good, 0, 24),
       "JPEG error #32: Empty JPEG image (DNL not supported)"},
      {"more pixels than the data can hold", WithDeclaredSize(good, 11000, 11000),
       "JPEG error #43: Premature end of input file"},
  };
  for (const auto& c : cases) {
    try {
      DecodeJpeg(c.file);
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message().toStdString(), c.want) << c.name;
    }
  }
}

TEST(JpegDecoder, RefusesMoreScansThanItsComponentsCanUse) {
  // A grayscale file's budget is 64 scans; the bomb's first two scans are proper, each repeat
  // of the second decodes the whole picture again.
  struct Case {
    const char* name;
    QByteArray file;
    bool decodes;
  };
  // Two proper scans plus 62 repeats make exactly 64 scans and must decode to white at (5, 5); one
  // more repeat is refused with the scan message.
  const Case cases[] = {
      {"64 scans", bombs::JpegRepeatingOneScan(64, 62), true},
      {"65 scans", bombs::JpegRepeatingOneScan(64, 63), false},
      {"2,002 scans", bombs::JpegRepeatingOneScan(64, 2000), false},
  };
  for (const auto& c : cases) {
    try {
      const auto picture = DecodeJpeg(c.file);
      EXPECT_TRUE(c.decodes) << c.name << ": decoded";
      EXPECT_EQ(TopPixel(*picture, 5, 5), Bgr(255, 255, 255)) << c.name;
    } catch (const EInvalidGraphic& e) {
      EXPECT_FALSE(c.decodes) << c.name << ": " << e.Message().toStdString();
      EXPECT_EQ(e.Message(), "JPEG picture has too many scans (more than 64)") << c.name;
    }
  }
}
