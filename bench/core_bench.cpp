// Costs of the per-refresh work: encoding, state comparison, answer parsing, and decoding
// as a host would do it.
#include "ProbeCore/Browsers.hpp"
#include "ProbeCore/ProbeEvent.hpp"

#include <benchmark/benchmark.h>

using probe::ProbeEvent;

namespace {

ProbeEvent browserEvent() {
    return ProbeEvent{.type = ProbeEvent::Kind::focus,
                      .ts = 1718000004321,
                      .bundleId = "com.google.Chrome",
                      .app = "Google Chrome",
                      .pid = 4711,
                      .title = "Quarterly report \xE2\x80\x94 Google Chrome",
                      .url = "https://intranet.example.org/reports/2026/q4/index.html?tab=summary",
                      .pageTitle = "Quarterly report",
                      .isPrivate = false};
}

void jsonLine(benchmark::State& state) {
    const ProbeEvent event = browserEvent();
    for (auto _ : state) {
        benchmark::DoNotOptimize(event.jsonLine());
    }
}
BENCHMARK(jsonLine);

void decode(benchmark::State& state) {
    const std::string line = browserEvent().jsonLine();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ProbeEvent::decode(line));
    }
}
BENCHMARK(decode);

// The common case of repeat suppression: an unchanged state, byte-identical texts.
void hasSameStateUnchanged(benchmark::State& state) {
    ProbeEvent a = browserEvent();
    a.title = "Stra\xC3\x9F"
              "enbahn \xE2\x80\x93 Fahrplan f\xC3\xBCr M\xC3\xBCnchen";
    ProbeEvent b = a;
    b.ts += 2000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.hasSameState(b));
    }
}
BENCHMARK(hasSameStateUnchanged);

// Non-ASCII titles that differ only in normalization form: the slow path.
void hasSameStateNormalizing(benchmark::State& state) {
    ProbeEvent a = browserEvent();
    ProbeEvent b = a;
    a.title = "Caf\xC3\xA9 \xC3\xBC"
              "ber M\xC3\xBCnchen";
    b.title = "Cafe\xCC\x81 u\xCC\x88"
              "ber Mu\xCC\x88nchen";
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.hasSameState(b));
    }
}
BENCHMARK(hasSameStateNormalizing);

void parse(benchmark::State& state) {
    const std::string answer =
        "normal\nhttps://intranet.example.org/reports/2026/q4/index.html\nQuarterly report";
    for (auto _ : state) {
        benchmark::DoNotOptimize(probe::Browsers::parse(answer));
    }
}
BENCHMARK(parse);

} // namespace
