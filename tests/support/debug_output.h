#pragma once

// What the program writes to the debugger output while a test runs, on every platform. On
// Linux that output is standard error. On Windows it is OutputDebugString, which reports each
// line as an exception that a debugger takes; a vectored handler sees it the same way, from
// every thread of the process (a GUI program has no standard error to capture).

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>

#include <mutex>

#include "platform/win32/wide_string.h"
#endif

namespace test_support {

// Captures from its construction until Text() is called (once) or it goes.
class DebugOutputCapture {
  public:
#ifdef _WIN32
    DebugOutputCapture() {
        std::lock_guard<std::mutex> lock(Mutex());
        Seen().clear();
        handler_ = AddVectoredExceptionHandler(1, Take);
        EXPECT_NE(handler_, nullptr);
    }
    ~DebugOutputCapture() {
        Stop();
    }
    std::string Text() {
        Stop();
        std::lock_guard<std::mutex> lock(Mutex());
        return Seen();
    }

  private:
    void Stop() {
        if (handler_ != nullptr)
            RemoveVectoredExceptionHandler(handler_);
        handler_ = nullptr;
    }
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::string& Seen() {
        static std::string seen;
        return seen;
    }
    static LONG CALLBACK Take(EXCEPTION_POINTERS* info) {
        const EXCEPTION_RECORD& record = *info->ExceptionRecord;
        constexpr DWORD kWide = 0x4001000A;  // DBG_PRINTEXCEPTION_WIDE_C
        if (record.ExceptionCode == DBG_PRINTEXCEPTION_C && record.NumberParameters >= 2) {
            std::lock_guard<std::mutex> lock(Mutex());
            Seen() += reinterpret_cast<const char*>(record.ExceptionInformation[1]);
        } else if (record.ExceptionCode == kWide && record.NumberParameters >= 2) {
            // Windows 10 raises the wide form first, then the narrow one if nobody took it.
            std::lock_guard<std::mutex> lock(Mutex());
            Seen() += platform::win32::Narrow(
                reinterpret_cast<const wchar_t*>(record.ExceptionInformation[1]));
            return EXCEPTION_CONTINUE_EXECUTION;
        }
        return EXCEPTION_CONTINUE_SEARCH;
    }
    void* handler_ = nullptr;
#else
    DebugOutputCapture() {
        ::testing::internal::CaptureStderr();
    }
    ~DebugOutputCapture() {
        Text();
    }
    std::string Text() {
        if (!capturing_)
            return text_;
        capturing_ = false;
        text_ = ::testing::internal::GetCapturedStderr();
        return text_;
    }

  private:
    bool capturing_ = true;
    std::string text_;
#endif
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;
};

}  // namespace test_support
