// Feeds arbitrary text as a stored password ("Password=" of a job) to the decoder and to
// the Base85 reader. Any text must give a result (empty when unusable), never a crash.
#include "formats/PasswordText.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    static const std::string key = tx::BuildTextKey();
    tx::DecryptPasswordText(key, text);
    tx::DecryptPasswordText("fuzz", text);
    tx::Base85Decode(text);
    return 0;
}
