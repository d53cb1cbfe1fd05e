#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "base/AppError.h"
#include "picture/PictureFormats.h"

TEST(PictureFormats, LookupSearchesBackwardsWithoutCase) {
  struct Case {
    const char* ext;
    std::optional<TPictureDecoder> want;
  };
  const Case cases[] = {{"png", TPictureDecoder::Png},
                        {"PNG", TPictureDecoder::Png},
                        {"Wmf", TPictureDecoder::Metafile},
                        {"jfif", TPictureDecoder::Jpeg},
                        {"scr", TPictureDecoder::Pcx},
                        {"fax", TPictureDecoder::Tiff},
                        {"rle", TPictureDecoder::Bitmap},
                        {"ico", TPictureDecoder::Icon},
                        {"", std::nullopt},
                        {"xyz", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(FindPictureDecoder(c.ext), c.want) << c.ext;
  EXPECT_EQ(PictureFormats().size(), 24u);
}

TEST(PictureFormats, FilterListsEveryEntryFromTheLast) {
  const QString filter = PictureFileFilter();
  const QString all =
      "*.png;*.gif;*.scr;*.pcc;*.pcx;*.fax;*.tif;*.tiff;*.dib;*.rle;*.jpeg;*.jpe;*.jpg;*.jfif;"
      "*.emf;*.wmf;*.ico;*.bmp;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf";
  EXPECT_TRUE(filter.startsWith("All (" + all + ")|" + all +
                                "|Portable network graphic images (*.png)|*.png|"))
      << filter.toStdString();
  EXPECT_TRUE(filter.endsWith("|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf"));
  EXPECT_EQ(filter.count('|'), 2 + 24 * 2 - 1);
}

TEST(PictureFormats, UnknownExtensionsAndUnreadableFiles) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    const char* want;
  };
  const Case cases[] = {{"scan", "Unknown picture file extension (.)"},
                        {"chart.old.txt", "Unknown picture file extension (.txt)"}};
  for (const auto& c : cases) {
    try {
      LoadPictureFile(dir.path() + "/" + c.name, 96);
      ADD_FAILURE() << c.name;
    } catch (const EAppError& e) {
      EXPECT_EQ(e.Message(), c.want);
    }
  }
  EXPECT_THROW(LoadPictureFile(dir.path() + "/missing.png", 96), EAppError);
}

TEST(PictureFormats, DispatchesByExtensionToTheRightDecoder) {
  QTemporaryDir dir;
  // A bitmap file named .PNG goes to the PNG decoder, which refuses it with its own message.
  QFile bmp(QStringLiteral(VANTREL_CORPUS_DIR "/bmp/g/rgb24.bmp"));
  ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
  const QByteArray bytes = bmp.readAll();
  {
    QFile copy(dir.path() + "/picture.PNG");
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(bytes);
  }
  try {
    LoadPictureFile(dir.path() + "/picture.PNG", 96);
    ADD_FAILURE() << "decoded a bitmap as PNG";
  } catch (const EInvalidGraphic& e) {
    EXPECT_TRUE(
        e.Message().startsWith("Cannot load image. Invalid or unexpected PNG image format."));
  }
  const TDecodedPicture picture = DecodePicture(bytes, "dib", 96);
  ASSERT_NE(picture.Bitmap, nullptr);
  EXPECT_EQ(picture.Bitmap->BitsPerPixel(), 24);
  const TDecodedPicture metafile =
      LoadPictureFile(QStringLiteral(VANTREL_CORPUS_DIR "/metafile/drawing.wmf"), 96);
  EXPECT_EQ(metafile.Bitmap, nullptr);
  EXPECT_FALSE(metafile.Rendered.isNull());
}
