// The canvas on a real X11 window (a private Xvfb): off-screen composition copied to the
// window, drawn from another thread over that thread's own X connection.

// GoogleTest comes before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "draw2d/canvas.h"

namespace {

// Xvfb on a display number it picks itself; stopped with the object.
class Xvfb {
  public:
    // Leaves the display name empty when the pipe fails or the server exits without reporting a
    // number; the test checks for that.
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x240x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            // Reached only if execlp fails; _exit ends the child without running the test
            // program's exit handlers.
            _exit(127);
        }
        // With the parent's write end closed, the read below sees end of file if the child dies,
        // instead of blocking for ever.
        close(fds[1]);
        char buf[32] = {};
        ssize_t n = 0, got = 0;
        // The number may come in pieces, so reading goes on to the newline. One byte of the buffer
        // is held back.
        while (got < static_cast<ssize_t>(sizeof buf) - 1 &&
               (n = read(fds[0], buf + got, sizeof buf - 1 - got)) > 0) {
            got += n;
            if (buf[got - 1] == '\n')
                break;
        }
        close(fds[0]);
        // Drops the newline: the three bytes "99\n" become ":99".
        if (got > 0)
            display_ = ":" + std::string(buf, buf + got - 1);
    }
    ~Xvfb() {
        // A failed fork leaves -1, and kill with -1 would signal every process it may reach.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// Colours are masked to 24 bits, so the failure value cannot be mistaken for one.
unsigned long PixelAt(Display* d, Window w, int x, int y) {
    XImage* image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0xDEADBEEF;
    const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

TEST(CanvasWindow, OffScreenFrameCopiedToTheWindowFromAnotherConnection) {
    Xvfb xvfb;
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    Display* d = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(d, nullptr);
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 100, 80, 0, 0,
                                         WhitePixel(d, DefaultScreen(d)));
    XSelectInput(d, w, StructureNotifyMask);
    XMapWindow(d, w);
    for (XEvent e;;) {
        XNextEvent(d, &e);
        if (e.type == MapNotify)
            break;
    }

    // The drawing thread has its own connection, as the render thread does.
    canvas::Result copied = canvas::Result::GenericError;
    // This and the result above start at values the later checks refuse, so a painter that stops
    // early fails them too.
    unsigned width = 0;
    std::thread painter([&] {
        Display* own = XOpenDisplay(xvfb.display().c_str());
        ASSERT_NE(own, nullptr);
        {
            // The inner block destroys the surface and bitmap before their connection is closed.
            canvas::Surface window = canvas::Surface::ForWindow(own, w);
            ASSERT_TRUE(window.IsOk());
            canvas::Bitmap frame = canvas::Bitmap::CreateCompatible(100, 80, window);
            ASSERT_TRUE(frame.IsOk());
            width = frame.Width();
            {
                canvas::Surface off = canvas::Surface::ForBitmap(frame);
                EXPECT_EQ(off.Clear(0xFF000000), canvas::Result::Ok);
                canvas::Bitmap patch = canvas::Bitmap::Create(10, 10);
                canvas::Surface(canvas::Surface::ForBitmap(patch)).Clear(0xFF00FF00);
                // The 10 x 10 green patch is stretched to 40 x 20, covering x 20 to 59 and y 30 to
                // 49.
                EXPECT_EQ(off.DrawImage(patch, canvas::RectF{20, 30, 40, 20}), canvas::Result::Ok);
            }
            copied = window.DrawImage(frame, canvas::RectF{0, 0, 100, 80});
            EXPECT_EQ(window.Flush(), canvas::Result::Ok);
        }
        // The server must have processed the copy before the main thread reads pixels over its own
        // connection, as X orders requests only within one connection.
        XSync(own, False);
        XCloseDisplay(own);
    });
    painter.join();
    EXPECT_EQ(copied, canvas::Result::Ok);
    EXPECT_EQ(width, 100u);
    XSync(d, False);
    // Two opposite corners show that black covers the whole window, which started white. The next
    // two probes lie just inside the patch's corners, and x 61 lies just past its right edge at
    // 60.
    EXPECT_EQ(PixelAt(d, w, 0, 0), 0x000000u);
    EXPECT_EQ(PixelAt(d, w, 99, 79), 0x000000u);
    EXPECT_EQ(PixelAt(d, w, 21, 31), 0x00FF00u);
    EXPECT_EQ(PixelAt(d, w, 58, 48), 0x00FF00u);
    EXPECT_EQ(PixelAt(d, w, 61, 31), 0x000000u);
    XDestroyWindow(d, w);
    XCloseDisplay(d);
}

}  // namespace
