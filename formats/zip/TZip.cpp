/*
 * Holds the settings that the archive reader and writer share: the buffer size, the temporary
 * folder, the cipher and the event hooks.
 */
#include "formats/zip/TZip.h"

#include <filesystem>

namespace tx {

namespace {

std::string SystemTempDir() {
    std::error_code ec;
    auto dir = std::filesystem::temp_directory_path(ec);
    // Falls back to /tmp when the system folder cannot be determined.
    return ec ? std::string("/tmp") : dir.string();
}

} // namespace

TZip::TZip(const std::string& ZipName, int ABufSize)
    : FBufferSize(ABufSize > 0 ? static_cast<size_t>(ABufSize) : DefaultZipBufferSize),
      fZipTmpDir(SystemTempDir()), ZName(ZipName) {}

TZip::~TZip() = default;

void TZip::InitEncryption(const std::string& Password, int AKeyMode) {
    // The old cipher is dropped first, so an empty password leaves no cipher at all.
    FEncryption.reset();
    FEncrypt = !Password.empty();
    if (!FEncrypt)
        return;
    FEncryption = std::make_unique<TEncryption>(Password, AKeyMode, FBufferSize);
    // The cipher gets the current progress handler; SetOnProgress keeps the two in step when the
    // handler changes later.
    FEncryption->SetOnProgress(FOnProgress);
    // The key mode as the cipher reports it goes into the AES extra-field template.
    PkExtraCrypt.Mode = static_cast<uint8_t>(FEncryption->KeyMode());
}

void TZip::SetOnProgress(TFileProgressEvent AHandler) {
    FOnProgress = std::move(AHandler);
    if (FEncryption)
        FEncryption->SetOnProgress(FOnProgress);
}

int64_t TZip::FilePosition() const {
    return FStream ? FStream->Position() : 0;
}

void TZip::SetTempDir(const std::string& Dir) {
    std::error_code ec;
    // A folder that does not exist or is not a directory is ignored, not reported.
    if (!Dir.empty() && std::filesystem::is_directory(Dir, ec))
        fZipTmpDir = Dir;
}

void TZip::ProcessEvents() const {
    if (FProcessEvents)
        FProcessEvents();
}

} // namespace tx
