#pragma once

#include <QByteArray>
#include <memory>

#include "picture/FastDIB.h"

// Decodes a ZSoft Paintbrush picture (pcx, pcc, scr): 1 to 4 bit planes of 1, 2, 4 or 8 bits
// whose combined index fits 8 bits (1 bit black and white, up to 4 bits with the header's
// 16-colour table, 8 bits with the 256-colour table at the file's end or grey), and 8 bits in
// 3 planes (a fourth, alpha, plane is ignored) as 24 bits. Refusals raise EInvalidGraphic
// "Cannot load image. Invalid or unexpected PCX image format." with a short reason after it.
std::unique_ptr<TFastDIB> DecodePcx(const QByteArray& fileBytes);
