// Feeds arbitrary bytes as an encrypted copy (".enc") to the header reader and to the
// decryption, with the password the seeds were made with. Wrong or damaged data must end
// in orError, never in a crash or a hang.
#include "formats/AesLib.h"
#include "formats/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tx::TMemoryStream source;
    source.Write(data, size);
    source.SetPosition(0);
    tx::TEncFileHeader header;
    if (!tx::ReadEncFileHeader(source, header))
        return 0;
    int64_t start = source.Position();
    for (int mode = 1; mode <= 3; ++mode) {
        source.SetPosition(start);
        tx::TEncryption cipher("fuzz", mode, 4096);
        tx::TMemoryStream plain;
        tx::DecryptEncFile(cipher, header, source, &plain, false);
    }
    return 0;
}
