// runa-balance: the balance and fairness report's numbers (see Balance.h).
#include "Balance.h"

int main(int argc, char** argv) {
    return balance::main(argc, argv);
}
