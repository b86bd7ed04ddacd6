#pragma once
// What the recording overlay tells its host. Every method is optional; all run on the main
// thread.
#include "platform/audio/AudioError.h"
#include "platform/foundation/Value.h"

class TKRecordView;

class TKRecordViewDelegate {
public:
    virtual ~TKRecordViewDelegate() = default;
    // A valid recording finished: its AMR-NB bytes.
    virtual void recordSucceedWithData(const plat::Data& /*data*/) {}
    // Domain "AudioManager" (2 microphone refused, 4 no sound) or "TKRecordView" (1 too short,
    // 3 too short with less than a second since the recording began).
    virtual void recordFailedWithError(const plat::AudioError& /*error*/) {}
    virtual void recordBeginInterruption() {}
    // Released away from the targets: the host restores its call button.
    virtual void resetRecordButton() {}
    // Dropped on a target: 0 home, 1 company, 2 cancel.
    virtual void recordView(TKRecordView& /*view*/, int /*selectIndex*/) {}
};
