#pragma once

// Decodes the user's pictures beside the render thread: the render thread asks for one
// picture at a time and collects the pixels when they are ready, then makes the texture itself
// (the worker makes no graphics call). One worker per picture set; Stop joins it.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "draw2d/picture_decoder.h"

struct DecodedUserPicture {
    int32_t index = -1;  // the picture's place in the list
    bool decoded = false;
    bool tooCostly = false;  // refused before decoding; `picture` has its own size only
    draw2d::DecodedPicture picture;
};

class PictureWorker {
  public:
    // Decodes the picture at `path` into `out->picture` (out->index is the worker's to set).
    using DecodeFn = void (*)(const std::string& path, unsigned maxWidth, unsigned maxHeight,
                              DecodedUserPicture* out);

    // `decode`: the picture files' decoder (tests give one of their own).
    explicit PictureWorker(DecodeFn decode = &PictureWorker::Decode) : decode_(decode) {}
    ~PictureWorker() { Stop(); }
    PictureWorker(const PictureWorker&) = delete;
    PictureWorker& operator=(const PictureWorker&) = delete;

    // Asks for the picture at `path` (list place `index`), decoded at no more than `maxWidth` x
    // `maxHeight`. False while an earlier request is unfinished or uncollected. The worker
    // starts on the first request; where no thread can be started, the picture is decoded here.
    bool Request(int32_t index, const std::string& path, unsigned maxWidth, unsigned maxHeight);
    // Moves the finished picture into `out`; false while there is none.
    bool Collect(DecodedUserPicture* out);
    // A request is being decoded or waits to be collected.
    bool Busy();

    // Processor work beside the render thread (no graphics call): `work(arg)` runs on the
    // worker's thread before any decode still to start. False while earlier work is
    // unfinished, or where no thread can be started (the caller then does it itself).
    using WorkFn = void (*)(void* arg);
    bool RequestWork(WorkFn work, void* arg);
    // Waits until the work asked for is done, or dropped by Cancel before it began.
    void WaitForWork();

    // Drops what was asked and what is ready, without waiting for a decode under way: that one
    // ends on the worker's thread, its result dropped (the saver's window goes at once when the
    // user comes back, not after a large photo's decode). The next Request, or Stop, waits for
    // it. Work not yet begun is dropped; work under way is waited for by WaitForWork.
    // Afterwards the worker can be asked again.
    void Cancel();
    // Cancel, then waits for the worker's thread to end.
    void Stop();

  private:
    void Run();
    void Join();
    // Starts the thread if need be; false when it cannot be. Called with `mutex_` held.
    bool StartThread(std::unique_lock<std::mutex>& lock);
    static void Decode(const std::string& path, unsigned maxWidth, unsigned maxHeight,
                       DecodedUserPicture* out);

    DecodeFn decode_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable workDone_;
    std::thread thread_;
    bool stopping_ = false;
    bool requested_ = false;  // `path_` waits for the worker
    bool finished_ = false;   // `result_` waits for Collect
    int32_t index_ = -1;
    std::string path_;
    unsigned maxWidth_ = 0, maxHeight_ = 0;
    DecodedUserPicture result_;
    WorkFn work_ = nullptr;  // waits for the worker, or runs
    void* workArg_ = nullptr;
    bool working_ = false;
};
