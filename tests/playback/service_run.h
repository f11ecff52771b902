#pragma once
// The playback service driven pass by pass in virtual time, with a given libmpv binding.

#include <functional>
#include <memory>
#include <vector>

#include "fixtures/fixtures.h"
#include "playback/playback_service.h"

namespace service_test {

using namespace brisquelle;

struct ServiceRun {
    brisquelle::testing::ManualClock clock;
    PlaybackServiceParts parts;
    std::unique_ptr<PlaybackService> service;

    ServiceRun(std::function<Result<LibMpvRef>()> load_lib, std::shared_ptr<GlVideoSlot> gl_slot) {
        parts.requests = std::make_shared<RequestChannel>();
        parts.events = std::make_shared<EventChannel>();
        parts.config = std::make_shared<SoftwareRenderConfig>(SoftwareRenderMode{});
        parts.mailbox = std::make_shared<FrameMailbox>();
        parts.gl_slot = std::move(gl_slot);
        parts.clock = &clock;
        parts.load_lib = std::move(load_lib);
        service = std::make_unique<PlaybackService>(parts);
    }
    // Sends the requests, runs one pass, and returns the events it produced.
    std::vector<PlaybackEvent> pass(std::vector<PlaybackRequest> requests = {}) {
        for (auto& r : requests) parts.requests->send(std::move(r));
        service->pass();
        std::vector<PlaybackEvent> events;
        while (auto e = parts.events->try_receive()) events.push_back(std::move(*e));
        return events;
    }
};

}  // namespace service_test
