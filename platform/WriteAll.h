#pragma once

#include <QByteArrayView>

// Writes every byte of `bytes` to the descriptor, resuming after partial writes and
// interruptions. Returns 0, or the errno of the write that failed (ENOSPC for a write
// that made no progress without one).
int WriteAll(int fd, QByteArrayView bytes);
