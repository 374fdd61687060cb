// Encrypts a file into an encrypted copy, or decrypts one, the way the restore program
// does (one buffer of BufferSize bytes, header read first). Used by bench/aes.sh.
//   tx_bench_aes encrypt PASSWORD SOURCE DEST
//   tx_bench_aes decrypt PASSWORD SOURCE DEST

#include "formats/AesLib.h"
#include "formats/ExtFileStream.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

constexpr size_t BufferSize = 1 << 20;

int Run(const std::string& action, const std::string& pwd, const std::string& source,
        const std::string& dest) {
    tx::TEncryption crypt(pwd, 3, BufferSize);
    tx::TExtFileStream src(source, tx::fmOpenRead);
    tx::TWriteFileStream dst(dest, true);
    if (action == "encrypt")
        return tx::EncryptEncFile(crypt, 0, 0, src, dst, false) == tx::orOk ? 0 : 1;
    tx::TEncFileHeader header;
    if (!tx::ReadEncFileHeader(src, header))
        return 1;
    return tx::DecryptEncFile(crypt, header, src, &dst, false) == tx::orOk ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s encrypt|decrypt PASSWORD SOURCE DEST\n", argv[0]);
        return 2;
    }
    try {
        const int rc = Run(argv[1], argv[2], argv[3], argv[4]);
        if (rc != 0)
            std::fprintf(stderr, "%s failed\n", argv[1]);
        return rc;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
