#pragma once

#include <QByteArray>
#include <memory>

#include "picture/FastDIB.h"

// Decodes the first frame of a GIF file onto its logical screen. The palette is kept: 1, 4 or
// 8 bits by the size of the colour table. Transparent pixels show white; screen area outside
// the frame shows the background colour (white too when the frame has transparency).
// Throws EInvalidGraphic for damaged or truncated files.
std::unique_ptr<TFastDIB> DecodeGif(const QByteArray& fileBytes);
