// QR symbols through libqrencode.
#include "platform/Qr.h"

#include <qrencode.h>

#include <algorithm>
#include <cstring>

namespace platform::qr {

QImage draw(const unsigned char* modules, int width, int scale) {
    constexpr int quiet = 4;
    scale = std::max(1, scale);
    if (!modules || width <= 0) return {};
    const int side = (width + 2 * quiet) * scale;
    QImage image(side, side, QImage::Format_Mono);
    if (image.isNull()) return {};
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    image.fill(1);
    // A row of modules drawn once by bits, then copied for the module's other pixel rows.
    for (int y = 0; y < width; ++y) {
        uchar* row = image.scanLine((y + quiet) * scale);
        for (int x = 0; x < width; ++x) {
            if (!(modules[y * width + x] & 1)) continue;
            for (int p = (x + quiet) * scale, end = p + scale; p < end; ++p)
                row[p >> 3] &= static_cast<uchar>(~(0x80 >> (p & 7)));
        }
        for (int k = 1; k < scale; ++k)
            std::memcpy(image.scanLine((y + quiet) * scale + k), row, image.bytesPerLine());
    }
    return image;
}

QImage encode(const QByteArray& text) {
    QRcode* code = QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M);
    if (!code) return {};
    QImage image = draw(code->data, code->width, 1);
    QRcode_free(code);
    return image;
}

}  // namespace platform::qr
