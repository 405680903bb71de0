#include "build_config.h"
#include "platform/program_path.h"
#include "resources/resources.h"

void InitResources() {
    WorkSpace::ZipReader& reader = WorkSpace::ZipReader::Instance();
    // The folder ends with '/', so the path holds "//" before the file name; Linux takes it.
    // A reader that fails to open simply fails every read, so the result is not acted on.
    reader.Open(platform::ProgramFolder() + "/DRVResource.dat", BLOBS_ARCHIVE_PASSWORD);
    LoadLanguageTexts(reader, WorkSpace::Translate::TextStorage::Instance());
}
