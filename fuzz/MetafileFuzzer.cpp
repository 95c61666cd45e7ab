// libFuzzer target for the metafile helper, chosen at build time by METAFILE_KIND ("emf"
// or "wmf"): its whole work from input to answer, and the program's reading of that
// answer. Any input either gives a picture or nothing, never crashes, hangs or reads
// outside it.
#include "files/MetafileHelper.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const MetafileKind kind = *MetafileKindOf(QStringLiteral(METAFILE_KIND));
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray answer = MetafileHelperAnswer(bytes, kind);
    if (!answer.isEmpty() && ImageFromHelperAnswer(answer).isNull())
        __builtin_trap(); // the program would refuse an answer the helper gave
    return 0;
}
