#pragma once
// Running work on the main thread or in the background, now or after a delay. Delays run on
// plat::Clock, so tests drive them with the virtual clock.
#include <functional>

// On the main thread; with wait the caller blocks until it has run (at once when already there).
void performOnMainThread(std::function<void()> block, bool wait);
// On the shared background queue, without waiting.
void performAsynchronous(std::function<void()> block);
// After the delay on the calling thread's queue: the main run loop from the main thread, the
// shared background queue from any other thread.
void performAfter(double seconds, std::function<void()> block);
void performBlockInBackground(std::function<void()> block, double delay);
void performBlockOnMainThread(std::function<void()> block, double delay);
void performBlock(std::function<void()> block, double delay);
