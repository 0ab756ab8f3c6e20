#pragma once
// The balance and fairness report's numbers: the bot's figure with every death examined for
// fairness, distances by skill, mode and hero, and the economy of simulated players over
// simulated days. Everything is played by the game itself (the headless session, its simulated
// clock, the real store); the results go to one JSON file that scripts/balance turns into
// docs/balance/README.md with its tables and plots. The same build gives the same file.
//
//   runa-balance --out DIR [--quick] [--jobs N]

namespace balance {

int main(int argc, char** argv);

}  // namespace balance
