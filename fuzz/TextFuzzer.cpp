// libFuzzer target for the readers of Settings.dat and of text files.
#include "files/TextFiles.h"
#include "settings/SettingsStore.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<int> numbers = ParseSettingsStore(text);
    if (numbers.size() > SettingCount)
        __builtin_trap();
    (void)DecodeText(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    return 0;
}
