// Decoder speed as a ratio to the library's own plain decode loop into a buffer of the same
// size, both measured in the same iteration so machine noise hits them alike.
#include <benchmark/benchmark.h>

// clang-format off
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>
#include <tiffio.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <ctime>
#include <vector>

#include "picture/formats/Jpeg.h"
#include "picture/formats/Png.h"
#include "picture/formats/Tiff.h"

namespace {

// Rows are padded to a multiple of 4 bytes: 6000 x 3 = 18000 bytes is already one, so kRowBytes is
// 18000 here, while a width of 5999 (17997 bytes) would still give 18000.
constexpr int kWidth = 6000, kHeight = 4000;
constexpr size_t kRowBytes = ((kWidth * 24 + 31) / 32) * 4;

// A photograph-like picture: smooth ramps with a little noise, so the encoders work as hard
// as on a scanned chart.
const std::vector<uint8_t>& SourceRgb() {
  // Built once on first call, in a static, so every encoder reads the same bytes and later calls
  // pay nothing.
  static const std::vector<uint8_t> rgb = [] {
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * 3);
    // A fixed seed keeps the picture, and so each encoded file, the same from run to run.
    uint32_t state = 12345;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // A xorshift step: three shift-and-xor operations on 32 bits give the next pseudo-random
        // state.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The low 4 bits give 0..15, so the noise lies in -8..7.
        const int noise = static_cast<int>(state & 15) - 8;
        uint8_t* p = out.data() + (static_cast<size_t>(y) * kWidth + x) * 3;
        // Integer ramps across the picture: at x = 5999 red is 5999 * 255 / 6000 = 254 before
        // noise, and the clamp keeps noisy values within 0..255.
        p[0] = static_cast<uint8_t>(std::clamp(x * 255 / kWidth + noise, 0, 255));
        p[1] = static_cast<uint8_t>(std::clamp(y * 255 / kHeight + noise, 0, 255));
        // Blue is a sawtooth that repeats every 256 pixels along the diagonal.
        p[2] = static_cast<uint8_t>(std::clamp((x + y) % 256 + noise, 0, 255));
      }
    return out;
  }();
  return rgb;
}

// Encodes SourceRgb as a JPEG of quality 90 into memory: jpeg_mem_dest has the library allocate
// out, which is released with free once its bytes are copied into the QByteArray.
QByteArray EncodeJpeg() {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines advances next_scanline, so the loop feeds one row of the tightly packed
  // source per call.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row =
        const_cast<uint8_t*>(SourceRgb().data()) + size_t{info.next_scanline} * kWidth * 3;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
  std::free(out);
  return bytes;
}

// libpng write callback: the io pointer set in EncodePng is the QByteArray that collects the
// output.
void AppendPng(png_structp png, png_bytep data, size_t length) {
  static_cast<QByteArray*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

QByteArray EncodePng() {
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // No flush function is given, since the output only grows in memory.
  png_set_write_fn(png, &out, AppendPng, nullptr);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kHeight; ++y)
    png_write_row(png, SourceRgb().data() + static_cast<size_t>(y) * kWidth * 3);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// libtiff's TIFFOpen writes to a path, so the file goes to a temporary folder and is read back
// whole; the folder is removed when dir goes out of scope.
QByteArray EncodeTiff(uint16_t compression) {
  QTemporaryDir dir;
  const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("b.tif")));
  TIFF* tiff = TIFFOpen(path.constData(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
  // 8 rows per strip gives 4000 / 8 = 500 strips, each compressed on its own.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 8);
  for (int y = 0; y < kHeight; ++y)
    TIFFWriteScanline(
        tiff, const_cast<uint8_t*>(SourceRgb().data()) + static_cast<size_t>(y) * kWidth * 3,
        static_cast<uint32_t>(y), 0);
  TIFFClose(tiff);
  QFile file(QFile::decodeName(path));
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

// Plain library loops: decode top-down into a fresh buffer of the picture's padded size.
void LibraryJpeg(const QByteArray& file) {
  std::vector<uint8_t> buffer(kRowBytes * kHeight);
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.constData()),
               static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  // Asks for blue-green-red byte order, the same order png_set_bgr gives the PNG loop.
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    // Rows land kRowBytes apart, in the same padded layout as the other library loops.
    JSAMPROW row = buffer.data() + kRowBytes * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  benchmark::DoNotOptimize(buffer.data());
}

struct PngReadSource {
  const QByteArray* File;
  size_t Offset = 0;
};

// Read callback: copies count bytes from the current offset and moves the offset past them.
void ReadPng(png_structp png, png_bytep out, size_t count) {
  auto* source = static_cast<PngReadSource*>(png_get_io_ptr(png));
  std::memcpy(out, source->File->constData() + source->Offset, count);
  source->Offset += count;
}

void LibraryPng(const QByteArray& file) {
  std::vector<uint8_t> buffer(kRowBytes * kHeight);
  PngReadSource source{&file};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_read_fn(png, &source, ReadPng);
  png_read_info(png, info);
  // Transformations must be set before png_read_update_info so that they take effect for
  // png_read_image.
  png_set_bgr(png);
  png_read_update_info(png, info);
  // png_read_image needs one pointer per row, each at its padded offset in buffer.
  std::vector<png_bytep> rows(kHeight);
  for (int y = 0; y < kHeight; ++y) rows[y] = buffer.data() + kRowBytes * y;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  benchmark::DoNotOptimize(buffer.data());
}

struct TiffReadSource {
  const QByteArray* File;
  toff_t Offset = 0;
};

// Clamps the read to the bytes left: with a size of 100, an offset of 90 and n = 20 it copies 10;
// an offset at or past the end copies 0.
tmsize_t TiffRead(thandle_t h, void* out, tmsize_t n) {
  auto* s = static_cast<TiffReadSource*>(h);
  const auto size = static_cast<toff_t>(s->File->size());
  const tmsize_t count = static_cast<tmsize_t>(
      std::min<toff_t>(static_cast<toff_t>(n), size - std::min(size, s->Offset)));
  std::memcpy(out, s->File->constData() + s->Offset, static_cast<size_t>(count));
  s->Offset += static_cast<toff_t>(count);
  return count;
}
// The file is only opened for reading, so a write reports failure.
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) {
  return -1;
}
// SEEK_SET counts from 0, SEEK_CUR from the current offset and any other whence from the end.
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<TiffReadSource*>(h);
  s->Offset = (whence == SEEK_SET   ? 0
               : whence == SEEK_CUR ? s->Offset
                                    : static_cast<toff_t>(s->File->size())) +
              off;
  return s->Offset;
}
int TiffClose(thandle_t) {
  return 0;
}
toff_t TiffSize(thandle_t h) {
  return static_cast<toff_t>(static_cast<TiffReadSource*>(h)->File->size());
}
// Lets libtiff read the QByteArray's bytes in place; returning 1 reports the mapping as done.
int TiffMap(thandle_t h, void** base, toff_t* size) {
  auto* s = static_cast<TiffReadSource*>(h);
  *base = const_cast<char*>(s->File->constData());
  *size = static_cast<toff_t>(s->File->size());
  return 1;
}
void TiffUnmap(thandle_t, void*, toff_t) {}

void LibraryTiff(const QByteArray& file) {
  std::vector<uint8_t> buffer(kRowBytes * kHeight);
  TiffReadSource source{&file};
  TIFF* tiff = TIFFClientOpen("bench", "r", &source, TiffRead, TiffWrite, TiffSeek, TiffClose,
                              TiffSize, TiffMap, TiffUnmap);
  // Reads row y of sample plane 0, which holds every channel since the file is written with
  // contiguous planar configuration.
  for (uint32_t y = 0; y < static_cast<uint32_t>(kHeight); ++y)
    TIFFReadScanline(tiff, buffer.data() + kRowBytes * y, y, 0);
  TIFFClose(tiff);
  benchmark::DoNotOptimize(buffer.data());
}

// CPU time of this thread (page faults included): the machine is shared, and wall time
// would charge other processes' work to whichever side happened to run meanwhile.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Times the library loop and our decoder on the same file in every iteration, summing each side's
// thread CPU time.
template <typename Library, typename Ours>
void RunRatio(benchmark::State& state, const QByteArray& file, Library library, Ours ours) {
  double libraryTime = 0, ourTime = 0;
  bool libraryFirst = true;
  auto timeLibrary = [&] {
    const double t0 = ThreadSeconds();
    library(file);
    libraryTime += ThreadSeconds() - t0;
  };
  auto timeOurs = [&] {
    const double t0 = ThreadSeconds();
    auto picture = ours(file);
    // Keeps the decoded pixels alive so the decode cannot be optimised away.
    benchmark::DoNotOptimize(picture->Pixels);
    ourTime += ThreadSeconds() - t0;
  };
  // Alternate which side runs first, so neither always inherits the other's cache state.
  for (auto _ : state) {
    if (libraryFirst) {
      timeLibrary();
      timeOurs();
    } else {
      timeOurs();
      timeLibrary();
    }
    libraryFirst = !libraryFirst;
  }
  // Above 1 means our decoder is slower: 120 ms against 100 ms gives 1.2.
  state.counters["ratio"] = ourTime / libraryTime;
  // Per-iteration means, in milliseconds, of each side's summed time.
  state.counters["library_ms"] = 1000 * libraryTime / static_cast<double>(state.iterations());
  state.counters["decoder_ms"] = 1000 * ourTime / static_cast<double>(state.iterations());
}

void JpegRatio(benchmark::State& state) {
  // Encoded once, on the first run, outside the timed loop.
  static const QByteArray file = EncodeJpeg();
  RunRatio(state, file, LibraryJpeg, DecodeJpeg);
}

void PngRatio(benchmark::State& state) {
  static const QByteArray file = EncodePng();
  RunRatio(state, file, LibraryPng, DecodePng);
}

void TiffLzwRatio(benchmark::State& state) {
  // LZW and uncompressed TIFF run as separate cases, so decompression cost and plain row reading
  // are seen apart.
  static const QByteArray file = EncodeTiff(COMPRESSION_LZW);
  RunRatio(state, file, LibraryTiff, DecodeTiff);
}

void TiffPlainRatio(benchmark::State& state) {
  static const QByteArray file = EncodeTiff(COMPRESSION_NONE);
  RunRatio(state, file, LibraryTiff, DecodeTiff);
}

}  // namespace

// At least 6 seconds per case, so the alternating order evens out over many iterations.
BENCHMARK(JpegRatio)->Unit(benchmark::kMillisecond)->MinTime(6.0);
BENCHMARK(PngRatio)->Unit(benchmark::kMillisecond)->MinTime(6.0);
BENCHMARK(TiffLzwRatio)->Unit(benchmark::kMillisecond)->MinTime(6.0);
BENCHMARK(TiffPlainRatio)->Unit(benchmark::kMillisecond)->MinTime(6.0);
