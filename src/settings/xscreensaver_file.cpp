/*
 * Finds the saver's command lines inside XScreenSaver's configuration text and rewrites their
 * arguments without disturbing the text around them. SaverEntries walks the lines of the resource
 * and hands each entry to SaverEntryIn, which yields offsets into the whole text together with the
 * split arguments. The finder uses the first entry's arguments, while the replacer splices new
 * ones in at the offsets of every entry. ApplySaverEntryArguments and SaverEntryArgumentsFor carry
 * values from such an argument list to a SettingsStore and back.
 */
#include "settings/xscreensaver_file.h"

#include <cstdlib>

#include "platform/saver_command_line.h"

namespace {

// A newline is not counted, since SaverEntries has already cut the text at newlines. The carriage
// return is, so that a line ending in CR LF still shows its trailing backslash.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Where one entry's command sits in the file: the program word and the end of the command.
struct EntrySpan {
    // Both offsets count from the start of the file text, not of the entry. The arguments occupy
    // the range from programEnd up to, but not including, commandEnd.
    size_t programEnd;
    size_t commandEnd;
    std::vector<std::string> arguments;
};

// The saver's command in the entry text[begin, end), if the entry is the saver's.
std::optional<EntrySpan> SaverEntryIn(std::string_view text, size_t begin, size_t end,
                                      std::string_view program) {
    size_t i = begin;
    auto skipBlanks = [&] {
        while (i < end && IsBlank(text[i])) {
            ++i;
        }
    };
    auto wordEnd = [&](size_t from) {
        while (from < end && !IsBlank(text[from])) {
            ++from;
        }
        return from;
    };
    skipBlanks();
    if (i < end && text[i] == '-') {  // a disabled entry
        ++i;
        skipBlanks();
    }
    // A visual ("GL:"): one word ending with a colon.
    const size_t visualEnd = wordEnd(i);
    // The quote test protects a shown name with a colon inside: in "My: blobs" the first word also
    // ends with a colon, but it begins with a quote and so is not skipped as a visual.
    if (visualEnd > i && text[visualEnd - 1] == ':' &&
        text.substr(i, visualEnd - i).find('"') == std::string_view::npos) {
        i = visualEnd;
        skipBlanks();
    }
    if (i < end && text[i] == '"') {  // the name shown in the settings tool
        const size_t close = text.find('"', i + 1);
        // The search runs over the whole text, so a quote found at or beyond the end belongs to
        // something later and this entry's name is unclosed.
        if (close == std::string_view::npos || close >= end) {
            return std::nullopt;
        }
        i = close + 1;
        skipBlanks();
    }
    size_t commandEnd = end;
    // Trailing blanks stay outside the span, so a replacement keeps them between the new arguments
    // and the entry's end mark.
    while (commandEnd > i && IsBlank(text[commandEnd - 1])) {
        --commandEnd;
    }
    const std::string_view command = text.substr(i, commandEnd - i);
    if (command.find_first_of("\"'\\$;|&<>()`*?~#") != std::string_view::npos) {
        return std::nullopt;
    }
    EntrySpan span{wordEnd(i), commandEnd, {}};
    const std::string_view word = text.substr(i, span.programEnd - i);
    // The character before the suffix must be a slash: /usr/bin/qoravex-blobs matches,
    // my-qoravex-blobs does not. The size comparison comes first so that neither the subtraction
    // nor the index can go below zero.
    const bool named = word == program || (word.size() > program.size() &&
                                           word.substr(word.size() - program.size()) == program &&
                                           word[word.size() - program.size() - 1] == '/');
    if (!named) {
        return std::nullopt;
    }
    for (i = span.programEnd; i < commandEnd;) {
        skipBlanks();
        const size_t e = wordEnd(i);
        if (e > i) {
            span.arguments.emplace_back(text.substr(i, e - i));
        }
        i = e;
    }
    return span;
}

// Every entry of the saver in the "programs:" resource, in file order.
std::vector<EntrySpan> SaverEntries(std::string_view text, std::string_view program) {
    std::vector<EntrySpan> entries;
    bool inPrograms = false;
    for (size_t line = 0; line < text.size();) {
        size_t lineEnd = text.find('\n', line);
        if (lineEnd == std::string_view::npos) {
            lineEnd = text.size();
        }
        size_t contentEnd = lineEnd;
        while (contentEnd > line && IsBlank(text[contentEnd - 1])) {
            --contentEnd;
        }
        const bool continued = contentEnd > line && text[contentEnd - 1] == '\\';
        size_t begin = line;
        if (!inPrograms) {
            while (begin < contentEnd && IsBlank(text[begin])) {
                ++begin;
            }
            constexpr std::string_view kResource = "programs:";
            // The match is case-sensitive and allows only blanks before the name. An entry on the
            // same line as the name is read as well, because begin then moves past it.
            inPrograms = text.substr(begin, kResource.size()) == kResource;
            begin += kResource.size();
        }
        if (inPrograms) {
            const size_t valueEnd = continued ? contentEnd - 1 : contentEnd;
            // Entries end with the two characters "\n".
            while (begin < valueEnd) {
                size_t entryEnd = text.substr(0, valueEnd).find("\\n", begin);
                if (entryEnd == std::string_view::npos) {
                    entryEnd = valueEnd;
                }
                if (std::optional<EntrySpan> span = SaverEntryIn(text, begin, entryEnd, program)) {
                    entries.push_back(std::move(*span));
                }
                begin = entryEnd + 2;
            }
            // The first line without a trailing backslash closes the resource; a later line that
            // starts with the name would open it again.
            inPrograms = continued;
        }
        line = lineEnd + 1;
    }
    return entries;
}

// Recognizes the options that SaverEntryArgumentsFor writes anew, with one or two leading dashes.
// For "--speed 70" the number is a separate argument and takesNext becomes true; "--speed=70"
// carries its number, so takesNext becomes false. When the argument is too short or has no dash,
// takesNext is left untouched, so the caller must initialize it.
bool IsValueOption(const std::string& arg, bool* takesNext) {
    if (arg.size() < 2 || arg[0] != '-') {
        return false;
    }
    std::string_view name(arg);
    name.remove_prefix(arg[1] == '-' ? 2 : 1);
    const size_t equals = name.find('=');
    const std::string_view bare = name.substr(0, equals);
    *takesNext =
        equals == std::string_view::npos && (bare == "speed" || bare == "size" || bare == "scheme");
    return bare == "speed" || bare == "size" || bare == "scheme" || bare == "images" ||
           bare == "no-images" || bare == "page-defaults";
}

}  // namespace

std::optional<std::vector<std::string>> FindSaverEntryArguments(std::string_view fileText,
                                                                std::string_view program) {
    std::vector<EntrySpan> entries = SaverEntries(fileText, program);
    if (entries.empty()) {
        return std::nullopt;
    }
    return std::move(entries.front().arguments);
}

std::optional<std::string> ReplaceSaverEntryArguments(std::string_view fileText,
                                                      std::string_view program,
                                                      const std::vector<std::string>& arguments) {
    const std::vector<EntrySpan> entries = SaverEntries(fileText, program);
    if (entries.empty()) {
        return std::nullopt;
    }
    std::string command;
    // Arguments are joined without quoting, so each must be one plain word to be read back as a
    // single argument. An empty list leaves just the program word.
    for (const std::string& argument : arguments) {
        command += " " + argument;
    }
    std::string result;
    size_t copied = 0;
    // The spans are in file order and do not overlap, so one pass is enough: copy up to the end of
    // the program word, add the new arguments, then go on from the end of the old command.
    for (const EntrySpan& entry : entries) {
        result.append(fileText.substr(copied, entry.programEnd - copied));
        result += command;
        copied = entry.commandEnd;
    }
    result.append(fileText.substr(copied));
    return result;
}

bool ApplySaverEntryArguments(const std::vector<std::string>& arguments, SettingsStore& store) {
    const platform::SaverCommand command = platform::ParseSaverCommandLine(arguments, nullptr);
    // The mode is checked before the first write, which is what keeps the store unchanged on
    // failure.
    if (command.mode != platform::SaverMode::DirectWindow &&
        command.mode != platform::SaverMode::FullScreen) {
        return false;
    }
    const platform::SaverOverrides& o = command.overrides;
    ValueTable& values = store.Values;
    // Set ignores absent keys, so the store must already hold the four settings. On an empty table
    // these calls change nothing, yet the result is still true.
    values.Set(kBlobsSpeed, o.Speed(values.Get(kBlobsSpeed)));
    values.Set(kBlobsSize, o.Size(values.Get(kBlobsSize)));
    values.Set(kSelectCubeMap, o.Scheme(values.Get(kSelectCubeMap)));
    values.Set(kShowImages, o.Images(values.Get(kShowImages)));
    return true;
}

std::vector<std::string> SaverEntryArgumentsFor(const std::vector<std::string>& current,
                                                const SettingsStore& store) {
    std::vector<std::string> arguments;
    for (size_t i = 0; i < current.size(); ++i) {
        bool takesNext = false;
        if (IsValueOption(current[i], &takesNext)) {
            // Steps over the option's separate value too. From "-root --speed 70" only "-root" is
            // kept; an option that is last without its value simply ends the loop.
            i += takesNext ? 1 : 0;
        } else {
            arguments.push_back(current[i]);
        }
    }
    // The loop above dropped any earlier copy, so saving repeatedly does not pile this option up.
    arguments.emplace_back("--page-defaults");
    const int speed = store.Values.Get(kBlobsSpeed);
    if (speed != platform::kPageDefaultSpeed) {
        arguments.insert(arguments.end(), {"--speed", std::to_string(speed)});
    }
    const int size = store.Values.Get(kBlobsSize);
    if (size != platform::kPageDefaultSize) {
        arguments.insert(arguments.end(), {"--size", std::to_string(size)});
    }
    const std::string_view scheme = platform::SchemeOptionName(store.Values.Get(kSelectCubeMap));
    if (!scheme.empty()) {
        arguments.insert(arguments.end(), {"--scheme", std::string(scheme)});
    }
    // The picture choice is written out in both states, unlike the speed and size, which are
    // omitted at their defaults.
    arguments.emplace_back(store.Values.Get(kShowImages) != 0 ? "--images" : "--no-images");
    return arguments;
}

std::string XScreenSaverFilePath() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as missing; otherwise the path would point into the root folder.
    if (home == nullptr || *home == '\0') {
        return {};
    }
    return std::string(home) + "/.xscreensaver";
}
