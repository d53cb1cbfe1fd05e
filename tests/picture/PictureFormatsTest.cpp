/*
 * Checks how picture files are matched to decoders and loaded: extension lookup that ignores case,
 * the open-dialog filter built from the same 24-entry table, refusals for unknown extensions,
 * missing files and non-regular files, and limits on how much of a file is read before a decoder
 * gives up. LoadPictureFile is the path under test. DecodePicture and ReadPictureFile are called
 * directly where a test needs a decoder's own answer or the size limit alone. Each test makes its
 * files in its own temporary folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/AppError.h"
#include "picture/PictureFormats.h"

TEST(PictureFormats, LookupSearchesBackwardsWithoutCase) {
  struct Case {
    const char* ext;
    // nullopt where no decoder should match, as for the empty and the unknown extension.
    std::optional<TPictureDecoder> want;
  };
  // Mixed case shows the lookup ignores case; jfif, scr, fax and rle are the less common
  // extensions of their formats in the filter list below.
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
  // The same entry count the filter test builds its bar count from.
  EXPECT_EQ(PictureFormats().size(), 24u);
}

TEST(PictureFormats, FilterListsEveryEntryFromTheLast) {
  const QString filter = PictureFileFilter();
  const QString all =
      "*.png;*.gif;*.scr;*.pcc;*.pcx;*.fax;*.tif;*.tiff;*.dib;*.rle;*.jpeg;*.jpe;*.jpg;*.jfif;"
      "*.emf;*.wmf;*.ico;*.bmp;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf";
  // The filter opens with an All entry whose description and pattern both list every extension, in
  // table order with its repeats, then the first entry's own description and pattern.
  EXPECT_TRUE(filter.startsWith("All (" + all + ")|" + all +
                                "|Portable network graphic images (*.png)|*.png|"))
      << filter.toStdString();
  EXPECT_TRUE(filter.endsWith("|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf"));
  // There are 25 description|pattern pairs (All plus 24 entries), each holding one bar, and 24
  // bars join them: 25 + 24 = 49.
  EXPECT_EQ(filter.count('|'), 2 + 24 * 2 - 1);
}

TEST(PictureFormats, UnknownExtensionsAndUnreadableFiles) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    const char* want;
  };
  // Neither file is created, so the extension check must come before any open; the message takes
  // the text after the last dot, which is empty for a name without one.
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
  // A known extension on a file that doesn't exist still throws EAppError.
  EXPECT_THROW(LoadPictureFile(dir.path() + "/missing.png", 96), EAppError);
}

TEST(PictureFormats, DispatchesByExtensionToTheRightDecoder) {
  QTemporaryDir dir;
  // A bitmap file named .PNG goes to the PNG decoder, which refuses it with its own message.
  QFile bmp(QStringLiteral(VANTREL_CORPUS_DIR "/bmp/g/rgb24.bmp"));
  ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
  const QByteArray bytes = bmp.readAll();
  {
    // The upper-case suffix also checks that dispatch ignores case; the inner block closes the
    // copy so its bytes are on disk before loading.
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
  // The same bytes under the dib extension go to the bitmap decoder and keep their 24 bits per
  // pixel.
  const TDecodedPicture picture = DecodePicture(bytes, "dib", 96);
  ASSERT_NE(picture.Bitmap, nullptr);
  EXPECT_EQ(picture.Bitmap->BitsPerPixel(), 24);
  const TDecodedPicture metafile =
      LoadPictureFile(QStringLiteral(VANTREL_CORPUS_DIR "/metafile/drawing.wmf"), 96);
  // A metafile gives no bitmap, only its Rendered image.
  EXPECT_EQ(metafile.Bitmap, nullptr);
  EXPECT_FALSE(metafile.Rendered.isNull());
}

namespace {

// Bytes this process has read from files so far, as the kernel counts them.
qint64 BytesReadSoFar() {
  // rchar counts the bytes passed through read calls of the whole process, so its growth across
  // one load bounds what that load read.
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : io.readAll().split('\n'))
    if (line.startsWith("rchar: ")) return line.mid(7).toLongLong();
  // -1 when the file can't be opened or has no rchar line.
  return -1;
}

// The message a decoder gives for the bytes of a file named `name`.
QString DecoderMessage(const QByteArray& bytes, const QString& name) {
  try {
    // The suffix alone picks the decoder, as LoadPictureFile does from the path.
    DecodePicture(bytes, QFileInfo(name).suffix(), 96);
  } catch (const EAppError& e) {
    return e.Message();
  }
  // On success this returns text that no decoder message matches, so the comparison fails visibly.
  return QStringLiteral("(decoded)");
}

}  // namespace

TEST(PictureFormats, OpensOnlyRegularFiles) {
  // A pipe would block the window in open() forever and a device would be read without end.
  QTemporaryDir dir;
  const QString pipe = dir.path() + "/pipe.png", zero = dir.path() + "/zero.jpg",
                folder = dir.path() + "/folder.bmp";
  // A FIFO, a link to /dev/zero and a folder, each with a picture extension so the extension check
  // passes and the file-type check is what refuses them.
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
  ASSERT_TRUE(QDir().mkdir(folder));
  for (const QString& path : {pipe, zero, folder}) {
    try {
      LoadPictureFile(path, 96);
      ADD_FAILURE() << path.toStdString() << ": decoded";
    } catch (const EAppError& e) {
      // The message names the path as given, the link rather than its target.
      EXPECT_EQ(e.Message(), "Cannot open file \"" + path + "\". It is not a regular file");
    }
  }
}

TEST(PictureFormats, ChecksTheSignatureBeforeReadingTheRest) {
  // 100 MB files of zero bytes (sparse: they take no disk) named as each format: each is
  // refused with its decoder's own message for such bytes after reading a few kilobytes.
  QTemporaryDir dir;
  // 64 KiB of zeros gives the reference answer each decoder gives for zero-filled bytes.
  const QByteArray zeros(65536, '\0');
  for (const char* name :
       {"a.png", "a.jpg", "a.gif", "a.tif", "a.bmp", "a.pcx", "a.wmf", "a.emf", "a.ico"}) {
    const QString path = dir.path() + "/" + name;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(100 * 1024 * 1024));
    file.close();
    const qint64 before = BytesReadSoFar();
    try {
      LoadPictureFile(path, 96);
      ADD_FAILURE() << name << ": decoded";
    } catch (const EAppError& e) {
      EXPECT_EQ(e.Message(), DecoderMessage(zeros, name)) << name;
    }
    const qint64 read = BytesReadSoFar() - before;
    // Reading under 1 MiB of a 100 MiB file means the refusal came from the signature, not from
    // reading everything.
    EXPECT_LT(read, 1024 * 1024) << name << ": read " << read << " bytes";
  }
}

TEST(PictureFormats, ReadsNoMoreThanTheLimit) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/picture.bmp";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // 2 + 4998 = 5000 bytes, so a limit of 5000 reads the file whole and a limit of 4999 is one byte
  // short.
  file.write(QByteArray("BM") + QByteArray(4998, '\0'));
  file.close();
  EXPECT_EQ(ReadPictureFile(path, 5000).size(), 5000);
  try {
    ReadPictureFile(path, 4999);
    ADD_FAILURE() << "read past the limit";
  } catch (const EInvalidGraphic& e) {
    // The message reports the file's size, not the limit.
    EXPECT_EQ(e.Message(), "Picture file is too large (5000 bytes)");
  }
}
