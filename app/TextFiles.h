#pragma once

#include <QByteArray>
#include <QString>

// The text of a text file's bytes: UTF-8 when they are valid UTF-8, Windows-1252
// otherwise. CR LF and lone CR line breaks become "\n".
QString DecodeText(const QByteArray& bytes);

// Reads the text file at `path`. Throws FrameworkError "Cannot open file <path>".
QString ReadTextFile(const QString& path);

// Writes `text` to `path` as UTF-8 with CR LF line breaks. The old file is replaced only
// once the new one is complete. Throws FrameworkError "Cannot create file <path>" or
// "Failed to Save Stream".
void WriteTextFile(const QString& path, const QString& text);
