#pragma once

#include <QString>

// The name the user starts the program by, for its messages and usage: "sindrel" through
// the installed launcher (which says so in SINDREL_COMMAND), otherwise the name of the
// program file as started. Needs the application object.
QString CommandName();
