#pragma once

// Real-time scheduling for the calling thread where the system grants it: to the thread's
// own rights (root, or an RLIMIT_RTPRIO), or else through the desktop's real-time service
// (rtkit, over D-Bus). Otherwise the thread stays as it is, and the sound does not depend
// on it. Feeding the sound is tiny work, so a real-time thread cannot starve the rest of
// the system. Whether it was granted.
bool RaiseSoundThreadPriority();
