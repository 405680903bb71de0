/*
 * Fills the text table in the language that the registry selects. LoadLanguageTexts gets an index
 * through ReadMachineDword, reads that language's file from the archive and hands its decoded text
 * to the storage; an unreadable setting, an index out of range or a missing or empty entry leads
 * to the built-in texts instead.
 */
#include <cstring>
#include <memory>

#include "platform/machine_registry.h"
#include "platform/utf8.h"
#include "resources/languages.h"
#include "resources/resources.h"

bool ReadMachineDword(const std::string& key, const std::string& valueName, uint32_t& value) {
    try {
        std::unique_ptr<platform::RegistryKey> handle = platform::RegistryKey::Open(key);
        if (handle == nullptr)
            return false;
        uint8_t data[4];
        // Starting from the caller's bytes keeps those that a shorter value does not overwrite.
        std::memcpy(data, &value, sizeof data);
        uint32_t size = sizeof data;
        const bool queried = handle->Query(valueName, data, &size);
        const bool closed = handle->Close();
        if (!queried || !closed)
            return false;
        std::memcpy(&value, data, sizeof data);
        return true;
    } catch (...) {
        return false;
    }
}

void LoadLanguageTexts(WorkSpace::ZipReader& reader, WorkSpace::Translate::TextStorage& storage) {
    using namespace WorkSpace::Translate;
    WorkSpace::ZipReader::ReadUnit unit(reader);  // frees the entry however this ends
    try {
        uint32_t language = 0;
        // The range test guards the index into kLanguageFiles: 6 is the last valid one, 7 falls
        // back.
        if (!ReadMachineDword(kLanguageKey, kLanguageValueName, language) ||
            language >= kLanguageCount) {
            storage.LoadBuiltIn();
            return;
        }
        uint32_t size = 0;
        const uint8_t* bytes = reader.ReadEntry(kLanguageFiles[language], size);
        if (bytes == nullptr || size == 0) {
            storage.LoadBuiltIn();
            return;
        }
        const std::u16string text =
            platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes), size));
        storage.LoadLines(text);
    } catch (...) {
        // The table keeps whatever it holds by now.
    }
}
