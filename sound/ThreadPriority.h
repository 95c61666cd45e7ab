#pragma once

// Real-time scheduling for the calling thread where its own rights grant it (root, or an
// RLIMIT_RTPRIO); otherwise the thread stays as it is, and the sound does not depend on
// it. Feeding the sound is tiny work, so a real-time thread cannot starve the rest of the
// system. Whether it was granted.
bool RaiseSoundThreadPriority();
