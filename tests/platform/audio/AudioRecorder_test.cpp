/*
 * Tests drive an AudioRecorder against the AudioSimulator's scripted microphone or a fake
 * AudioBackend, moving the test clock with advance() and draining the run loop with
 * runUntilIdle(), so delegate callbacks arrive only after stop. Each recording is checked on disk:
 * chunks() walks the container's chunk heads, and be64() reads their big-endian fields. SetUp
 * resets the shared simulator and session so that scripts from one test do not leak into the next.
 * Tests that install a backend put nullptr back at the end of each loop pass.
 */
#include <atomic>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioRecorder.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/AudioSimulator.h"
#include "platform/audio/DeferredAudioBackend.h"
#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "support/PlatformTest.h"

using namespace plat;

namespace {

// Records each delegate callback as one string, so a test compares the whole sequence with a
// single EXPECT_EQ. The finish entry carries the recorder's path, so the reported file can be
// checked against the one written.
struct RecorderEvents : AudioRecorderDelegate {
    std::vector<std::string> calls;  // "finished:1 <path>", "error:<code>"
    void audioRecorderDidFinishRecording(AudioRecorder& r, bool ok) override {
        calls.push_back("finished:" + std::to_string(ok) + " " + r.path());
    }
    void audioRecorderEncodeErrorDidOccur(AudioRecorder&, const AudioError& e) override {
        calls.push_back("error:" + std::to_string(e.code));
    }
};

// Reads eight bytes from offset at as a big-endian unsigned integer, each byte shifting the
// earlier ones up by 8 bits. For example, bytes 00 00 00 00 00 00 00 20 give 32. The caller must
// keep at + 8 within d.
std::uint64_t be64(const Data& d, std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | d[at + i];
    return v;
}

// Walks the chunks after the 8-byte file header; answers type and size of each in order.
std::vector<std::pair<std::string, std::uint64_t>> chunks(const Data& d) {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    // Each chunk head is 4 type bytes and then a big-endian 64-bit size, 12 bytes in all, so the
    // loop stops once fewer than 12 bytes remain.
    std::size_t at = 8;
    while (at + 12 <= d.size()) {
        const std::uint64_t size = be64(d, at + 4);
        out.emplace_back(std::string(reinterpret_cast<const char*>(&d[at]), 4), size);
        // A size of all ones is kept in the list but ends the walk, as does a size larger than the
        // whole file. This keeps a bogus size from pushing at past the end.
        if (size == ~std::uint64_t{0} || size > d.size()) break;
        // The next head follows this head and its body. For example, a desc chunk of size 32 at
        // offset 8 puts the next head at 8 + 12 + 32 = 52.
        at += 12 + size;
    }
    return out;
}

class AudioRecorderTest : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        AudioSimulator::shared().reset();
        AudioSession::shared().reset();
    }
    // Every test records to the same temporary file, so a later recording overwrites the earlier
    // one.
    std::string path() const { return file::join(Sandbox::temporary(), "tmprecord.pcm"); }
    // Handed to recorders through setDelegate; the test keeps its own reference to read calls
    // after the recorder is released.
    std::shared_ptr<RecorderEvents> events = std::make_shared<RecorderEvents>();
};

TEST_F(AudioRecorderTest, WritesTheScriptedMicrophoneWithItsLevelsInItsContainer) {
    MicrophoneScript mic;
    // The 8000 samples alternate sign: sample i is i for even i and -i for odd i, so sample 1 is
    // -1 and sample 7999 is -7999. At the 8000 Hz the file reports, this is one second.
    for (int i = 0; i < 8000; ++i) mic.samples.push_back(static_cast<std::int16_t>(i % 2 ? -i : i));
    mic.levels = {{0.5, -20}, {0.0, -50}, {1.0, -35}};  // out of order on purpose
    AudioSimulator::shared().setMicrophone(mic);

    AudioError error;
    std::shared_ptr<AudioRecorder> recorder;
    // Made and started off the main thread, as the recording overlay does.
    std::thread worker([&] {
        // On failure create fills error, which the ASSERT after the join prints; recorder then
        // stays null and the thread returns early.
        recorder = AudioRecorder::create(path(), AudioRecorderSettings{}, &error);
        if (!recorder) return;
        recorder->setDelegate(events);
        recorder->setMeteringEnabled(true);
        recorder->record();
    });
    worker.join();
    ASSERT_NE(recorder, nullptr) << error.description;
    EXPECT_TRUE(recorder->isRecording());

    struct Reading {
        double at;
        float decibels;
    };
    // now tracks the elapsed time, so each advance moves only the gap to the next reading.
    double now = 0;
    // Sorted by time, each scripted level holds until the next one. So 0.2 s falls under the 0.0
    // entry (-50), 0.5 and 0.99 fall under 0.5 (-20), and 1.2 falls under 1.0 (-35).
    for (Reading r : {Reading{0.2, -50}, Reading{0.5, -20}, Reading{0.99, -20}, Reading{1.2, -35}}) {
        advance(r.at - now);
        now = r.at;
        recorder->updateMeters();
        EXPECT_FLOAT_EQ(recorder->averagePowerForChannel(0), r.decibels) << "at " << r.at;
    }
    // Only channel 0 is metered for this mono recording; channel 1 reads as silence.
    EXPECT_FLOAT_EQ(recorder->averagePowerForChannel(1), kSilenceDecibels);
    advance(0.3);  // 1.5 s in all: 12000 samples, the script's 8000 then silence
    recorder->stop();
    EXPECT_FALSE(recorder->isRecording());
    recorder->updateMeters();
    // After stop the meters read silence even though metering is still enabled.
    EXPECT_FLOAT_EQ(recorder->averagePowerForChannel(0), kSilenceDecibels);
    EXPECT_TRUE(events->calls.empty()) << "the callback comes on the run loop, after stop";
    recorder.reset();  // kept alive for its callback
    runUntilIdle();
    // The finish arrives once, with ok true, even though the recorder was released before the run
    // loop ran.
    EXPECT_EQ(events->calls, (std::vector<std::string>{"finished:1 " + path()}));

    auto file = file::read(path());
    ASSERT_TRUE(file);
    // The header is 4096 bytes and each 16-bit sample adds 2: 1.5 s at 8000 Hz is 12000 samples
    // and 24000 bytes, 28096 in all.
    ASSERT_EQ(file->size(), 4096u + 12000u * 2);
    EXPECT_EQ(std::memcmp(file->data(), "caff", 4), 0);
    auto list = chunks(*file);
    ASSERT_EQ(list.size(), 3u);
    // The desc chunk sits right after the file header, so its body starts at offset 20. That is
    // where the sample rate is read as a big-endian double, and the format id is read at 28.
    EXPECT_EQ(list[0], (std::pair<std::string, std::uint64_t>{"desc", 32}));
    // The free chunk fills the gap so the samples begin at offset 4096; only a nonzero size is
    // required of it.
    EXPECT_EQ(list[1].first, "free");
    EXPECT_GT(list[1].second, 0u);
    // The data chunk's size is 4 bytes more than its 24000 sample bytes.
    EXPECT_EQ(list[2], (std::pair<std::string, std::uint64_t>{"data", 4 + 12000 * 2}));
    EXPECT_EQ(std::memcmp(&(*file)[28], "lpcm", 4), 0);
    EXPECT_EQ(be64(*file, 20), 0x40BF400000000000u);  // 8000.0 as a double
    for (std::size_t i : {0u, 1u, 2u, 7999u, 8000u, 11999u}) {
        // Samples are little-endian: the low byte comes first and the high byte is shifted up by
        // 8. Casting to int16_t makes bytes FF FF read as -1.
        const auto got = static_cast<std::int16_t>((*file)[4096 + 2 * i] | (*file)[4096 + 2 * i + 1] << 8);
        // Indices from 8000 on lie in the 0.5 s after the script ran out and must be zero.
        const std::int16_t want = i < 8000 ? mic.samples[i] : 0;
        EXPECT_EQ(got, want) << "sample " << i;
    }
}

TEST_F(AudioRecorderTest, StartingAgainRewritesTheFileAndMetersTheSamplesWithoutACurve) {
    MicrophoneScript mic;
    mic.samples.assign(800, 16384);  // 0.1 s at half of full scale: -6 dB
    AudioSimulator::shared().setMicrophone(mic);
    auto recorder = AudioRecorder::create(path(), AudioRecorderSettings{});
    ASSERT_NE(recorder, nullptr);
    recorder->setDelegate(events);
    recorder->setMeteringEnabled(true);
    ASSERT_TRUE(recorder->record());
    advance(0.08);
    recorder->updateMeters();
    // 16384 is half of 32768, and 20·log10(0.5) ≈ -6.02 dB. By 0.08 s the 640 samples heard all
    // come from the script.
    EXPECT_NEAR(recorder->averagePowerForChannel(0), -6.02, 0.01);
    advance(0.2);  // the script has run out: silence
    recorder->updateMeters();
    EXPECT_FLOAT_EQ(recorder->averagePowerForChannel(0), kSilenceDecibels);
    recorder->stop();
    recorder->stop();  // a second stop reports nothing more

    // Recording again on the same recorder starts the file over: after 0.05 s the file holds 400
    // samples, 4096 + 800 = 4896 bytes, with nothing of the first take left.
    ASSERT_TRUE(recorder->record());
    advance(0.05);
    recorder->stop();
    runUntilIdle();
    // There is one finish per recording; the repeated stop adds none.
    EXPECT_EQ(events->calls.size(), 2u);
    EXPECT_EQ(file::size(path()), 4096u + 400u * 2);
}

TEST_F(AudioRecorderTest, CreationFailsForWhatCannotBeRecorded) {
    // Builds default settings with one field changed, so each case differs from the defaults in
    // one way only.
    auto with = [](auto change) {
        AudioRecorderSettings s;
        change(s);
        return s;
    };
    struct Case {
        const char* what;
        AudioRecorderSettings settings;
        // deviceRefuses scripts the simulator to fail creation; intoFolder makes the target path
        // the temporary folder itself.
        bool deviceRefuses;
        bool intoFolder;
        int code;
    };
    const Case cases[] = {
        {"device refuses", {}, true, false, AudioErrorScripted},
        {"stereo", with([](auto& s) { s.channels = 2; }), false, false, AudioErrorUnsupportedFormat},
        {"8-bit", with([](auto& s) { s.bitDepth = 8; }), false, false, AudioErrorUnsupportedFormat},
        {"float", with([](auto& s) { s.isFloat = true; }), false, false, AudioErrorUnsupportedFormat},
        {"not PCM", with([](auto& s) { s.format = AudioFormatID::Other; }), false, false, AudioErrorUnsupportedFormat},
        {"no rate", with([](auto& s) { s.sampleRate = 0; }), false, false, AudioErrorUnsupportedFormat},
        {"a folder", {}, false, true, AudioErrorFileNotWritable},
    };
    // Each case must fail with its own code in kAudioErrorDomain. The refusal case uses default
    // settings and the usual path, so its AudioErrorScripted comes from the script alone.
    for (const Case& c : cases) {
        AudioSimulator::shared().setRecorderCreationFails(c.deviceRefuses);
        AudioError error;
        auto recorder = AudioRecorder::create(c.intoFolder ? Sandbox::temporary() : path(), c.settings, &error);
        EXPECT_EQ(recorder, nullptr) << c.what;
        EXPECT_EQ(error.code, c.code) << c.what;
        EXPECT_EQ(error.domain, kAudioErrorDomain) << c.what;
    }
    // Clears the refusal so the final check shows that default settings at the usual path do
    // create a recorder.
    AudioSimulator::shared().setRecorderCreationFails(false);
    EXPECT_NE(AudioRecorder::create(path(), AudioRecorderSettings{}), nullptr);
}

TEST_F(AudioRecorderTest, EncodeErrorsAndAnUnsuccessfulFinishReachTheDelegate) {
    auto recorder = AudioRecorder::create(path(), AudioRecorderSettings{});
    ASSERT_NE(recorder, nullptr);
    recorder->setDelegate(events);
    recorder->record();
    advance(0.5);
    // An encode error ends the recording at once and is reported in place of a finish.
    AudioSimulator::shared().raiseEncodeError();
    EXPECT_FALSE(recorder->isRecording());
    recorder->stop();  // nothing left to finish
    runUntilIdle();
    // Only the error reaches the delegate; the stop after it adds no finish.
    EXPECT_EQ(events->calls, (std::vector<std::string>{"error:" + std::to_string(AudioErrorScripted)}));

    events->calls.clear();
    // With recordings scripted to fail, a stop still reports a finish for the same path, but with
    // ok false.
    AudioSimulator::shared().setRecordingsSucceed(false);
    recorder->record();
    recorder->stop();
    runUntilIdle();
    EXPECT_EQ(events->calls, (std::vector<std::string>{"finished:0 " + path()}));
}

// The answer comes off the main thread in each of the three cases: granted by default, waiting for
// the user, and remembered.
TEST_F(AudioRecorderTest, PermissionAnswersArriveOnAWorkerThread) {
    const auto mainThread = std::this_thread::get_id();
    struct Answer {
        std::atomic<int> count{0};
        std::atomic<bool> granted{false};
        std::atomic<bool> onMain{false};
    };
    Answer answer;
    auto ask = [&] {
        AudioSession::shared().requestRecordPermission([&](bool granted) {
            answer.granted = granted;
            // The answer counts as on the main thread if it runs on the test's own thread or the
            // run loop says it is the main thread.
            answer.onMain = std::this_thread::get_id() == mainThread || RunLoop::main().isMainThread();
            ++answer.count;
        });
    };
    // Runs the main run loop until every queue is idle, with 10 as the bound, so answers posted to
    // other queues have arrived.
    auto settle = [] { RunLoop::main().runUntil(allQueuesIdle, 10); };

    ask();  // granted by default, without asking anyone
    settle();
    EXPECT_EQ(answer.count, 1);
    EXPECT_TRUE(answer.granted);
    EXPECT_FALSE(answer.onMain);

    // Undetermined: the question waits for the user; asked from another thread this time.
    AudioSimulator::shared().setRecordPermission(RecordPermission::Undetermined);
    std::thread(ask).join();
    settle();
    // While the question waits, the callback has not run again.
    EXPECT_EQ(answer.count, 1);
    EXPECT_EQ(AudioSimulator::shared().questionsWaiting(), 1);
    AudioSimulator::shared().answerRecordPermission(false);
    settle();
    EXPECT_EQ(answer.count, 2);
    EXPECT_FALSE(answer.granted);
    EXPECT_FALSE(answer.onMain);

    ask();  // the answer is remembered
    settle();
    EXPECT_EQ(answer.count, 3);
    EXPECT_FALSE(answer.granted);
    // All three requests count as asked, though only one of them waited for an answer.
    EXPECT_EQ(AudioSimulator::shared().questionsAsked(), 3);
}

TEST_F(AudioRecorderTest, SessionInterruptionsRouteAndSpeaker) {
    AudioSession& session = AudioSession::shared();
    std::vector<std::uint32_t> heard;
    std::atomic<bool> offMain{false};
    // Collects each state it hears and notes any delivered off the main thread.
    session.setInterruptionListener([&](std::uint32_t state) {
        heard.push_back(state);
        if (!RunLoop::main().isMainThread()) offMain = true;
    });
    session.setCategory(AudioSessionCategory::PlayAndRecord);
    session.setActive(true);
    // With PlayAndRecord active the route is receiver and microphone until output is overridden to
    // the speaker.
    EXPECT_EQ(session.currentRoute(), "ReceiverAndMicrophone");
    session.overrideOutputToSpeaker(true);
    EXPECT_EQ(session.currentRoute(), "SpeakerAndMicrophone");

    AudioSimulator::shared().beginInterruption();
    EXPECT_FALSE(session.isActive());
    // The end is raised on another thread, yet the listener must hear it on the main thread once
    // runUntilIdle has run.
    std::thread([] { AudioSimulator::shared().endInterruption(); }).join();
    runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::uint32_t>{kAudioSessionBeginInterruption, kAudioSessionEndInterruption}));
    EXPECT_FALSE(offMain);

    // An empty route and no route at all are kept apart: one reads back as "", the other as
    // nullopt.
    AudioSimulator::shared().scriptRoute(std::string());
    EXPECT_EQ(session.currentRoute(), "");
    AudioSimulator::shared().scriptRoute(std::nullopt);
    EXPECT_EQ(session.currentRoute(), std::nullopt);
}

}  // namespace

namespace {

// A sound device with a microphone: it hears what the test gives it and meters it itself; or,
// without a microphone, neither hands over nor meters anything.
struct FakeDevice : AudioBackend {
    bool hasMicrophone = true;
    // What stopCapture hands back as the whole recording.
    std::vector<std::int16_t> heard;
    // What captureLevel reports, in decibels.
    float level = -12.5f;
    void startOutput(std::uint64_t, const PcmSound&, double, float) override {}
    void stopOutput(std::uint64_t) override {}
    void startCapture(std::uint64_t, int) override {}
    // Returns everything heard for any id. nullopt means nothing was captured, and the recorder
    // falls back to the scripted microphone.
    std::optional<std::vector<std::int16_t>> stopCapture(std::uint64_t) override {
        if (!hasMicrophone) return std::nullopt;
        return heard;
    }
    std::optional<float> captureLevel(std::uint64_t, double) override {
        if (!hasMicrophone) return std::nullopt;
        return level;
    }
};

}  // namespace

// A device's microphone is recorded and metered from what it hears; a device without one
// leaves both to the scripted microphone, silent unless scripted.
TEST_F(AudioRecorderTest, TheDevicesMicrophoneIsRecordedAndMeteredWhenThereIsOne) {
    // Runs once with a microphone and once without, each time with a fresh device holding 1600
    // samples of 1000, which is 0.2 s at 8000 Hz.
    for (bool microphone : {true, false}) {
        SCOPED_TRACE(microphone ? "microphone" : "none");
        auto device = std::make_shared<FakeDevice>();
        device->hasMicrophone = microphone;
        device->heard.assign(1600, 1000);
        AudioSimulator::shared().setBackend(device);
        auto recorder = AudioRecorder::create(path(), AudioRecorderSettings{});
        ASSERT_NE(recorder, nullptr);
        recorder->setMeteringEnabled(true);
        ASSERT_TRUE(recorder->record());
        advance(0.5);
        recorder->updateMeters();
        // Without a device microphone the level comes from the simulator's microphone, which
        // nothing scripted here, so it reads as silence.
        EXPECT_FLOAT_EQ(recorder->averagePowerForChannel(0), microphone ? -12.5f : kSilenceDecibels);
        device->level = 20;  // out of range: read as full scale
        recorder->updateMeters();
        // 20 dB lies above 0, the top of the range, so it reads back as 0.
        EXPECT_FLOAT_EQ(recorder->averagePowerForChannel(0), microphone ? 0.0f : kSilenceDecibels);
        recorder->stop();
        runUntilIdle();
        auto file = file::read(path());
        ASSERT_TRUE(file);
        // With the microphone what it heard (0.2 s), otherwise 0.5 s of silence.
        ASSERT_EQ(file->size(), 4096u + (microphone ? 1600u : 4000u) * 2);
        const auto first = static_cast<std::int16_t>((*file)[4096] | (*file)[4097] << 8);
        EXPECT_EQ(first, microphone ? 1000 : 0);
        // Removes the device so the next pass and later tests go back to the simulator alone.
        AudioSimulator::shared().setBackend(nullptr);
    }
}


// The desktop's sound device opens when sound is first used, not at the start; a machine
// without one says so once and records silence.
TEST_F(AudioRecorderTest, TheSoundDeviceOpensOnItsFirstUse) {
    // Runs once with a factory that yields the fake device and once with one that yields nullptr,
    // as on a machine with no device.
    for (bool device : {true, false}) {
        SCOPED_TRACE(device ? "a device" : "none");
        int made = 0, unavailable = 0;
        auto fake = std::make_shared<FakeDevice>();
        fake->heard.assign(1600, 1000);
        // The first callback builds the backend and counts each build; the second counts how often
        // the lack of a device is reported.
        auto deferred = std::make_shared<DeferredAudioBackend>(
            [&]() -> std::shared_ptr<AudioBackend> {
                ++made;
                if (!device) return nullptr;
                return fake;
            },
            [&] { ++unavailable; });
        AudioSimulator::shared().setBackend(deferred);
        // Asking for a level or stopping what never started opens nothing.
        deferred->stopOutput(7);
        EXPECT_EQ(deferred->captureLevel(7, 0.1), std::nullopt);
        EXPECT_EQ(deferred->stopCapture(7), std::nullopt);
        // stopOutput, captureLevel and stopCapture for an id never started leave the factory
        // uncalled.
        EXPECT_FALSE(deferred->made());

        // The first record builds the device and the second take reuses it, so made stays 1.
        // Without a device, unavailable is reported once for both takes, and each take records
        // 4000 silent samples.
        for (int take = 0; take < 2; ++take) {
            auto recorder = AudioRecorder::create(path(), AudioRecorderSettings{});
            ASSERT_NE(recorder, nullptr);
            ASSERT_TRUE(recorder->record());
            advance(0.5);
            recorder->stop();
            runUntilIdle();
            auto file = file::read(path());
            ASSERT_TRUE(file);
            ASSERT_EQ(file->size(), 4096u + (device ? 1600u : 4000u) * 2);
        }
        EXPECT_EQ(made, 1);
        EXPECT_EQ(unavailable, device ? 0 : 1);
        AudioSimulator::shared().setBackend(nullptr);
    }
}
