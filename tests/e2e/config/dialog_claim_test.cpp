// The one-dialog-per-file claim between two X connections of a private Xvfb: a second start
// raises a holder that stays and opens its own dialog when the holder lets go instead.

#include <gtest/gtest.h>
#include <poll.h>

// After gtest: Xlib's macros (None, Bool) would break its templates.
#include "config/gtk/dialog_claim.h"

#include <string>
#include <thread>

#include "../gfx/xvfb_server.h"

namespace {

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new gfx_test::XvfbServer);

const std::string kSettings = "/tmp/blobs_claim_test_" + std::to_string(getpid()) + ".settings";

// What the holding dialog does when a later start asks whether it stays.
enum class HolderAnswer { Stays, LetsGo, WindowGoes };

// One connection with an unmapped window, as a dialog that is minimised or not yet shown.
struct Client {
    Client() : display(XOpenDisplay(nullptr)) {
        if (display != nullptr) {
            window =
                XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
            XSync(display, False);
        }
    }
    ~Client() {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
    Display* display;
    Window window = None;
};

Window ClaimOwner(Display* display) {
    return XGetSelectionOwner(
        display, XInternAtom(display, config::DialogClaimName(kSettings).c_str(), False));
}

// Serves the holder's side until the first question, answering it as `answer` says.
void ServeOneQuestion(Client* holder, HolderAnswer answer) {
    for (int i = 0; i < 3000; ++i) {  // a fail-safe for a question that never comes
        while (XPending(holder->display) > 0) {
            XEvent event;
            XNextEvent(holder->display, &event);
            if (event.type != SelectionRequest) {
                continue;
            }
            switch (answer) {
                case HolderAnswer::Stays:
                    EXPECT_TRUE(config::AnswerClaimQuery(holder->display, event));
                    break;
                case HolderAnswer::LetsGo:
                    config::ReleaseClaim(holder->display, holder->window, kSettings);
                    break;
                case HolderAnswer::WindowGoes:
                    XDestroyWindow(holder->display, holder->window);
                    XSync(holder->display, False);
                    break;
            }
            return;
        }
        pollfd connection{ConnectionNumber(holder->display), POLLIN, 0};
        poll(&connection, 1, 10);
    }
    ADD_FAILURE() << "the second start never asked the holder";
}

TEST(DialogClaimTest, FirstStartTakesTheClaimAndTheOwnerCanLetGo) {
    Client first, other;
    ASSERT_NE(first.display, nullptr);
    ASSERT_TRUE(config::ClaimOrRaise(first.display, first.window, kSettings));
    EXPECT_EQ(ClaimOwner(other.display), first.window);
    // Only the owner's release counts: another window's leaves the claim where it is.
    config::ReleaseClaim(other.display, other.window, kSettings);
    EXPECT_EQ(ClaimOwner(other.display), first.window);
    config::ReleaseClaim(first.display, first.window, kSettings);
    EXPECT_EQ(ClaimOwner(other.display), static_cast<Window>(None));
}

TEST(DialogClaimTest, SecondStartRaisesAHolderThatStaysAndOpensItsOwnWhenTheHolderGoes) {
    struct Case {
        const char* name;
        HolderAnswer answer;
        bool secondOpens;
    };
    const Case cases[] = {
        {"holder stays", HolderAnswer::Stays, false},
        {"holder closing lets the claim go", HolderAnswer::LetsGo, true},
        {"holder's window destroyed", HolderAnswer::WindowGoes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client holder, second;
        ASSERT_NE(holder.display, nullptr);
        ASSERT_TRUE(config::ClaimOrRaise(holder.display, holder.window, kSettings));
        std::thread serving(ServeOneQuestion, &holder, c.answer);
        const bool opens = config::ClaimOrRaise(second.display, second.window, kSettings);
        serving.join();
        EXPECT_EQ(opens, c.secondOpens);
        EXPECT_EQ(ClaimOwner(second.display), c.secondOpens ? second.window : holder.window);
        if (!c.secondOpens) {
            XWindowAttributes attributes;
            ASSERT_NE(XGetWindowAttributes(second.display, holder.window, &attributes), 0);
            EXPECT_EQ(attributes.map_state, IsViewable);  // brought back to the front
        }
        config::ReleaseClaim(second.display, second.window, kSettings);
        config::ReleaseClaim(holder.display, holder.window, kSettings);
    }
}

}  // namespace

int main(int argc, char** argv) {
    XInitThreads();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
