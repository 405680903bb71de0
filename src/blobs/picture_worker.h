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
    PictureWorker() = default;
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

    // Ends the worker: a decode under way is finished first (a decode is bounded by its cost
    // budget), its result dropped. Afterwards the worker can be asked again.
    void Stop();

  private:
    void Run();
    static void Decode(const std::string& path, unsigned maxWidth, unsigned maxHeight,
                       DecodedUserPicture* out);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool stopping_ = false;
    bool requested_ = false;  // `path_` waits for the worker
    bool finished_ = false;   // `result_` waits for Collect
    int32_t index_ = -1;
    std::string path_;
    unsigned maxWidth_ = 0, maxHeight_ = 0;
    DecodedUserPicture result_;
};
