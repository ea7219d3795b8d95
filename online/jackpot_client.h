#pragma once
// The machine's side of the shared jackpot on the web server.
namespace slots {

class SlotMachine;

// Posts a spin's contribution `add` (or a jackpot won, `win`) for the machine's game; the reply
// shows the pool on the machine's jackpot label, and for a win credits the amount paid.
void StartJackpotReport(SlotMachine& machine, int add, bool win);

}  // namespace slots
