// QR symbols as pictures.
#pragma once

#include <QByteArray>
#include <QImage>

namespace platform::qr {

// The text (UTF-8) as a black-on-white QR symbol, one pixel per module with a four-module quiet
// zone; a null image when it cannot be encoded.
QImage encode(const QByteArray& text);

// A symbol's modules (`width` a side, row after row, a dark module's byte odd, as the encoder
// gives them) with a four-module quiet zone, `scale` pixels a module: one bit a pixel, black
// first in the colour table, as the report writer stores it without converting.
QImage draw(const unsigned char* modules, int width, int scale);

// A one-bit picture (Format_Mono) with each pixel made a square of factor × factor, by bits:
// Qt's general scaling of such a picture takes a pixel at a time. Null for any other format.
QImage enlarge(const QImage& mono, int factor);

}  // namespace platform::qr
