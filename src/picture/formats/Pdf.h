#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <functional>
#include <memory>

namespace Poppler {
class Document;
}

// Resolutions a PDF page may be rendered at, in dots per inch.
constexpr int kMinPdfDotsPerInch = 36;
constexpr int kMaxPdfDotsPerInch = 1200;
constexpr int kDefaultPdfDotsPerInch = 200;

// The page of a PDF document to open (counted from 1) and the resolution to render it at.
struct TPdfPageChoice {
  int Page = 1;
  int DotsPerInch = kDefaultPdfDotsPerInch;
  friend bool operator==(const TPdfPageChoice&, const TPdfPageChoice&) = default;
};

// Asked every few drawing operations while a page is drawn: false stops the drawing. A page
// can ask for any amount of drawing, and a few compressed kilobytes can ask for hours of it.
using TKeepDrawing = std::function<bool()>;

// Stops a drawing once it has taken more than `seconds`.
TKeepDrawing DrawForAtMost(double seconds);

// Whether the bytes hold the PDF header "%PDF-" within their first 1024 bytes, where readers
// look for it.
bool HasPdfSignature(const QByteArray& bytes);

// A PDF document opened from its bytes, ready to render pages into pictures.
class TPdfDocument {
 public:
  // Raises EInvalidGraphic "PDF document is not valid ..." for bytes that are not a PDF or are
  // too damaged to open, and "PDF document is encrypted ..." for one that needs a password.
  explicit TPdfDocument(const QByteArray& bytes);
  ~TPdfDocument();
  TPdfDocument(const TPdfDocument&) = delete;
  TPdfDocument& operator=(const TPdfDocument&) = delete;

  int PageCount() const;

  // The size in pixels of a page (from 1) rendered at dotsPerInch: its crop box, turned as the
  // page says, in points of 1/72 inch scaled and rounded. Raises EInvalidGraphic for a page
  // that does not exist or has no size.
  QSize PagePixelSize(int page, double dotsPerInch) const;

  // Renders a page (from 1) at dotsPerInch over white into a 32-bit picture, antialiased; a
  // null picture when keepDrawing stopped it. A page whose size at that resolution passes the
  // picture budget is refused before anything is drawn, with the highest resolution that fits;
  // so is a page that the renderer cannot draw (EInvalidGraphic).
  QImage RenderPage(int page, int dotsPerInch, const TKeepDrawing& keepDrawing) const;

  // A page (from 1) rendered small enough to fit a square of maxSide pixels with its aspect
  // kept: the open dialog's preview. Raises as RenderPage does, and refuses a page that takes
  // more than a few seconds to draw.
  QImage RenderPreview(int page, int maxSide) const;

 private:
  QSizeF PagePoints(int page) const;
  QImage Render(int page, double dotsPerInch, QSize expected,
                const TKeepDrawing& keepDrawing) const;
  std::unique_ptr<Poppler::Document> FDocument;
};

// Drawing time allowed where no user can stop a drawing: the open dialog's preview, and a PDF
// decoded without questions.
constexpr double kPdfPreviewSeconds = 3;
constexpr double kPdfUnattendedSeconds = 5;

// What File > Open would take from a PDF without asking: the first page at the default
// resolution. Refuses a page that takes more than kPdfUnattendedSeconds to draw.
QImage RenderPdfFirstPage(const QByteArray& fileBytes);
