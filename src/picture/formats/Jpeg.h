#pragma once

#include <QByteArray>
#include <memory>

#include "picture/FastDIB.h"

// Decodes a JPEG/JFIF file: grayscale becomes 8 bits with a gray palette, everything else
// 24 bits. Throws EInvalidGraphic ("JPEG error #n", n being the library's message code) for
// damaged or truncated data; never returns a partial picture.
std::unique_ptr<TFastDIB> DecodeJpeg(const QByteArray& fileBytes);
