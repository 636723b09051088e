// A Probe on a simulated desktop, with helpers to read what it wrote.
#pragma once

#include "Probe.hpp"
#include "SimDesktop.hpp"

#include <gtest/gtest.h>

namespace probe::testing {

class TrackerTest : public ::testing::Test {
protected:
    platform::sim::SimDesktop desktop;
    platform::Platform platform = desktop.platform();
    std::shared_ptr<Probe> probe;

    void start(bool prompt = false) {
        probe = Probe::make(platform, prompt);
        probe->start();
    }

    void snapshot() {
        probe = Probe::make(platform, false);
        probe->snapshot();
    }

    // Every line decoded; a line that does not decode fails the test.
    [[nodiscard]] std::vector<ProbeEvent> events() const {
        std::vector<ProbeEvent> decoded;
        for (const std::string& line : desktop.out) {
            decoded.push_back(ProbeEvent::decode(line));
        }
        return decoded;
    }

    [[nodiscard]] ProbeEvent lastEvent() const { return ProbeEvent::decode(desktop.out.back()); }

    [[nodiscard]] std::size_t lines() const { return desktop.out.size(); }

    // The line without its timestamp, for exact comparisons.
    [[nodiscard]] std::string withoutTs(std::size_t index) const {
        ProbeEvent event = ProbeEvent::decode(desktop.out.at(index));
        event.ts = 0;
        return event.jsonLine();
    }

    void TearDown() override { probe.reset(); }
};

} // namespace probe::testing
