/*
 * Turns an errno into text; strerror would describe even 0, so that gets an empty string.
 */
#include "SystemStatus.h"

#include <cstring>

QString SystemReason(int error) {
    return error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QString();
}
