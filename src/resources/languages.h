#pragma once

#include <cstdint>

// The language setting and what each language index selects in the resource archive.
namespace WorkSpace::Translate {

// Registry key (below the machine root) and value of the language setting.
inline constexpr const char* kLanguageKey = "SOFTWARE\\Qoravex\\ScreenSaver\\Vuvuvoz\\";
inline constexpr const char* kLanguageValueName = "CurLang";

inline constexpr uint32_t kLanguageCount = 7;

// By language index: English, Russian, German, French, Spanish, Italian, Japanese.
inline constexpr const char* kLanguageFiles[kLanguageCount] = {
    "Resource/Language_en.csv", "Resource/Language_ru.csv", "Resource/Language_de.csv",
    "Resource/Language_fr.csv", "Resource/Language_es.csv", "Resource/Language_it.csv",
    "Resource/Language_jp.csv"};

inline constexpr const char* kErrorPictures[kLanguageCount] = {
    "Resource/EnglishErrorFone.png",  "Resource/RussianErrorFone.png",
    "Resource/GermanErrorFone.png",   "Resource/FranceErrorFone.png",
    "Resource/SpannishErrorFone.png", "Resource/ItalianErrorFone.png",
    "Resource/JapanErrorFone.png"};

inline constexpr const char* kListBoxPictures[kLanguageCount] = {
    "Resource/ListBoxEnglishFone.png",  "Resource/ListBoxRussianFone.png",
    "Resource/ListBoxGermanFone.png",   "Resource/ListBoxFranceFone.png",
    "Resource/ListBoxSpannishFone.png", "Resource/ListBoxItalianFone.png",
    "Resource/ListBoxJapanFone.png"};

}  // namespace WorkSpace::Translate
