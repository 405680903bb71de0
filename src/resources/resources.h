#pragma once

#include <cstdint>
#include <string>

#include "resources/text_storage.h"
#include "resources/zip_reader.h"

// Opens the resource archive (DRVResource.dat in the program folder) with the installation's
// archive password and fills the text table from the language file that the language setting
// selects, or with the built-in English texts.
void InitResources();

// Steps of InitResources after the archive is open: reads the language setting and appends
// the texts of its language file (or the built-in ones) to `storage`.
void LoadLanguageTexts(WorkSpace::ZipReader& reader, WorkSpace::Translate::TextStorage& storage);

// Reads a 4-byte value under the machine registry's `key`. True only when the key opens, the
// value's data fits in 4 bytes and the key closes. Only the data's bytes are written.
bool ReadMachineDword(const std::string& key, const std::string& valueName, uint32_t& value);
