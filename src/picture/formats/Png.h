#pragma once

#include <QByteArray>
#include <memory>

#include "picture/FastDIB.h"

// Decodes a PNG file. Palette pictures and gray pictures without alpha keep an index buffer
// (1, 4 or 8 bits; 2-bit samples are widened to 8), everything else becomes 24 bits. 16-bit
// samples are scaled to 8, alpha and transparency keys are composed over white.
// Throws EInvalidGraphic for damaged or truncated files.
std::unique_ptr<TFastDIB> DecodePng(const QByteArray& fileBytes);
