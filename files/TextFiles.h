#pragma once

#include <QByteArray>
#include <QString>

// The text of a text file's bytes: UTF-8 when they are valid UTF-8, Windows-1252
// otherwise. CR LF and lone CR line breaks become "\n".
QString DecodeText(const QByteArray& bytes);

// Whether `text` holds a run of more than 1,000 characters without a space or line
// break: the box's usual wrapping (at word boundaries, else anywhere) takes time that
// grows with the square of such a run, so text like that wraps anywhere instead.
bool HasLongUnbrokenRun(const QString& text);

// The largest text file read, in bytes: the input box is no place for more.
constexpr qint64 MaxTextFileBytes = 64LL * 1024 * 1024;

// Reads the text file at `path`. Throws FrameworkError "Cannot open file <path>" when it
// cannot be read, "Cannot open file <path>: not a regular file" for a directory, FIFO,
// device or socket, and "Cannot open file <path>: larger than 64 MiB".
QString ReadTextFile(const QString& path);

// Reads the text an export is given: the file at `path`, or standard input for an empty
// path or "-", decoded as a text file is, to at most 64 MiB either way. Throws
// FrameworkError as ReadTextFile does, with the system's reason after a file that cannot
// be opened ("Cannot open file <path>: Permission denied"); standard input is named
// "standard input".
QString ReadTextInput(const QString& path);

// First thing at start-up, before any file is opened: where the process was started with
// its standard input closed, puts /dev/null in its place, so that no later descriptor
// (Qt's own) is taken for it, and ReadTextInput then says "standard input is closed".
void ReserveStandardInput();

// Writes `text` to `path` as UTF-8 with CR LF line breaks. The old file is replaced only
// once the new one is complete and on the disk. Throws FrameworkError "Cannot create file
// <path>" (also for a target that is not a regular file) or "Failed to Save Stream" (a
// write failed; the old file is untouched).
void WriteTextFile(const QString& path, const QString& text);
