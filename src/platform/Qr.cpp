// QR symbols through libqrencode.
#include "platform/Qr.h"

#include <qrencode.h>

#include <cstring>

namespace platform::qr {

// The picture is a Format_Mono image with black at index 0 and white at index 1. It is filled
// white, and each dark module then clears its bit to black.
QImage draw(const unsigned char* modules, int width, int scale) {
    constexpr int quiet = 4;
    if (!modules || width <= 0) return {};
    // Adds the quiet zone on both sides: a 25-module symbol becomes 33 pixels a side.
    const int side = width + 2 * quiet;
    QImage image(side, side, QImage::Format_Mono);
    if (image.isNull()) return {};
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    image.fill(1);
    for (int y = 0; y < width; ++y) {
        // Format_Mono is most-significant-bit first, so pixel x is bit 0x80 >> (x & 7) of byte x
        // >> 3. For example, x + quiet = 10 gives byte 1, mask 0x20.
        uchar* row = image.scanLine(y + quiet);
        for (int x = 0; x < width; ++x)
            if (modules[y * width + x] & 1)
                row[(x + quiet) >> 3] &= static_cast<uchar>(~(0x80 >> ((x + quiet) & 7)));
    }
    // A scale of 0 or 1 keeps one pixel per module.
    return scale > 1 ? enlarge(image, scale) : image;
}

QImage enlarge(const QImage& mono, int factor) {
    // A factor below 1, or a picture that is not one bit per pixel, gives a null image.
    if (mono.format() != QImage::Format_Mono || factor < 1) return {};
    QImage out(mono.width() * factor, mono.height() * factor, QImage::Format_Mono);
    if (out.isNull()) return {};
    out.setColorTable(mono.colorTable());
    const qsizetype bytes = out.bytesPerLine();
    // A row enlarged once by bits, then copied for the pixel's other rows.
    for (int y = 0; y < mono.height(); ++y) {
        const uchar* src = mono.constScanLine(y);
        uchar* row = out.scanLine(y * factor);
        // Each output row starts all zero bits, index 0, and only the source's set bits are copied
        // out. This also clears the padding bits past the width.
        std::memset(row, 0, bytes);
        for (int x = 0; x < mono.width(); ++x) {
            if (!(src[x >> 3] & (0x80 >> (x & 7)))) continue;
            // Sets factor consecutive bits for one source pixel. For example, with factor 3, pixel
            // x = 2 sets output bits 6, 7 and 8.
            for (int p = x * factor, end = p + factor; p < end; ++p)
                row[p >> 3] |= static_cast<uchar>(0x80 >> (p & 7));
        }
        // The finished row is copied into the pixel's other factor − 1 rows instead of being
        // rebuilt.
        for (int k = 1; k < factor; ++k) std::memcpy(out.scanLine(y * factor + k), row, bytes);
    }
    return out;
}

QImage encode(const QByteArray& text) {
    // Version 0 lets libqrencode pick the smallest version that fits at error-correction level M;
    // 8-bit mode keeps the bytes as given, and the string ends at its first NUL byte.
    QRcode* code = QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M);
    if (!code) return {};
    QImage image = draw(code->data, code->width, 1);
    QRcode_free(code);
    return image;
}

}  // namespace platform::qr
