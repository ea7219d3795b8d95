#pragma once
// A machine that spins onto chosen grids: forced results, settled by the real evaluation.
#include <array>
#include <vector>

#include "tests/game/machine_fixture.h"

namespace slots::testing {

// "Game": normals 0..5, scatter 6, wild 7, other 8, bonus 9.
constexpr int A = 0, Bs = 1, C = 2, D = 3, E = 4, F = 5, S = 6, W = 7, O = 8, Bn = 9;

class SettlementTest : public MachineTest {
protected:
    // The machine with a pay table of its own, so that tuning the shipped pays changes no test.
    void StartMachine(const std::string& scene = "Game") {
        MachineTest::StartMachine(scene);
        if (!m) return;
        const std::vector<std::vector<int>> pays = {
            {0, 0, 5, 20, 100}, {0, 0, 5, 25, 125}, {0, 0, 10, 40, 150}, {0, 0, 10, 50, 200}, {0, 2, 20, 80, 300},
            {0, 2, 25, 100, 500}, {0, 0, 0, 0, 0}, {0, 0, 50, 250, 1000}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
        for (std::size_t i = 0; i < pays.size() && i < m->payTable->settingPays.size(); ++i)
            m->payTable->settingPays[i].pays = pays[i];
        m->ReadSymbols();
    }

    // Reel by reel, top row first, from three rows of five.
    static std::vector<int> Rows(std::array<int, 5> top, std::array<int, 5> middle, std::array<int, 5> bottom) {
        std::vector<int> g;
        for (int r = 0; r < 5; ++r) {
            g.push_back(top[static_cast<std::size_t>(r)]);
            g.push_back(middle[static_cast<std::size_t>(r)]);
            g.push_back(bottom[static_cast<std::size_t>(r)]);
        }
        return g;
    }
    // A grid that pays nothing on any payline and has no special symbol.
    static std::vector<int> Blank() { return Rows({A, Bs, C, D, E}, {C, D, E, F, A}, {E, F, A, Bs, C}); }

    // Spins onto `grid` (the rules see it and it stands after them), runs the clock until the
    // last reel lands, and returns the game time of the evaluation when nothing expands:
    // 1.25 s after the landing. Anticipation (two scatters before the last reel) is included.
    double SpinOnto(const std::vector<int>& grid) {
        m->forcedRoll = grid;
        m->forcedResult = grid;
        m->isInput = true;
        const std::size_t stopsBefore = Stops().size();
        m->Spin();
        for (int guard = 0; guard < 400 && Stops().size() < stopsBefore + 5; ++guard) engine.Advance(0.05);
        const auto stops = Stops();
        EXPECT_EQ(stops.size(), stopsBefore + 5) << "the five reels landed";
        return stops.back() + 0.05 + 1.25;
    }
    // When the stop sound played: one step before each reel lands.
    std::vector<double> Stops() const {
        std::vector<double> out;
        for (auto& p : engine.sound.plays)
            if (p.name == "reel_stop") out.push_back(p.t);
        return out;
    }
    // Runs the clock to game time t.
    void RunTo(double t) {
        if (t > engine.time()) engine.Advance(t - engine.time());
    }
    int SoundsNamed(const std::string& name, double from = 0, double to = 1e18) const {
        int n = 0;
        for (auto& p : engine.sound.plays) n += p.name == name && p.t >= from - 1e-9 && p.t <= to + 1e-9;
        return n;
    }
};

}  // namespace slots::testing
