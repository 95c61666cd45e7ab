/*
 * Takes the capabilities that bypass file permission checks out of the effective set, and puts
 * them back on destruction. The permitted set is left as it was, which is what allows them to be
 * raised again.
 */
#include "FilePermissions.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// All three numbers are below 32, so only data[0] has to change.
constexpr unsigned OverrideCapabilities =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

bool Capabilities(__user_cap_data_struct (&data)[2], bool set) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

} // namespace

ObeyFilePermissions::ObeyFilePermissions() {
    // Without root nothing is dropped, so the destructor has nothing to restore.
    if (geteuid() != 0) {
        active_ = true;
        return;
    }
    __user_cap_data_struct data[2]{};
    if (!Capabilities(data, false))
        return;
    effective_ = data[0].effective;
    data[0].effective &= ~OverrideCapabilities;
    dropped_ = active_ = Capabilities(data, true);
}

ObeyFilePermissions::~ObeyFilePermissions() {
    if (!dropped_)
        return;
    __user_cap_data_struct data[2]{};
    Capabilities(data, false);
    data[0].effective = effective_;
    Capabilities(data, true);
}
