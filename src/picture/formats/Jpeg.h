#pragma once

#include <QByteArray>
#include <memory>

#include "picture/FastDIB.h"

// Decodes a JPEG/JFIF file: grayscale becomes 8 bits with a gray palette, everything else
// 24 bits. Throws EInvalidGraphic ("JPEG error #n: text", n being the library's message code
// and text its message) for damaged or truncated data, and refuses a file of more scans than
// its components can use; never returns a partial picture.
std::unique_ptr<TFastDIB> DecodeJpeg(const QByteArray& fileBytes);
// The same decoded reduced by 2, 4 or 8 as far as the longer side stays at reduceToSide or
// more (a preview's quick decode); the checks are those of the full picture.
std::unique_ptr<TFastDIB> DecodeJpegReduced(const QByteArray& fileBytes, int reduceToSide);
