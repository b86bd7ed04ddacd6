#pragma once
// Worker queues: serial (width 1) or width N. Results go to the main thread through
// RunLoop::post. Tests can wait until a queue is idle.
#include <functional>
#include <memory>
#include <string>

namespace plat {

class OperationQueue {
public:
    explicit OperationQueue(std::string name, int width = 1);
    ~OperationQueue();  // waits for running work; drops work not yet started
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void add(std::function<void()> op);
    // The delay is a delayed call on the main run loop, so it follows the virtual clock in tests.
    void addAfter(double delaySeconds, std::function<void()> op);
    void cancelAll();            // drops work not yet started
    void waitUntilIdle();        // nothing queued or running
    // As waitUntilIdle(), for at most `seconds` of real time; answers whether it is idle.
    bool waitUntilIdleFor(double seconds);
    std::size_t operationCount() const;
    std::size_t workerCount() const;  // threads started and not ended
    // A worker with nothing to do ends after this many seconds of real time (3 by default), and
    // an add starts one again; for every queue of the process (and other threads that wait for
    // work, which read it too).
    static void setIdleWorkerLifetime(double seconds);
    static double idleWorkerLifetime();
    const std::string& name() const;
    int width() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A short job on a background thread of a shared pool; also after a delay.
void runInBackground(std::function<void()> fn);
void runInBackgroundAfter(double delaySeconds, std::function<void()> fn);
// Decodes of outside pictures shown alone (a driver's face, a banner): a serial queue of their
// own, so that however long one takes, the pool's other jobs never wait behind it.
OperationQueue& pictureQueue();
// Decodes of a list's rows' pictures: a serial queue beside pictureQueue(), so that a picture
// shown alone never waits behind a screenful of slow rows, and two workers at most decode.
OperationQueue& rowPictureQueue();
// Tests: blocks until no background job (nor picture decode) is queued or running.
void waitForBackgroundIdle();
// True when no queue of the process (the background pool included) has work queued or running.
bool allQueuesIdle();

}  // namespace plat
