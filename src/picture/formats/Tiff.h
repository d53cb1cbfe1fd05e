#pragma once

#include <QByteArray>
#include <memory>

#include "picture/FastDIB.h"

// Decodes the first page of a TIFF file (uncompressed, PackBits, LZW, deflate, CCITT fax,
// JPEG, tiled or stripped). Bilevel pictures stay 1-bit, 4- and 8-bit gray and palette pictures
// keep their indices, 2-bit samples are widened to 8 and 16-bit samples scaled to 8; colour
// becomes 24 bits with alpha composed over white. The orientation tag is applied.
// Throws EInvalidGraphic for damaged, truncated or unsupported files.
std::unique_ptr<TFastDIB> DecodeTiff(const QByteArray& fileBytes);
