#pragma once

#include <QImage>
#include <QString>

// Files past this size are not previewed: reading one alone takes longer than browsing should
// wait, and the preview shows no detail that would justify it.
constexpr qint64 kMaxPreviewFileBytes = qint64{64} * 1024 * 1024;

// The open dialog's preview of a picture file: the file read and decoded as File > Open does
// (its extension's decoder, a 96-dpi display for metafiles), scaled to fit a square of maxSide
// pixels with its aspect kept. Raises the reader's or decoder's message for a file it cannot
// show, among them "Picture file is too large" past kMaxPreviewFileBytes. Touches no window, so
// it may run on any thread.
QImage DecodePreview(const QString& path, int maxSide);
