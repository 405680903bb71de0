/*
 * Runs picture decodes and other processor work one at a time on a single thread, started when
 * first needed and asleep between jobs. Requests and results pass through single slots guarded by
 * the mutex, which is released while a decode or work function runs. A picture keeps its slot
 * taken from Request until Collect, and cancelling ends the thread, which the next request joins
 * before starting another.
 */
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
    try {
        path_ = path;
    } catch (const std::bad_alloc&) {
        return false;
    }
    index_ = index;
    maxWidth_ = maxWidth;
    maxHeight_ = maxHeight;
    if (!StartThread(lock)) {
        // No thread: the caller waits for this one picture.
        lock.unlock();
        DecodedUserPicture decoded;
        decode_(path, maxWidth, maxHeight, &decoded);
        decoded.index = index;
        lock.lock();
        result_ = std::move(decoded);
        finished_ = true;
        return true;
    }
    requested_ = true;
    wake_.notify_one();
    return true;
}

bool PictureWorker::StartThread(std::unique_lock<std::mutex>& lock) {
    // The mutex must be free during the join: the old thread takes it again after its decode, and
    // would otherwise never end.
    if (stopping_ && thread_.joinable()) {
        // A cancelled worker: its thread ends once the decode it was in is done.
        lock.unlock();
        Join();
        lock.lock();
    }
    if (thread_.joinable()) {
        return true;
    }
    // Cleared only once the old thread is gone, since that thread reads the flag to know its
    // result must be dropped.
    stopping_ = false;
    try {
        thread_ = std::thread(&PictureWorker::Run, this);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool PictureWorker::RequestWork(WorkFn work, void* arg) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The slot is tested again because StartThread may have released the mutex while joining.
    if (work_ != nullptr || !StartThread(lock) || work_ != nullptr) {
        return false;
    }
    work_ = work;
    workArg_ = arg;
    wake_.notify_one();
    return true;
}

void PictureWorker::WaitForWork() {
    std::unique_lock<std::mutex> lock(mutex_);
    workDone_.wait(lock, [this] { return work_ == nullptr; });
}

bool PictureWorker::Collect(DecodedUserPicture* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!finished_) {
        return false;
    }
    *out = std::move(result_);
    // Moving only copies plain members such as `index` and `decoded`, so they are reset here.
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
    // Work under way keeps its slot, so WaitForWork still waits until Run clears it.
    if (!working_) {
        work_ = nullptr;
        workDone_.notify_all();
    }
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
        // The condition is tested before sleeping, so a request made during a decode is not
        // missed.
        wake_.wait(lock, [this] { return stopping_ || requested_ || work_ != nullptr; });
        if (stopping_) {
            return;
        }
        if (work_ != nullptr) {
            working_ = true;
            lock.unlock();
            work_(workArg_);
            lock.lock();
            working_ = false;
            work_ = nullptr;
            workDone_.notify_all();
            continue;
        }
        const int32_t index = index_;
        // Taken out under the lock, as Cancel may empty `path_` during the decode.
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
        // Both flags change under one lock, so Request finds no gap in which to overwrite the
        // result.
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
