#pragma once

#include <QImage>
#include <QString>
#include <optional>

#include "picture/PictureFormats.h"

// Files past this size are not previewed: reading one alone takes longer than browsing should
// wait, and the preview shows no detail that would justify it.
constexpr qint64 kMaxPreviewFileBytes = qint64{64} * 1024 * 1024;

// The open dialog's preview of a picture file: the file read and decoded as File > Open does
// (its extension's decoder, a 96-dpi display for metafiles, the first page of a PDF rendered at
// the resolution that fits), scaled to fit a square of maxSide pixels with its aspect kept. A
// JPEG file is decoded reduced by the library, as far as the preview's size allows. Raises the
// reader's or decoder's message for a file it cannot show, among them "Picture file is too
// large" past kMaxPreviewFileBytes. Touches no window, so it may run on any thread.
//
// A picture file decoded in full for its preview is kept (one file, the latest), so that opening
// it next does not decode it again.
QImage DecodePreview(const QString& path, int maxSide);

// The picture the preview kept for path, when the file is still the one decoded (same size and
// time of change) and the display's pixels per inch are those of the preview's decode; nothing
// otherwise. What is kept is given up either way, and decodes running now keep nothing.
std::optional<TDecodedPicture> TakePreviewPicture(const QString& path, int pixelsPerInch);

// Gives up what the preview kept (the dialog was cancelled); decodes running now keep nothing.
void ForgetPreviewPicture();
