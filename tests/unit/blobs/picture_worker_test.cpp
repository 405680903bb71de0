#include "blobs/picture_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

// A decoder that holds each decode until the test lets it go, so the test decides when a
// decode ends. A decode let go after the worker was cancelled shows the cancel did not wait.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int begun = 0;
    bool open = false;
    bool heldTooLong = false;  // a decode was never let go (a cancel that waited for it)

    void WaitBegun(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return begun >= count; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
};
Gate* gate = nullptr;

void GatedDecode(const std::string& path, unsigned, unsigned, DecodedUserPicture* out) {
    std::unique_lock<std::mutex> lock(gate->mutex);
    ++gate->begun;
    gate->changed.notify_all();
    // Generous: only a worker that waits for this decode keeps it from being let go.
    if (!gate->changed.wait_for(lock, std::chrono::seconds(20), [] { return gate->open; })) {
        gate->heldTooLong = true;
    }
    out->decoded = true;
    out->picture.width = out->picture.height = 1;
    out->picture.pixels.assign(4, static_cast<uint8_t>(path.size()));
}

class PictureWorkerTest : public ::testing::Test {
  protected:
    PictureWorkerTest() { gate = &gate_; }
    ~PictureWorkerTest() override { gate = nullptr; }

    // Waits for the next result.
    static DecodedUserPicture Next(PictureWorker& worker) {
        DecodedUserPicture out;
        while (!worker.Collect(&out)) {
            std::this_thread::yield();
        }
        return out;
    }

    Gate gate_;
};

TEST_F(PictureWorkerTest, CancelDoesNotWaitForTheDecodeAndItsResultIsNeverCollected) {
    PictureWorker worker(&GatedDecode);
    ASSERT_TRUE(worker.Request(3, "first.png", 64, 64));
    gate_.WaitBegun(1);
    worker.Cancel();  // returns while the decode is held
    EXPECT_FALSE(worker.Busy());
    gate_.Open();
    EXPECT_FALSE(gate_.heldTooLong) << "Cancel waited for the decode under way";

    // Asked again: only the new picture comes, never the cancelled one.
    ASSERT_TRUE(worker.Request(5, "second-picture.png", 64, 64));
    const DecodedUserPicture got = Next(worker);
    EXPECT_EQ(got.index, 5);
    EXPECT_EQ(got.picture.pixels.at(0), std::string("second-picture.png").size());
    DecodedUserPicture none;
    EXPECT_FALSE(worker.Collect(&none));
    worker.Stop();
    EXPECT_FALSE(worker.Busy());
}

TEST_F(PictureWorkerTest, OneRequestAtATimeAndStopEndsTheThread) {
    gate_.Open();
    PictureWorker worker(&GatedDecode);
    ASSERT_TRUE(worker.Request(0, "a.png", 8, 8));
    EXPECT_FALSE(worker.Request(1, "b.png", 8, 8)) << "the first is unfinished or uncollected";
    EXPECT_EQ(Next(worker).index, 0);
    ASSERT_TRUE(worker.Request(1, "b.png", 8, 8));
    EXPECT_EQ(Next(worker).index, 1);
    worker.Stop();
    // Stopped, it can be asked again.
    ASSERT_TRUE(worker.Request(2, "c.png", 8, 8));
    EXPECT_EQ(Next(worker).index, 2);
}

// Work that records the thread it ran on, held by the gate like a decode.
struct HeldWork {
    std::thread::id ranOn;
    bool done = false;
};
void RunHeldWork(void* arg) {
    DecodedUserPicture ignored;
    GatedDecode("work", 0, 0, &ignored);  // held like a decode
    auto* work = static_cast<HeldWork*>(arg);
    work->ranOn = std::this_thread::get_id();
    work->done = true;
}

TEST_F(PictureWorkerTest, WorkRunsBesideTheCallerAndIsWaitedForEvenWhenCancelled) {
    PictureWorker worker(&GatedDecode);
    HeldWork work;
    ASSERT_TRUE(worker.RequestWork(&RunHeldWork, &work));
    gate_.WaitBegun(1);
    EXPECT_FALSE(worker.RequestWork(&RunHeldWork, &work)) << "the first is unfinished";
    worker.Cancel();  // the work under way still uses the caller's memory
    std::thread opener([this] { gate_.Open(); });
    worker.WaitForWork();
    opener.join();
    EXPECT_TRUE(work.done) << "WaitForWork returned before the work under way ended";
    EXPECT_NE(work.ranOn, std::this_thread::get_id());
    worker.Stop();
}

TEST_F(PictureWorkerTest, CancelDropsWorkNotBegunBehindADecode) {
    PictureWorker worker(&GatedDecode);
    ASSERT_TRUE(worker.Request(0, "a.png", 8, 8));
    gate_.WaitBegun(1);
    HeldWork work;
    ASSERT_TRUE(worker.RequestWork(&RunHeldWork, &work));  // waits behind the decode
    worker.Cancel();
    worker.WaitForWork();  // returns at once: nothing began
    EXPECT_FALSE(work.done);
    gate_.Open();
    worker.Stop();
    EXPECT_FALSE(work.done) << "cancelled work ran";
    EXPECT_FALSE(gate_.heldTooLong);
}

}  // namespace
