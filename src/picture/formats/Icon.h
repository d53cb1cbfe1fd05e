#pragma once

#include <QByteArray>
#include <memory>

#include "picture/FastDIB.h"

// Decodes an icon or cursor file: the largest bitmap-style image of its directory (area
// first, then bit count), composed over white through its transparency (the alpha channel
// of 32-bit images that carry one, else the AND mask, where set pixels show white inverted
// by the colour, as on a white screen). The result is a plain 32-bit buffer. Refusals raise
// EInvalidGraphic "Icon image is not valid" with a short reason; PNG-compressed images are
// refused, since PNG belongs to its own decoder.
std::unique_ptr<TFastDIB> DecodeIcon(const QByteArray& fileBytes);
