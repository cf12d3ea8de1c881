#pragma once

#include <memory>

namespace vardel {

// While an object lives, a Ctrl-C (Ctrl-Break, the terminal or console closed, a request to end
// this program) no longer ends this program at once: it is noted, for a loop to end cleanly, and it
// reaches RunProcess's watch as a stop asked for too.
class TStopRequest {
public:
    TStopRequest();
    TStopRequest(const TStopRequest&) = delete;
    TStopRequest& operator=(const TStopRequest&) = delete;
    TStopRequest(TStopRequest&&) = delete;
    TStopRequest& operator=(TStopRequest&&) = delete;
    ~TStopRequest();

    [[nodiscard]] static bool Asked();

private:
    struct TNoting;
    std::unique_ptr<TNoting> noting_;
};

} // namespace vardel
