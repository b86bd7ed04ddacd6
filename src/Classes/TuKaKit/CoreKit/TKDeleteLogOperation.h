#pragma once
// Removes the daily log files older than 30 days and the last log zip. Runs on the shared
// state's serial queue, never on the main thread.
class TKDeleteLogOperation {
public:
    void main();
};
