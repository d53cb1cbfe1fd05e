#include "picture/formats/Jpeg.h"

#include <algorithm>

// clang-format off
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <vector>

#include "base/AppError.h"

namespace {

// Huffman coding spends at least one bit per 8x8 block of the scanned component; with 4x4
// sampling a block of a 1x1 component covers 32x32 pixels. Denser claims are hostile.
constexpr int64_t kHuffmanPixelsPerByte = 32 * 32 * 8;

// Work budget: scans per colour component. A scan codes some coefficients, or one more bit of
// them, of one or more components, and the library decodes each scan over the whole picture.
// Common encoders use at most a few scans per component (10 for three components); this many
// would give every one of a component's 64 coefficients a scan of its own. A file may repeat a
// scan that the library accepts as valid, each repeat costing a full pass: past the budget the
// file is refused rather than decoded for minutes.
constexpr int kScansPerComponent = 64;
// The code of that refusal, beside the library's own message codes.
constexpr int kTooManyScans = -1;

struct TJpegError {
  jpeg_error_mgr Manager;  // first: the library hands back its address
  jpeg_progress_mgr Progress{};
  std::jmp_buf Escape;
  int Code = 0;
  int ScanLimit = 0;  // 0 until the header told the components
  char Text[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void ErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<TJpegError*>(info->err);
  error->Code = error->Manager.msg_code;
  error->Manager.format_message(info, error->Text);
  std::longjmp(error->Escape, 1);
}

// Called as the library reads each scan's start and each band of rows.
void WatchScans(j_common_ptr info) {
  auto* error = reinterpret_cast<TJpegError*>(info->err);
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (error->ScanLimit > 0 && decompress->input_scan_number > error->ScanLimit) {
    error->Code = kTooManyScans;
    std::longjmp(error->Escape, 1);
  }
}

// Warnings that mean lost picture data end the decode: the library would otherwise fill the
// rest with gray and report success.
void EmitMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
      ErrorExit(info);
    default:
      break;
  }
}

void SilentOutput(j_common_ptr) {}

// The library's message code and, after it, the library's own words for it.
[[noreturn]] void Fail(int code, const char* text) {
  throw EInvalidGraphic(
      QStringLiteral("JPEG error #%1: %2").arg(code).arg(QString::fromLocal8Bit(text)));
}

// One CMYK sample quadruple to blue, green, red. Adobe writes the samples inverted.
inline void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, bool inverted) {
  unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
  if (!inverted) {
    c = 255 - c;
    m = 255 - m;
    y = 255 - y;
    k = 255 - k;
  }
  bgr[0] = static_cast<uint8_t>((y * k + 127) / 255);
  bgr[1] = static_cast<uint8_t>((m * k + 127) / 255);
  bgr[2] = static_cast<uint8_t>((c * k + 127) / 255);
}

// The decode proper. Nothing with a destructor lives in this frame: a longjmp from the
// library lands here and returns the message code. C++ exceptions (size checks, allocation)
// unwind normally; the caller destroys the decompressor either way.
int DecodeInto(jpeg_decompress_struct& info, TJpegError& error, const QByteArray& fileBytes,
               TFastDIB& picture, std::vector<uint8_t>& scratch, int reduceToSide) {
  if (setjmp(error.Escape) != 0) return error.Code;

  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(fileBytes.constData()),
               static_cast<unsigned long>(fileBytes.size()));
  jpeg_read_header(&info, TRUE);

  const int64_t width = info.image_width, height = info.image_height;
  bool cmyk = false;
  int depth = 24;
  switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      info.out_color_space = JCS_GRAYSCALE;
      depth = 8;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      info.out_color_space = JCS_CMYK;
      cmyk = true;
      break;
    case JCS_YCbCr:
    case JCS_RGB:
      info.out_color_space = JCS_EXT_BGR;
      break;
    default:
      return JERR_CONVERSION_NOTIMPL;
  }
  CheckPictureSize(width, height);
  if (!info.arith_code && width * height > kHuffmanPixelsPerByte * fileBytes.size())
    return JERR_INPUT_EOF;

  error.ScanLimit = kScansPerComponent * info.num_components;
  info.progress = &error.Progress;
  if (reduceToSide > 0) {
    // The library scales while it decodes (1/2, 1/4, 1/8): the largest reduction that keeps
    // the longer side at reduceToSide or more.
    int denominator = 1;
    while (denominator < 8 && std::max(width, height) / (denominator * 2) >= reduceToSide)
      denominator *= 2;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(denominator);
  }
  jpeg_start_decompress(&info);
  const int64_t outWidth = info.output_width, outHeight = info.output_height;
  picture.Allocate(static_cast<int32_t>(outWidth), static_cast<int32_t>(outHeight), depth);
  if (depth == 8) {
    for (int i = 0; i < 256; ++i)
      picture.Palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i),
                            static_cast<uint8_t>(i), 0};
    picture.PushPalette();
  }
  if (cmyk) scratch.resize(static_cast<size_t>(outWidth) * 4);

  const bool inverted = info.saw_Adobe_marker;
  const int32_t top = picture.RowCount - 1;
  while (info.output_scanline < info.output_height) {
    uint8_t* target = picture.Rows[top - static_cast<int32_t>(info.output_scanline)];
    JSAMPROW row = cmyk ? scratch.data() : target;
    if (jpeg_read_scanlines(&info, &row, 1) != 1) return JERR_INPUT_EOF;
    if (cmyk)
      for (int64_t x = 0; x < outWidth; ++x) CmykToBgr(row + x * 4, target + x * 3, inverted);
  }
  jpeg_finish_decompress(&info);
  return 0;
}

struct TDecompressor {
  jpeg_decompress_struct Info{};
  TJpegError Error;
  TDecompressor() {
    Info.err = jpeg_std_error(&Error.Manager);
    Error.Manager.error_exit = ErrorExit;
    Error.Manager.emit_message = EmitMessage;
    Error.Manager.output_message = SilentOutput;
    Error.Progress.progress_monitor = WatchScans;
  }
  ~TDecompressor() { jpeg_destroy_decompress(&Info); }
  TDecompressor(const TDecompressor&) = delete;
  TDecompressor& operator=(const TDecompressor&) = delete;
};

}  // namespace

std::unique_ptr<TFastDIB> DecodeJpegReduced(const QByteArray& fileBytes, int reduceToSide) {
  auto picture = std::make_unique<TFastDIB>();
  std::vector<uint8_t> scratch;
  TDecompressor decompressor;
  TJpegError& error = decompressor.Error;
  const int code = DecodeInto(decompressor.Info, error, fileBytes, *picture, scratch, reduceToSide);
  if (code == kTooManyScans)
    throw EInvalidGraphic(
        QStringLiteral("JPEG picture has too many scans (more than %1)").arg(error.ScanLimit));
  if (code != 0) {
    // Codes this decoder returns itself still read as the library words them.
    if (error.Text[0] == '\0') {
      error.Manager.msg_code = code;
      error.Manager.format_message(reinterpret_cast<j_common_ptr>(&decompressor.Info), error.Text);
    }
    Fail(code, error.Text);
  }
  return picture;
}

std::unique_ptr<TFastDIB> DecodeJpeg(const QByteArray& fileBytes) {
  return DecodeJpegReduced(fileBytes, 0);
}
