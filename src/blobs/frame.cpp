#include "blobs/frame.h"

#include "blobs/fps_overlay.h"
#include "blobs/frame_damage.h"
#include "blobs/picture_fade.h"
#include "blobs/quads.h"
#include "blobs/user_textures.h"
#include "platform/clock.h"

namespace {

constexpr int kLogoMinWidth = 640;
constexpr int kLogoMinHeight = 480;
constexpr float kLogoMargin = 5.0f;

// The logo's place on the frame; empty where it is not drawn (a client area under 640 x 480).
gfx::Rect LogoRect(const SceneView& view) {
    const gfx::Rect& client = view.clientRect;
    if (client.right - client.left < kLogoMinWidth || client.bottom - client.top < kLogoMinHeight) {
        return gfx::Rect{};
    }
    const int32_t margin = static_cast<int32_t>(kLogoMargin);
    const int32_t bottom = client.bottom - margin;
    return gfx::Rect{margin, bottom - static_cast<int32_t>(view.logoInfo.Height),
                     margin + static_cast<int32_t>(view.logoInfo.Width), bottom};
}

// What this frame clears and presents: all of it, or (FrameDamage) only what can change.
FrameDamage::Plan PlanFrame(const SceneView& view, bool measuring, bool opaqueBackground) {
    if (view.damage == nullptr) {
        FrameDamage::Plan whole;
        whole.clearColor = !opaqueBackground;
        return whole;
    }
    FrameDamage::Content content;
    content.width = view.clientRect.right;
    content.height = view.clientRect.bottom;
    content.litCount = view.effect->LitRects(&content.lit);
    content.overlays[0] = LogoRect(view);
    if (view.fps != nullptr) {
        content.overlays[1] = FpsOverlay::Bounds();
    }
    content.measuring = measuring;
    content.opaqueBackground = opaqueBackground;
    return view.damage->Next(content);
}

// Clears colour (when the plan does) and depth where the plan says.
void ClearFrame(gfx::Device* device, const FrameDamage::Plan& plan, bool color) {
    constexpr gfx::Dword kDepth = gfx::CLEAR_ZBUFFER;
    const gfx::Dword colorFlag = color ? gfx::Dword{gfx::CLEAR_TARGET} : gfx::Dword{0};
    if (plan.whole && plan.depthWhole) {
        device->Clear(0, nullptr, colorFlag | kDepth, 0, 1.0f, 0);
        return;
    }
    if (plan.whole) {
        if (colorFlag != 0) {
            device->Clear(0, nullptr, colorFlag, 0, 1.0f, 0);
        }
        if (plan.depth.count > 0) {
            device->Clear(plan.depth.count, plan.depth.rects, kDepth, 0, 1.0f, 0);
        }
        return;
    }
    if (plan.dirty.count > 0) {
        device->Clear(plan.dirty.count, plan.dirty.rects, colorFlag | kDepth, 0, 1.0f, 0);
    }
}

}  // namespace

int RenderFrame(const SceneView& view, bool measuring) {
    Camera& camera = *view.camera;
    UpdateCamera(camera);
    view.device->SetTransform(gfx::TS_VIEW, &camera.view);
    view.device->SetTransform(gfx::TS_PROJECTION, &camera.projection);

    BlobsEffect& effect = *view.effect;
    if (effect.CanDraw()) {
        MoveBlobs(effect.simulation);
        effect.UpdateBlobVertices(camera.worldView);
        effect.effect->SetMatrix("g_mWorldViewProjection", &camera.worldViewProjection);
        effect.effect->SetMatrix("g_mBlobQuads", &effect.blobQuads);
    }

    DrawFrame(view, measuring);
    return 1;
}

void WarmUpFrame(const SceneView& view) {
    if (view.device == nullptr || view.camera == nullptr || view.effect == nullptr) {
        return;
    }
    // The camera's frame matrices, as the first frame computes them, without turning it.
    Camera camera = *view.camera;
    const float rotation = RotationAccumulator();
    UpdateCamera(camera);
    SetRotationAccumulator(rotation);
    view.device->SetTransform(gfx::TS_VIEW, &camera.view);
    view.device->SetTransform(gfx::TS_PROJECTION, &camera.projection);
    BlobsEffect& effect = *view.effect;
    if (effect.CanDraw()) {
        effect.UpdateBlobVertices(camera.worldView);
        effect.effect->SetMatrix("g_mWorldViewProjection", &camera.worldViewProjection);
        effect.effect->SetMatrix("g_mBlobQuads", &effect.blobQuads);
    }
    const PictureFadeState fade = PictureFade();
    // Presented too: the read-back into the shared image has first-use costs of its own. The
    // frames are black, as every frame of the start-up test. Two: the first frame starts from
    // the device's initial states, every later one from the states a frame leaves behind
    // (sampler addressing, for one), and the compiled code depends on them.
    // The frame-rate overlay is left out: it would count frames that are not the animation's.
    SceneView warm = view;
    warm.fps = nullptr;
    // The picture background is kept from frame to frame: the second frame draws it anew too,
    // as later frames do when the fade's levels or pictures change, and keeps it for the first.
    for (int frame = 0; frame < 2; ++frame) {
        DrawFrame(warm, true);
        PictureFade() = fade;
        if (frame == 0) {
            UserTextures::Instance().GetBackground().Invalidate();
        }
    }
}

void DrawFrame(const SceneView& view, bool measuring) {
    gfx::Device* device = view.device;
    // Opaque pictures overwrite every pixel: no colour clear under them.
    const bool pictures = view.showUserPictures != 0 && PictureBackgroundIsOpaque();
    const FrameDamage::Plan& plan = PlanFrame(view, measuring, pictures);
    ClearFrame(device, plan, plan.clearColor);
    device->BeginScene();
    bool backgroundChanged = false;
    if (view.showUserPictures != 0) {
        // Outside the plan's region the kept back buffer shows last frame's background.
        backgroundChanged =
            DrawPictureBackground(device, view.clientRect, plan.whole ? nullptr : &plan.dirty);
    }
    view.effect->RenderBlobs();
    DrawLogo(view);
    if (view.fps != nullptr) {
        view.fps->Draw(device, static_cast<double>(platform::CounterNow()) /
                                   static_cast<double>(platform::CounterFrequency()));
    }
    view.effect->ReleaseFrameSurfaces();
    // While the start-up test measures, every stage runs but the frame shows black.
    if (measuring) {
        ClearFrame(device, plan, true);
    }
    device->EndScene();
    // A background that changed changes every pixel.
    const bool whole = plan.whole || (pictures && backgroundChanged);
    device->Present(nullptr, nullptr, 0, whole ? nullptr : &plan.dirty);
}

void DrawLogo(const SceneView& view) {
    gfx::Device* device = view.device;
    SetOverlayStates(device, view.logoTexture);

    const gfx::Rect& client = view.clientRect;
    if (client.right - client.left >= kLogoMinWidth &&
        client.bottom - client.top >= kLogoMinHeight) {
        // The logo keeps its own pixel size, its lower left corner 5 pixels from the left
        // and bottom edges. The quad's corners lie on pixel edges, so every pixel samples the
        // middle of its own texel and the logo is copied texel for texel, whatever the filter.
        const float left = kLogoMargin;
        const float bottom = static_cast<float>(client.bottom) - kLogoMargin;
        const QuadRect position{left, bottom, left + static_cast<float>(view.logoInfo.Width),
                                bottom - static_cast<float>(view.logoInfo.Height)};
        DrawTexturedQuad(device, QuadRect{0.0f, 1.0f, 1.0f, 0.0f}, position);
    }
    device->SetRenderState(gfx::RS_ALPHABLENDENABLE, false);
}
