/*
 * Makes the test pictures in memory: Qt encodes a plain coloured image, and the padded JPEG builds
 * on that same encoder. Failures throw std::runtime_error, so a test never continues with an empty
 * picture.
 */
#include "pictures.h"

#include <stdexcept>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace thumbnail_tests {

std::string encoded_picture(const char* format, int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    if (!image.save(&device, format)) throw std::runtime_error(std::string("cannot encode ") + format);
    return bytes.toStdString();
}

std::string gif_picture() {
    static const unsigned char bytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                          0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00,
                                          0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    // The explicit length keeps the zero bytes, at which a C string would end.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::string jpeg_of_size(std::uint64_t size) {
    std::string bytes = encoded_picture("JPEG", 480, 360);
    // Growing only appends zeros after the encoded picture; a smaller size would cut into it, so
    // that throws instead.
    if (bytes.size() > size) throw std::runtime_error("jpeg larger than the wanted size");
    bytes.resize(size, '\0');
    return bytes;
}

}  // namespace thumbnail_tests
