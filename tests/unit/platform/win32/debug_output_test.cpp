// The debugger output on Windows: what a debugger (or DebugView) shows of the program, the
// only trace a GUI program leaves of a picture it skipped. OutputDebugString reports each line
// as an exception that a debugger takes; a vectored handler sees it the same way.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "blobs/user_textures.h"
#include "platform/win32/wide_string.h"

namespace {

std::string& Seen() {
    static std::string seen;
    return seen;
}

LONG CALLBACK TakeDebugOutput(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD& record = *info->ExceptionRecord;
    constexpr DWORD kWide = 0x4001000A;  // DBG_PRINTEXCEPTION_WIDE_C
    if (record.ExceptionCode == DBG_PRINTEXCEPTION_C && record.NumberParameters >= 2) {
        Seen() += reinterpret_cast<const char*>(record.ExceptionInformation[1]);
        // Windows 10 raises the wide form first, then the narrow one if nobody took it.
    } else if (record.ExceptionCode == kWide && record.NumberParameters >= 2) {
        Seen() += platform::win32::Narrow(
            reinterpret_cast<const wchar_t*>(record.ExceptionInformation[1]));
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

TEST(DebugOutput, APictureThatCannotBeLoadedIsSaidThere) {
    void* handler = AddVectoredExceptionHandler(1, TakeDebugOutput);
    ASSERT_NE(handler, nullptr);
    Seen().clear();
    // Without a device no picture loads: the message is the one of every failed picture.
    EXPECT_FALSE(UserTextures::Instance().AddTexture("C:\\missing\\picture.jpg"));
    RemoveVectoredExceptionHandler(handler);
    EXPECT_EQ(Seen(), "Failed to load texture. UserTextures::AddTexture ()\n");
}

}  // namespace
