/*
 * Looks up the program's name in the environment, then the first argument, then a fixed fallback.
 */
#include "CommandName.h"

#include <QCoreApplication>
#include <QFileInfo>

QString CommandName() {
    const QString launcher = qEnvironmentVariable("SINDREL_COMMAND");
    // A variable set but empty counts as unset.
    if (!launcher.isEmpty())
        return launcher;
    const QStringList arguments = QCoreApplication::arguments();
    return arguments.isEmpty() ? QStringLiteral("Sindrel")
                               : QFileInfo(arguments.first()).fileName();
}
