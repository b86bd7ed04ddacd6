#pragma once
// Receives the replies and failures of the requests a TKApiAccess started. Every callback is
// optional; the client asks before each call whether the delegate answers it.
class TKApiAccessDelegate {
public:
    virtual ~TKApiAccessDelegate() = default;
};
