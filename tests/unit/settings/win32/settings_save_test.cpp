// Saving the settings file on Windows: the file is never missing or partial, whenever the
// saving process is killed; a temporary file that a cut-short save left never blocks a later
// save and is removed by it; and while the file itself is missing, the last whole save in such
// a temporary file is what a reader gets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_replace.h"
#include "save_stores.h"
#include "support/win32/scratch.h"
#include "settings/settings_file.h"

namespace {

using namespace win32test;

std::string Temporary(const std::string& settings, unsigned long pid, unsigned long n) {
    return settings + "." + std::to_string(pid) + "-" + std::to_string(n) + ".tmp";
}

// A process id that no running process has (ids are multiples of four).
unsigned long EndedProcessId() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    wchar_t line[] = L"cmd.exe /c exit";
    if (!CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        return 0xFFFFFFF0;
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return process.dwProcessId;
}

TEST(SettingsSave, LeftoversNeverBlockASaveAndAreRemovedByIt) {
    ScratchFolder dir;
    const std::string settings = dir.path() + "Blobs.scr.settings";
    const unsigned long me = GetCurrentProcessId();
    const unsigned long ended = EndedProcessId();
    const std::string whole = FormatSettingsText(SaveStore(1));
    // What cut-short saves leave: of this process's id as an earlier process had it (under
    // Wine the first process of a session always has the same id), and of an ended process.
    const std::vector<std::string> stale = {Temporary(settings, me, 0), Temporary(settings, me, 1),
                                            Temporary(settings, ended, 0),
                                            Temporary(settings, ended, 4294967295ul)};
    for (const std::string& path : stale)
        ASSERT_TRUE(WriteAll(path, whole.substr(0, whole.size() / 2)));
    // Last written before this process started, so that they cannot be one of its saves.
    FILETIME old{};
    SYSTEMTIME longAgo{2001, 1, 1, 1, 0, 0, 0, 0};
    SystemTimeToFileTime(&longAgo, &old);
    for (const std::string& path : stale) {
        HANDLE file = CreateFileW(Widen(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        SetFileTime(file, &old, &old, &old);
        CloseHandle(file);
    }
    // Not ours, or a save of this process that is still going on: they stay.
    const std::vector<std::string> kept = {settings + ".bak", settings + ".1-x.tmp",
                                           dir.path() + "Other.scr.settings.8-0.tmp",
                                           Temporary(settings, me, 77)};
    for (const std::string& path : kept)
        ASSERT_TRUE(WriteAll(path, "x"));

    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        ASSERT_TRUE(WriteSettingsFile(SaveStore(save), settings));
        SettingsStore read;
        ASSERT_TRUE(ReadSettingsFile(read, settings));
        EXPECT_TRUE(SameStore(read, SaveStore(save)));
        std::vector<std::string> left = FilesIn(dir.path());
        std::vector<std::string> expected = {"Blobs.scr.settings"};
        for (const std::string& path : kept)
            expected.push_back(path.substr(dir.path().size()));
        std::sort(left.begin(), left.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
    }
}

TEST(SettingsSave, MissingFileReadsTheNewestWholeSaveLeftBehind) {
    const std::string first = FormatSettingsText(SaveStore(0));
    const std::string second = FormatSettingsText(SaveStore(1));
    const std::string cut = second.substr(0, second.size() - 1);  // the last line end missing
    const std::string unterminated = second.substr(0, second.size() - 3);  // "SelectCubeMap "
    const struct {
        const char* what;
        const char* file;                      // null: no settings file
        std::vector<std::string> temporaries;  // oldest first
        int expected;                          // the store read: 0, 1, or -1 for the defaults
    } cases[] = {
        {"only a whole save", nullptr, {second}, 1},
        {"the newest whole one", nullptr, {first, second}, 1},
        {"a cut newer one passed over", nullptr, {first, cut}, 0},
        {"a save cut inside its last value", nullptr, {unterminated}, -1},
        {"an empty one", nullptr, {std::string()}, -1},
        {"the file itself wins", "#Picture Info _ begin\r\n#Picture Info _ end\r\n", {second}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        const std::string settings = dir.path() + "Blobs.scr.settings";
        if (c.file != nullptr) {
            ASSERT_TRUE(WriteAll(settings, c.file));
        }
        unsigned long n = 0;
        for (const std::string& text : c.temporaries) {
            const std::string path = Temporary(settings, 32, n++);
            ASSERT_TRUE(WriteAll(path, text));
            // Written one after another, a second apart on the clock.
            HANDLE file = CreateFileW(Widen(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
            FILETIME when{};
            SYSTEMTIME t{2020, 1, 3, 1, 0, 0, static_cast<WORD>(n), 0};
            SystemTimeToFileTime(&t, &when);
            SetFileTime(file, &when, &when, &when);
            CloseHandle(file);
        }
        SettingsStore read;
        SettingsStore defaults;
        defaults.Values.ResetToDefaults();
        const bool found = ReadSettingsFile(read, settings);
        EXPECT_EQ(found, c.expected >= 0 || c.file != nullptr);
        EXPECT_TRUE(SameStore(read, c.expected < 0 ? defaults : SaveStore(c.expected)));
    }
}

// The saving process killed at many moments of its saves, as by the task manager or a power
// cut: every time, the file is there and holds one of the two stores whole. The next save of
// another process then leaves nothing behind.
TEST(SettingsSave, KillsAtManyMomentsNeverLoseTheFile) {
    ScratchFolder dir;
    const std::string settings = dir.path() + "Blobs.scr.settings";
    ASSERT_TRUE(WriteSettingsFile(SaveStore(0), settings));
    const std::wstring eventName =
        L"Local\\blobs-save-loop-" + std::to_wstring(GetCurrentProcessId());
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    ASSERT_NE(started, nullptr);
    std::wstring line = L"\"" + Widen(platform::ProgramFolder()) + L"settings_save_loop.exe\" \"" +
                        Widen(settings) + L"\" " + eventName;
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    constexpr int kKills = 40;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        ResetEvent(started);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        std::vector<wchar_t> command(line.begin(), line.end());
        command.push_back(L'\0');
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &process));
        const HANDLE waits[2] = {started, process.hProcess};
        ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, 120000), WAIT_OBJECT_0);
        // 0 to about 40 ms into the saves, spread by a step that is prime to the range.
        LARGE_INTEGER begin{}, now{};
        QueryPerformanceCounter(&begin);
        const double delay = (kill * 7919 % 40000) / 1e6;
        do {
            QueryPerformanceCounter(&now);
        } while (static_cast<double>(now.QuadPart - begin.QuadPart) / frequency.QuadPart < delay);
        TerminateProcess(process.hProcess, 9);
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD exitCode = 0;
        GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        EXPECT_EQ(exitCode, 9u) << "a save failed";

        SettingsStore read;
        ASSERT_TRUE(ReadSettingsFile(read, settings));
        EXPECT_TRUE(SameStore(read, SaveStore(0)) || SameStore(read, SaveStore(1)));
    }
    CloseHandle(started);
    ASSERT_TRUE(WriteSettingsFile(SaveStore(1), settings));
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"Blobs.scr.settings"});
}

}  // namespace
