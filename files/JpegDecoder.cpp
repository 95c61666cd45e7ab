#include "JpegDecoder.h"

#include "platform/FrameworkError.h"

#include <csetjmp>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

namespace {

// libjpeg reports errors through error_exit, which must not return: jump back out with
// the message number.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf back;
};

[[noreturn]] void JumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->back, 1);
}

constexpr unsigned long long MaxPixels = 64ULL * 1024 * 1024;

// Warnings (corrupt but readable data) are not failures.
void IgnoreMessage(j_common_ptr, int) {}

// Decodes into `image`; returns 0, or libjpeg's message number on failure. Kept free of
// objects with destructors, since a failure leaves it by longjmp.
int Decode(const QByteArray& bytes, QImage& image) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JumpBack;
    errors.base.emit_message = IgnoreMessage;
    if (setjmp(errors.back)) {
        const int code = errors.base.msg_code;
        jpeg_destroy_decompress(&info);
        return code == 0 ? -1 : code;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    // Refuse pictures too large to hold rather than trying to.
    if (static_cast<unsigned long long>(info.image_width) * info.image_height > MaxPixels) {
        jpeg_destroy_decompress(&info);
        return JERR_IMAGE_TOO_BIG;
    }
    jpeg_start_decompress(&info);
    image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                   QImage::Format_RGB888);
    if (image.isNull()) {
        jpeg_destroy_decompress(&info);
        return JERR_OUT_OF_MEMORY;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return 0;
}

} // namespace

QImage DecodeJpeg(const QByteArray& bytes) {
    QImage image;
    const int code = Decode(bytes, image);
    if (code != 0)
        throw FrameworkError(QStringLiteral("JPEG error #%1").arg(code));
    return image;
}
