#include "blobs/picture_worker.h"

#include <new>
#include <system_error>
#include <utility>

#include "gfx/loaders.h"

bool PictureWorker::Request(int32_t index, const std::string& path, unsigned maxWidth,
                            unsigned maxHeight) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (requested_ || finished_) {
        return false;
    }
    if (stopping_ && thread_.joinable()) {
        // A cancelled worker: its thread ends once the decode it was in is done.
        lock.unlock();
        Join();
        lock.lock();
    }
    try {
        path_ = path;
    } catch (const std::bad_alloc&) {
        return false;
    }
    index_ = index;
    maxWidth_ = maxWidth;
    maxHeight_ = maxHeight;
    requested_ = true;
    if (!thread_.joinable()) {
        stopping_ = false;
        try {
            thread_ = std::thread(&PictureWorker::Run, this);
        } catch (const std::system_error&) {
            // No thread: the caller waits for this one picture.
            requested_ = false;
            lock.unlock();
            DecodedUserPicture decoded;
            decode_(path, maxWidth, maxHeight, &decoded);
            decoded.index = index;
            lock.lock();
            result_ = std::move(decoded);
            finished_ = true;
            return true;
        }
    }
    wake_.notify_one();
    return true;
}

bool PictureWorker::Collect(DecodedUserPicture* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!finished_) {
        return false;
    }
    *out = std::move(result_);
    result_ = DecodedUserPicture{};
    finished_ = false;
    return true;
}

bool PictureWorker::Busy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requested_ || finished_;
}

void PictureWorker::Cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    requested_ = finished_ = false;
    result_ = DecodedUserPicture{};
    std::string().swap(path_);
    wake_.notify_one();
}

void PictureWorker::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void PictureWorker::Stop() {
    Cancel();
    Join();
}

void PictureWorker::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || requested_; });
        if (stopping_) {
            return;
        }
        const int32_t index = index_;
        const std::string path = std::move(path_);
        const unsigned maxWidth = maxWidth_, maxHeight = maxHeight_;
        lock.unlock();
        DecodedUserPicture decoded;
        decode_(path, maxWidth, maxHeight, &decoded);
        decoded.index = index;
        lock.lock();
        if (stopping_) {
            return;  // cancelled meanwhile: the result is dropped
        }
        requested_ = false;
        result_ = std::move(decoded);
        finished_ = true;
    }
}

void PictureWorker::Decode(const std::string& path, unsigned maxWidth, unsigned maxHeight,
                           DecodedUserPicture* out) {
    out->decoded =
        gfx::DecodePictureFileAtMost(path, maxWidth, maxHeight, &out->picture, &out->tooCostly);
}
