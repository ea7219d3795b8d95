#pragma once
// One headless machine scene for the fuzz targets that feed it replies: an engine on a memory
// store, the test transport holding every request until the target answers it, and "Game"
// started. Built once per process; each input then drives it a little further.
#include <memory>
#include <string>

#include "content/scenes.h"
#include "core/slot_machine.h"
#include "platform/engine.h"
#include "platform/http_fake.h"
#include "platform/settings.h"
#include "screens/scene_find.h"

namespace fuzz {

struct MachineHarness {
    platform::MemorySettingsStore store;
    platform::Engine engine{store, 7};
    platform::FakeHttpTransport* http = nullptr;
    slots::SlotMachine* machine = nullptr;

    explicit MachineHarness(const std::string& scene = "Game") {
        engine.recording = false;  // nothing reads the records; they would only grow
        engine.log.echoLevel = 99;
        engine.device.SetIdentifier("fuzzdevice");
        auto fake = std::make_unique<platform::FakeHttpTransport>();
        http = fake.get();
        engine.http.SetTransport(std::move(fake));
        slots::content::RegisterScenes();
        engine.StartScene(scene);
        machine = slots::FindInScene<slots::SlotMachine>();
        Settle();
    }

    // Answers every request still held with `body` and lets the routines read their replies.
    void Settle(const std::string& body = "", double seconds = 0.25) {
        for (int round = 0; round < 4; ++round) {
            while (!http->held.empty()) http->Answer(0, {body});
            engine.AdvanceByEvents(seconds);
        }
        http->seen.clear();
    }
};

}  // namespace fuzz
