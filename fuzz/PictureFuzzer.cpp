// libFuzzer target for one picture reader, chosen at build time by PICTURE_KIND
// ("bmp", "jpg" or "ico"): any input either decodes or fails with the
// kind's error, never crashes, hangs or reads outside it.
#include "files/PictureFiles.h"
#include "platform/FrameworkError.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const std::unique_ptr<Graphic> graphic = DecodePicture(bytes, QStringLiteral(PICTURE_KIND));
        // Saving is a writer, not a reader: exercised on pictures small enough to keep
        // the run fast.
        if (static_cast<long long>(graphic->Width()) * graphic->Height() < 1 << 20)
            (void)graphic->Encode();
    } catch (const FrameworkError&) {
    }
    return 0;
}
