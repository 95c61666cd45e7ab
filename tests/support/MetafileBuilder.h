#pragma once

// Little metafiles and the byte writers they are built with, made in code by the tests.
#include <QByteArray>
#include <cstdint>

inline void Put16(QByteArray& out, unsigned v) {
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}
inline void Put32(QByteArray& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A placeable WMF of `width` × `height` units at 96 a inch, holding one rectangle.
inline QByteArray Wmf(int width, int height) {
    QByteArray placeable;
    Put32(placeable, 0x9AC6CDD7u);
    for (unsigned v :
         {0u, 0u, 0u, static_cast<unsigned>(width), static_cast<unsigned>(height), 96u})
        Put16(placeable, v);
    Put32(placeable, 0);
    unsigned checksum = 0;
    for (qsizetype i = 0; i < 20; i += 2)
        checksum ^= static_cast<unsigned char>(placeable[i]) |
                    (static_cast<unsigned char>(placeable[i + 1]) << 8);
    Put16(placeable, checksum);
    // Each record: its size in 16-bit words (32 bits), its function, its parameters.
    const auto record = [](QByteArray& out, std::uint32_t words,
                           std::initializer_list<unsigned> values) {
        Put32(out, words);
        for (unsigned v : values)
            Put16(out, v);
    };
    QByteArray records;
    record(records, 5, {0x020B, 0, 0}); // window origin
    record(records, 5,
           {0x020C, static_cast<unsigned>(height), static_cast<unsigned>(width)}); // window extent
    record(records, 7,
           {0x041B, static_cast<unsigned>(height - 5), static_cast<unsigned>(width - 5), 5,
            5});             // rectangle
    record(records, 3, {0}); // end of file
    QByteArray header;
    Put16(header, 1);
    Put16(header, 9);
    Put16(header, 0x0300);
    Put32(header, static_cast<std::uint32_t>((18 + records.size()) / 2));
    Put16(header, 0);
    Put32(header, 7);
    Put16(header, 0);
    return placeable + header + records;
}

// An EMF record: its type, its size in bytes, its 32-bit parameters.
inline void EmfRecord(QByteArray& out, std::uint32_t type,
                      std::initializer_list<std::uint32_t> values) {
    Put32(out, type);
    Put32(out, static_cast<std::uint32_t>(8 + 4 * values.size()));
    for (std::uint32_t v : values)
        Put32(out, v);
}

// An EMF of `width` × `height` pixels holding `drawing` (records), by default one rectangle.
inline QByteArray Emf(int width, int height, QByteArray drawing = {}) {
    if (drawing.isEmpty())
        EmfRecord(drawing, 43,
                  {5u, 5u, static_cast<std::uint32_t>(width - 5),
                   static_cast<std::uint32_t>(height - 5)});
    QByteArray records = drawing;
    Put32(records, 14); // end of file
    Put32(records, 20);
    for (std::uint32_t v : {0u, 16u, 20u})
        Put32(records, v);
    QByteArray header;
    Put32(header, 1);
    Put32(header, 88);
    for (std::uint32_t v :
         {0u, 0u, static_cast<std::uint32_t>(width - 1), static_cast<std::uint32_t>(height - 1)})
        Put32(header, v); // bounds, pixels
    for (std::uint32_t v : {0u, 0u, static_cast<std::uint32_t>(width * 2646 / 10),
                            static_cast<std::uint32_t>(height * 2646 / 10)})
        Put32(header, v);      // frame, hundredths of a millimetre
    Put32(header, 0x464D4520); // " EMF"
    Put32(header, 0x10000);
    Put32(header, static_cast<std::uint32_t>(88 + records.size()));
    Put32(header, 3);
    Put16(header, 1);
    Put16(header, 0);
    for (std::uint32_t v : {0u, 0u, 0u, 1024u, 768u, 270u, 203u})
        Put32(header, v);
    return header + records;
}
