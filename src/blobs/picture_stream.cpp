#include "blobs/picture_stream.h"

#include <algorithm>
#include <new>

#include "blobs/user_textures.h"
#include "gfx/unknown.h"

bool PictureStream::SetPictures(const std::vector<std::string>& paths, unsigned maxWidth,
                                unsigned maxHeight) {
    Clear();
    try {
        paths_ = paths;
        failed_.assign(paths.size(), 0);
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
    maxWidth_ = maxWidth;
    maxHeight_ = maxHeight;
    // The first picture is decoded at once, while the scene is built and the start-up test
    // runs (its frames are black anyway).
    if (!paths_.empty() && worker_.Request(0, paths_[0], maxWidth_, maxHeight_)) {
        requested_ = 0;
    }
    return true;
}

void PictureStream::Clear() {
    // First: nothing is decoded for textures that are about to go. A decode under way is not
    // waited for (its result is dropped), so the saver's window goes at once.
    worker_.Cancel();
    requested_ = -1;
    ReleaseUpload();
    for (Held& held : held_) {
        gfx::SafeRelease(held.texture);
        held.index = -1;
    }
    std::vector<std::string>().swap(paths_);
    std::vector<uint8_t>().swap(failed_);
}

gfx::Texture* PictureStream::Texture(int32_t index) const {
    for (const Held& held : held_) {
        if (held.index == index && held.texture != nullptr) {
            return held.texture;
        }
    }
    return nullptr;
}

bool PictureStream::PairAfter(uint32_t next, uint32_t* turnedCurrent, uint32_t* turnedNext) const {
    if (next >= paths_.size()) {
        return false;
    }
    const int32_t after = Following(static_cast<int32_t>(next));
    if (after < 0) {
        return false;
    }
    *turnedCurrent = next;
    *turnedNext = static_cast<uint32_t>(after);
    return true;
}

int PictureStream::HeldTextures() const {
    return static_cast<int>(std::count_if(std::begin(held_), std::end(held_),
                                          [](const Held& h) { return h.texture != nullptr; }));
}

bool PictureStream::Loading() {
    return requested_ >= 0 || upload_.texture != nullptr;
}

int32_t PictureStream::Following(int32_t index) const {
    const auto count = static_cast<int32_t>(paths_.size());
    for (int32_t step = 1; step <= count; ++step) {
        const int32_t place = (index + step) % count;
        if (!Failed(place)) {
            return place;
        }
    }
    return -1;
}

void PictureStream::ReleaseUpload() {
    gfx::SafeRelease(upload_.surface);
    gfx::SafeRelease(upload_.texture);
    upload_.decoded = DecodedUserPicture{};
    upload_.rowsDone = 0;
}

void PictureStream::TakeDecoded(gfx::Device* device) {
    if (requested_ < 0 || upload_.texture != nullptr) {
        return;
    }
    DecodedUserPicture decoded;
    if (!worker_.Collect(&decoded)) {
        return;
    }
    requested_ = -1;
    const draw2d::DecodedPicture& picture = decoded.picture;
    gfx::Texture* texture = nullptr;
    gfx::Surface* surface = nullptr;
    const bool made = decoded.decoded && picture.width != 0 && picture.height != 0 &&
                      device->CreateTexture(picture.width, picture.height, 1, 0, gfx::FMT_A8R8G8B8,
                                            gfx::POOL_DEFAULT, &texture, nullptr) &&
                      texture->GetSurfaceLevel(0, &surface);
    if (!made) {
        gfx::SafeRelease(texture);
        Fail(decoded);
        return;
    }
    upload_.decoded = std::move(decoded);
    upload_.texture = texture;
    upload_.surface = surface;
    upload_.rowsDone = 0;
}

void PictureStream::UploadBand(gfx::Device* device) {
    if (upload_.texture == nullptr) {
        return;
    }
    const draw2d::DecodedPicture& picture = upload_.decoded.picture;
    const size_t pitch = static_cast<size_t>(picture.width) * 4;
    const auto band = static_cast<unsigned>(std::max<size_t>(1, kUploadBandBytes / pitch));
    const unsigned rows = std::min(band, picture.height - upload_.rowsDone);
    if (!device->WriteSurfaceRows(upload_.surface, upload_.rowsDone, rows,
                                  picture.pixels.data() + upload_.rowsDone * pitch,
                                  static_cast<unsigned>(pitch))) {
        Fail(upload_.decoded);
        ReleaseUpload();
        return;
    }
    upload_.rowsDone += rows;
    if (upload_.rowsDone < picture.height) {
        return;
    }
    // Complete: into a free place (Want keeps one free for it).
    for (Held& held : held_) {
        if (held.texture == nullptr) {
            held.index = upload_.decoded.index;
            held.texture = upload_.texture;
            upload_.texture = nullptr;
            break;
        }
    }
    ReleaseUpload();
}

void PictureStream::Fail(const DecodedUserPicture& failed) {
    const std::string& path = paths_[static_cast<size_t>(failed.index)];
    const draw2d::DecodedPicture& picture = failed.picture;
    LogFailedPicture(path, failed.tooCostly, picture.pictureWidth, picture.pictureHeight, maxWidth_,
                     maxHeight_);
    SayPictureNotLoaded();
    // Told once for each path, however often the list names it: every place of the same path
    // is left out with it.
    for (size_t place = 0; place < paths_.size(); ++place) {
        if (paths_[place] == path) {
            failed_[place] = 1;
        }
    }
}

void PictureStream::Want(const int32_t (&wanted)[3]) {
    const auto isWanted = [&](int32_t index) {
        return index >= 0 &&
               std::find(std::begin(wanted), std::end(wanted), index) != std::end(wanted);
    };
    for (Held& held : held_) {
        if (held.texture != nullptr && !isWanted(held.index)) {
            gfx::SafeRelease(held.texture);
            held.index = -1;
        }
    }
    if (upload_.texture != nullptr && !isWanted(upload_.decoded.index)) {
        ReleaseUpload();
    }
    if (requested_ >= 0 || upload_.texture != nullptr) {
        return;  // one picture at a time
    }
    for (int32_t index : wanted) {
        if (index >= 0 && !Failed(index) && !IsHeld(index)) {
            if (worker_.Request(index, paths_[static_cast<size_t>(index)], maxWidth_, maxHeight_)) {
                requested_ = index;
            }
            return;
        }
    }
}

int32_t PictureStream::CurrentOf(const PictureFadeState& fade) const {
    if (paths_.empty()) {
        return -1;
    }
    const auto count = static_cast<uint32_t>(paths_.size());
    const auto current =
        static_cast<int32_t>(fade.currentPicture < count ? fade.currentPicture : 0);
    return Failed(current) ? Following(current) : current;
}

bool PictureStream::ShowsPicture(const PictureFadeState& fade) const {
    const int32_t current = CurrentOf(fade);
    return current >= 0 && IsHeld(current);
}

BackgroundKey PictureStream::Step(gfx::Device* device, PictureFadeState& fade) {
    BackgroundKey key;
    if (paths_.empty()) {
        return key;
    }
    // A picture that arrives during this frame is shown from the next: the frame was planned
    // (cleared or not) on what was there at its start.
    const bool shown = ShowsPicture(fade);
    TakeDecoded(device);
    UploadBand(device);

    const auto count = static_cast<uint32_t>(paths_.size());
    // A list shorter than the one the fade last went through starts again from its first.
    if (fade.currentPicture >= count) {
        fade.currentPicture = 0;
    }
    if (fade.nextPicture >= count) {
        fade.nextPicture = 0;
    }
    auto current = static_cast<int32_t>(fade.currentPicture);
    auto next = static_cast<int32_t>(fade.nextPicture);
    if (Failed(current)) {
        current = Following(current);
        if (current < 0) {
            Want({-1, -1, -1});
            return key;  // no picture loads
        }
    }
    if (Failed(next) || next == current) {
        next = Following(current);
    }
    fade.currentPicture = static_cast<uint32_t>(current);
    fade.nextPicture = static_cast<uint32_t>(next);
    const int32_t after = Following(next);
    Want({current, next, after});

    if (!shown || !IsHeld(current)) {
        return key;  // the first picture is still on its way: the frame's black
    }
    key.current = fade.currentPicture;
    key.next = key.current;
    if (next == current) {
        key.count = 1;  // the only picture that loads stands still
        return key;
    }
    key.count = 2;
    if (!IsHeld(next)) {
        // The picture fading in is on its way: the fade waits, the other shown at its level.
        key.outLevel = FadeOutLevel(fade.fade);
        return key;
    }
    // The fade's own step (picture_fade.h); at its end the pair turns to (next, after), and
    // waits at the end while `after` is still on its way (almost only `next` shows then).
    const float advanced = fade.fade + 0.001f;
    if (advanced < 1.0f) {
        fade.fade = advanced;
    } else if (IsHeld(after)) {
        fade = PictureFadeState{static_cast<uint32_t>(next), static_cast<uint32_t>(after), 0.0f};
    }
    key.current = fade.currentPicture;
    key.next = fade.nextPicture;
    key.outLevel = FadeOutLevel(fade.fade);
    key.inLevel = FadeInLevel(fade.fade);
    return key;
}
