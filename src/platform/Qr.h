// QR symbols as pictures.
#pragma once

#include <QByteArray>
#include <QImage>

namespace platform::qr {

// The text (UTF-8) as a black-on-white QR symbol, one pixel per module with a four-module quiet
// zone; a null image when it cannot be encoded.
QImage encode(const QByteArray& text);

}  // namespace platform::qr
