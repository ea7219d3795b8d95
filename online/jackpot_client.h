#pragma once
// The shared jackpot: what a spin pays into it.
namespace slots {

// A tenth of the total bet in whole credits: the bet times the single-precision 0.1 (as the
// machine has always computed it), truncated toward zero. 450000 adds 45000, 9 adds 0.
int JackpotContribution(double totalBet);

}  // namespace slots
