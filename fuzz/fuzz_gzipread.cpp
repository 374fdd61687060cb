// Feeds arbitrary bytes as a gzip copy to the header reader and to the expanding worker,
// once without and once with a cipher (".gze"). Every failure must be a transfer error
// code, never a crash or a hang.
#include "formats/AesLib.h"
#include "formats/ExtFileTools/GUnZipThread.h"
#include "fuzz/FuzzInput.h"

#include <cstdio>

namespace {

void Expand(const std::string& path, tx::TEncryption* cipher) {
    std::string out = path + ".out";
    tx::TGUnZipThread worker(path, out, cipher, 4096);
    worker.SetOverwrite(true);
    worker.Start();
    worker.WaitFor();
    std::remove(out.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tx::TMemoryStream memory;
    memory.Write(data, size);
    tx::TGzHeaderInfo info;
    tx::ReadGzHeader(memory, info);
    memory.SetPosition(0);
    while (tx::ReadGzMemberHeader(memory, info) == 0 && memory.Position() < memory.Size())
        ;
    const std::string path = tx::fuzz::OwnPath("fuzz_gzipread", ".gz");
    tx::fuzz::WriteFile(path, data, size);
    Expand(path, nullptr);
    tx::TEncryption cipher("fuzz", 3, 4096);
    Expand(path, &cipher);
    std::remove(path.c_str());
    return 0;
}
