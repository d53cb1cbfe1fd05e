#include "picture/formats/Pdf.h"

#include <poppler-qt6.h>

#include <QElapsedTimer>
#include <QPainter>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/AppError.h"
#include "picture/FastDIB.h"

namespace {

// Where a PDF reader looks for the header.
constexpr qsizetype kHeaderWindow = 1024;

// The renderer reports its complaints about a damaged file on the debug output; the user gets
// our message instead.
void Quiet(const QString&, const QVariant&) {}

void SilenceRenderer() {
  static std::once_flag once;
  std::call_once(once, [] { Poppler::setDebugErrorFunction(Quiet, QVariant()); });
}

// The renderer's "should I stop?" question, answered by the caller's check; once stopped, every
// later question is answered the same way, so that nested drawings end too.
struct TStopState {
  const TKeepDrawing* KeepDrawing;
  bool Stopped = false;
};

bool ShouldStop(const QVariant& closure) {
  auto* state = static_cast<TStopState*>(closure.value<void*>());
  if (!state->Stopped && *state->KeepDrawing && !(*state->KeepDrawing)()) state->Stopped = true;
  return state->Stopped;
}

// Pixels of a page side of `points` at dotsPerInch, as the renderer sizes its raster.
double PixelsOf(double points, double dotsPerInch) {
  return std::max(1.0, std::floor(dotsPerInch / 72.0 * points + 0.5));
}

bool FitsBudget(double width, double height) {
  return width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= static_cast<double>(kMaxPicturePixels);
}

// A picture with transparent parts laid over white paper, as 32-bit RGB.
QImage OverWhite(const QImage& image) {
  if (!image.hasAlphaChannel())
    return image.format() == QImage::Format_RGB32 ? image
                                                  : image.convertToFormat(QImage::Format_RGB32);
  QImage paper(image.size(), QImage::Format_RGB32);
  paper.fill(Qt::white);
  QPainter painter(&paper);
  painter.drawImage(0, 0, image);
  painter.end();
  return paper;
}

}  // namespace

TKeepDrawing DrawForAtMost(double seconds) {
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  return [clock, seconds] { return clock->elapsed() <= seconds * 1000; };
}

bool HasPdfSignature(const QByteArray& bytes) {
  return bytes.left(kHeaderWindow).contains("%PDF-");
}

TPdfDocument::TPdfDocument(const QByteArray& bytes) {
  // Without the header the renderer would still try to make a document of any bytes.
  if (!HasPdfSignature(bytes))
    throw EInvalidGraphic(QStringLiteral("PDF document is not valid (not a PDF file)"));
  SilenceRenderer();
  FDocument = Poppler::Document::loadFromData(bytes);
  if (FDocument == nullptr)
    throw EInvalidGraphic(QStringLiteral("PDF document is not valid (damaged or incomplete)"));
  if (FDocument->isLocked())
    throw EInvalidGraphic(
        QStringLiteral("PDF document is encrypted: it cannot be opened without its password"));
  if (FDocument->numPages() <= 0)
    throw EInvalidGraphic(QStringLiteral("PDF document has no pages"));
  FDocument->setRenderHint(Poppler::Document::Antialiasing);
  FDocument->setRenderHint(Poppler::Document::TextAntialiasing);
  FDocument->setPaperColor(Qt::white);
}

TPdfDocument::~TPdfDocument() = default;

int TPdfDocument::PageCount() const {
  return FDocument->numPages();
}

QSizeF TPdfDocument::PagePoints(int page) const {
  if (page < 1 || page > PageCount())
    throw EInvalidGraphic(
        QStringLiteral("PDF document has no page %1 (it has %2)").arg(page).arg(PageCount()));
  const std::unique_ptr<Poppler::Page> p = FDocument->page(page - 1);
  const QSizeF points = p != nullptr ? p->pageSizeF() : QSizeF();
  if (!(points.width() > 0 && points.height() > 0 && std::isfinite(points.width()) &&
        std::isfinite(points.height())))
    throw EInvalidGraphic(QStringLiteral("PDF page %1 has no size").arg(page));
  return points;
}

QSize TPdfDocument::PagePixelSize(int page, double dotsPerInch) const {
  const QSizeF points = PagePoints(page);
  const double width = PixelsOf(points.width(), dotsPerInch);
  const double height = PixelsOf(points.height(), dotsPerInch);
  if (!FitsBudget(width, height)) {
    QString advice;
    int fitting = static_cast<int>(std::min<double>(dotsPerInch, kMaxPdfDotsPerInch + 1)) - 1;
    while (fitting >= kMinPdfDotsPerInch &&
           !FitsBudget(PixelsOf(points.width(), fitting), PixelsOf(points.height(), fitting)))
      --fitting;
    if (fitting >= kMinPdfDotsPerInch)
      advice = QStringLiteral("Choose %1 dots per inch or less.").arg(fitting);
    else
      advice =
          QStringLiteral("It cannot be opened even at %1 dots per inch.").arg(kMinPdfDotsPerInch);
    throw EInvalidGraphic(QStringLiteral("PDF page %1 is too large at %2 dots per inch (%3 x %4 "
                                         "pixels; at most %5 a side and %6 megapixels are "
                                         "supported). %7")
                              .arg(page)
                              .arg(dotsPerInch)
                              .arg(width, 0, 'f', 0)
                              .arg(height, 0, 'f', 0)
                              .arg(kMaxPictureSide)
                              .arg(kMaxPicturePixels / (1024 * 1024))
                              .arg(advice));
  }
  return QSize(static_cast<int>(width), static_cast<int>(height));
}

QImage TPdfDocument::Render(int page, double dotsPerInch, QSize expected,
                            const TKeepDrawing& keepDrawing) const {
  const std::unique_ptr<Poppler::Page> p = FDocument->page(page - 1);
  if (p == nullptr) throw EInvalidGraphic(QStringLiteral("PDF page %1 cannot be read").arg(page));
  TStopState stop{&keepDrawing};
  const QImage image =
      p->renderToImage(dotsPerInch, dotsPerInch, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr,
                       nullptr, ShouldStop, QVariant::fromValue(static_cast<void*>(&stop)));
  if (stop.Stopped) return QImage();
  // The size was checked against the budget; a raster of another size would not have been.
  if (image.isNull() || image.size() != expected)
    throw EInvalidGraphic(QStringLiteral("PDF page %1 cannot be drawn").arg(page));
  return OverWhite(image);
}

QImage TPdfDocument::RenderPage(int page, int dotsPerInch, const TKeepDrawing& keepDrawing) const {
  if (dotsPerInch < kMinPdfDotsPerInch || dotsPerInch > kMaxPdfDotsPerInch)
    throw EInvalidGraphic(QStringLiteral("PDF resolution must lie between %1 and %2 dots per inch")
                              .arg(kMinPdfDotsPerInch)
                              .arg(kMaxPdfDotsPerInch));
  return Render(page, dotsPerInch, PagePixelSize(page, dotsPerInch), keepDrawing);
}

namespace {
[[noreturn]] void ThrowTooLong(int page, double seconds) {
  throw EInvalidGraphic(QStringLiteral("PDF page %1 is too complex to draw (more than %2 seconds)")
                            .arg(page)
                            .arg(seconds));
}
}  // namespace

QImage TPdfDocument::RenderPreview(int page, int maxSide) const {
  // The resolution that makes the longer side maxSide pixels: a small raster, however large
  // the page, and never sharper than a page opened at the highest resolution.
  const QSizeF points = PagePoints(page);
  const double dotsPerInch = std::min<double>(
      kMaxPdfDotsPerInch, 72.0 * std::max(1, maxSide) / std::max(points.width(), points.height()));
  const QImage image = Render(page, dotsPerInch, PagePixelSize(page, dotsPerInch),
                              DrawForAtMost(kPdfPreviewSeconds));
  if (image.isNull()) ThrowTooLong(page, kPdfPreviewSeconds);
  return image.scaled(QSize(maxSide, maxSide), Qt::KeepAspectRatio, Qt::FastTransformation);
}

QImage RenderPdfFirstPage(const QByteArray& fileBytes) {
  const QImage image = TPdfDocument(fileBytes).RenderPage(1, kDefaultPdfDotsPerInch,
                                                          DrawForAtMost(kPdfUnattendedSeconds));
  if (image.isNull()) ThrowTooLong(1, kPdfUnattendedSeconds);
  return image;
}
