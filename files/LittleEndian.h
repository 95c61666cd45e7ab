#pragma once

#include <QByteArray>
#include <QtEndian>
#include <cstdint>

// The little-endian numbers of 32 and 16 bits at byte `at` of `bytes`; the caller has
// checked that they lie inside it.
inline std::uint32_t Le32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
inline std::uint16_t Le16(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}
