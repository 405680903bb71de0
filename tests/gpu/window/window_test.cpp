// Window on a headless device: the log of Create, its failures, and releasing what an
// earlier Create built.

#include <gtest/gtest.h>

#include "build_config.h"
#include "log_file.h"
#include "resources/zip_reader.h"
#include "shell/window.h"

namespace window_test {
namespace {

// Gives each test an unbuilt Window and checks afterwards that the number of live graphics objects
// is back where it began.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The backend is chosen before any window or device exists, and the count is taken before
        // the test creates anything.
        gfx::SetBackend(gfx::Backend::Headless);
        baseline_ = gfx::LiveObjectCount();
    }
    void TearDown() override {
        // The order matters: the window lets go of its device first, then the native windows go,
        // and the objects are counted last.
        window_.Release();
        // The limits belong to the whole process, so a test that lowers them must not affect the
        // next.
        gfx::SetCapLimits({});
        for (platform::NativeWindow id : ids_)
            gfx::DestroyHeadlessWindow(id);
        EXPECT_EQ(gfx::LiveObjectCount(), baseline_) << "graphics objects left";
    }
    // Remembers each id so that TearDown can destroy it, whatever the test does with it.
    platform::NativeWindow NewWindow(int w, int h) {
        ids_.push_back(gfx::CreateHeadlessWindow(w, h));
        return ids_.back();
    }

    Window window_;
    std::vector<platform::NativeWindow> ids_;
    // The live object count before the test, which need not be zero.
    int baseline_ = 0;
};

// How a headless window presents. Linux gives the software driver's drawing to the render
// thread; Windows leaves the driver's threads to the driver, and says nothing of them.
#ifdef _WIN32
constexpr const char* kOffScreenPresentation = "off screen, not paced";
#else
constexpr const char* kOffScreenPresentation = "off screen, not paced, render thread draws";
#endif

TEST_F(WindowTest, CreateWritesItsEntriesInOrderAndSetsTheStates) {
    LogFile log("window_create");
    ASSERT_TRUE(window_.Create(NewWindow(320, 200)));
    const std::string renderer = window_.device->GetPresentationInfo().renderer;
    EXPECT_FALSE(renderer.empty());
    // Compares the whole list, so a missing, extra or reordered entry fails. The renderer text
    // comes from the device because it differs between machines.
    EXPECT_EQ(log.Messages(), CreateEntries(320, 200, kOffScreenPresentation, renderer));
    EXPECT_EQ(window_.clientRect.right, 320);
    EXPECT_EQ(window_.clientRect.bottom, 200);
    ASSERT_NE(window_.device, nullptr);
    EXPECT_EQ(window_.device->GetBackBufferWidth(), 320u);
    ASSERT_NE(window_.font, nullptr);
    EXPECT_EQ(window_.font->GetFaceName(), "Tahoma Полужирный");
    EXPECT_EQ(window_.font->GetHeight(), 14);
    EXPECT_EQ(window_.font->GetWeight(), 700u);
    const std::pair<gfx::RenderState, gfx::Dword> states[] = {
        {gfx::RS_LIGHTING, 0}, {gfx::RS_CULLMODE, gfx::CULL_NONE}, {gfx::RS_ZENABLE, 0}};
    for (const auto& [state, want] : states) {
        // 99 is none of the expected values, so a query that leaves the variable untouched is
        // noticed.
        gfx::Dword value = 99;
        window_.device->GetRenderState(state, &value);
        EXPECT_EQ(value, want) << state;
    }
    for (gfx::SamplerState s : {gfx::SAMP_MINFILTER, gfx::SAMP_MAGFILTER, gfx::SAMP_MIPFILTER}) {
        gfx::Dword value = 99;
        window_.device->GetSamplerState(0, s, &value);
        EXPECT_EQ(value, gfx::TEXF_NONE);
    }
}

TEST_F(WindowTest, DeviceWithoutVertexProcessingStopsAfterTheDirect3DEntry) {
    LogFile log("window_novp");
    gfx::SetCapLimits({-1, true, false});
    EXPECT_FALSE(window_.Create(NewWindow(64, 64)));
    // The full list is cut to its first three entries: separator, window rectangle and the
    // Direct3DCreate9 line. The presentation and renderer strings can be empty because their entry
    // is cut off.
    auto entries = CreateEntries(64, 64, "", "");
    entries.resize(3);
    EXPECT_EQ(log.Messages(), entries);
    // TearDown's Release has to free this object, and the count there confirms it.
    EXPECT_NE(window_.direct3D, nullptr) << "kept until Release";
    EXPECT_EQ(window_.device, nullptr);
}

TEST_F(WindowTest, WindowThatIsGoneFailsAfterTheSeparator) {
    LogFile log("window_gone");
    const platform::NativeWindow id = NewWindow(64, 64);
    // The id stays in ids_, so TearDown destroys it a second time, which has to be harmless.
    gfx::DestroyHeadlessWindow(id);
    EXPECT_FALSE(window_.Create(id));
    EXPECT_FALSE(window_.Create(0));
    // One separator from each of the two failed calls: the destroyed window and id 0 both stop
    // before the rectangle is logged.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{kSeparator, kSeparator}));
    EXPECT_EQ(window_.direct3D, nullptr);
}

// A second Create (a preview opened again) releases the first device and all it carried.
TEST_F(WindowTest, CreateAgainReleasesTheFirstDeviceFirst) {
    LogFile log("window_twice");
    // The reader is shared by the whole process and may be open already; the archive is opened
    // here just when it is not.
    ASSERT_TRUE(WorkSpace::ZipReader::Instance().IsOpen() ||
                WorkSpace::ZipReader::Instance().Open(BLOBS_PRODUCT_DIR "/DRVResource.dat",
                                                      BLOBS_ARCHIVE_PASSWORD));
    ASSERT_TRUE(window_.Create(NewWindow(640, 480)));
    // The count with a bare device, before Init adds the logo and the rest. The second Create has
    // to come back to this number.
    const int afterCreate = gfx::LiveObjectCount();
    ASSERT_TRUE(window_.Init());
    EXPECT_GT(window_.logoInfo.Width, 0u);
    EXPECT_GT(gfx::LiveObjectCount(), afterCreate);
    gfx::Device* first = window_.device;
    // A reference of the test's own keeps the first device alive past the second Create, so its
    // count can still be asked for. A result of 0 below means this reference was the last one.
    first->AddRef();
    ASSERT_TRUE(window_.Create(NewWindow(200, 100)));
    EXPECT_EQ(first->Release(), 0u) << "the window no longer held the first device";
    EXPECT_EQ(window_.logoTexture, nullptr);
    EXPECT_EQ(gfx::LiveObjectCount(), afterCreate);
    EXPECT_EQ(window_.device->GetBackBufferWidth(), 200u);
    const auto messages = log.Messages();
    // Two successful creations of eight entries each, with nothing from Init between them. Index 8
    // is the second group's separator, so index 9 is its rectangle.
    ASSERT_EQ(messages.size(), 16u);
    EXPECT_EQ(messages[9], "Window rect: [0,0-200,100]");
}

TEST_F(WindowTest, LogoMissingFromTheArchiveFailsInit) {
    ASSERT_TRUE(window_.Create(NewWindow(64, 64)));
    WorkSpace::ZipReader reader;  // never opened: every entry is missing
    // Init takes the reader as an argument here, so the shared archive reader plays no part in the
    // result.
    EXPECT_FALSE(window_.Init(reader));
    EXPECT_EQ(window_.logoTexture, nullptr);
}

TEST_F(WindowTest, SceneViewCarriesWhatTheFrameReads) {
    ASSERT_TRUE(window_.Create(NewWindow(64, 48)));
    // Set after Create and before the view is taken, to show that the view picks up the current
    // value.
    window_.ShowUserPictures = 1;
    const SceneView view = window_.GetSceneView();
    EXPECT_EQ(view.device, window_.device);
    // Camera and effect are pointers into the window itself, so a view is valid no longer than its
    // window.
    EXPECT_EQ(view.camera, &window_.camera);
    EXPECT_EQ(view.effect, &window_.blobsEffect);
    EXPECT_EQ(view.clientRect.bottom, 48);
    EXPECT_EQ(view.showUserPictures, 1);
}

}  // namespace
}  // namespace window_test
